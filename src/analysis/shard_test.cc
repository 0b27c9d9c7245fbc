#include "analysis/shard.h"

#include <gtest/gtest.h>

#include "analysis/fast_engine.h"
#include "analysis/test_maps.h"

namespace quoralt {
namespace {

// Every k and several shard counts (including more shards than units of
// work): both engines' shards, concatenated in order, give the whole report
// byte for byte, and the shards' set counts add up to all sets.
TEST(ShardTest, ShardsConcatenateToTheWholeReport) {
  auto reference = MakeReferenceEngine();
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int n = 18 + static_cast<int>(seed) * 3;
    auto db = RandomMap(seed, n);
    for (int k = 1; k <= 4; ++k) {
      const int center = 1 + static_cast<int>(seed * 5 % n);
      SearchQuery query = MakeQuery(n, center, seed % 2 == 0 ? -1 : 2, k);
      const std::string whole = RunEngine(*reference, *db, query);
      for (int count : {2, 3, 7, 5000}) {
        std::string joinedReference;
        std::string joinedFast;
        std::uint64_t sets = 0;
        for (int index = 1; index <= count; ++index) {
          query.shardIndex = index;
          query.shardCount = count;
          sets += ShardRange(query).sets();
          joinedReference += RunEngine(*reference, *db, query);
          auto fast = MakeFastEngine(1 + index % 3);
          joinedFast += RunEngine(*fast, *db, query);
        }
        query.shardIndex = query.shardCount = 1;
        const std::string where = "seed " + std::to_string(seed) + " k " + std::to_string(k) +
                                  " shards " + std::to_string(count);
        // Compared as booleans: the reports run to thousands of lines.
        EXPECT_TRUE(joinedReference == whole) << where << ": reference";
        EXPECT_TRUE(joinedFast == whole) << where << ": fast";
        EXPECT_EQ(sets, SetCount(n - 1, k)) << where;
      }
    }
  }
}

// The parts carry about equal work: on a full universe at k = 3 and 4 no
// shard is off its share by more than the largest unit (a first and second
// member, at most C(998, k - 3) prefixes).
TEST(ShardTest, ShardsCarryEqualWork) {
  for (int k : {3, 4}) {
    const std::uint64_t unit = SetCount(MaxSector - 3, k - 3);
    SearchQuery query = MakeQuery(MaxSector, 455, 0, k);
    const std::uint64_t total = ShardRange(query).work();
    for (int count : {2, 7, 64}) {
      std::uint64_t sum = 0;
      for (int index = 1; index <= count; ++index) {
        query.shardIndex = index;
        query.shardCount = count;
        const std::uint64_t work = ShardRange(query).work();
        sum += work;
        EXPECT_LE(work, total / count + unit) << "k " << k << " shard " << index << "/" << count;
        EXPECT_GE(work + unit, total / count) << "k " << k << " shard " << index << "/" << count;
      }
      EXPECT_EQ(sum, total);
      query.shardIndex = query.shardCount = 1;
    }
  }
}

}  // namespace
}  // namespace quoralt
