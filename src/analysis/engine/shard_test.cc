#include "analysis/engine/shard.h"

#include <gtest/gtest.h>

#include "analysis/engine/engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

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
