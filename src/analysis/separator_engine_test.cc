#include "analysis/separator_engine.h"

#include <gtest/gtest.h>

#include "analysis/fast_engine.h"
#include "analysis/test_maps.h"

namespace quoralt {
namespace {

// Every k, several minimums and centers, on random maps and on maps made
// to have many separators: the report equals the reference's byte for byte.
TEST(SeparatorEngineTest, MatchesTheReferenceOnSmallMaps) {
  auto reference = MakeReferenceEngine();
  int compared = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 16 + static_cast<int>(seed * 7 % 29);  // 16..44
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int maxK = n <= 26 ? 5 : n <= 34 ? 4 : 3;
    for (int k = 1; k <= maxK; ++k) {
      for (int center : {1, static_cast<int>(seed % n) + 1}) {
        for (int minimum : {-1, 0, 2, n / 4, n / 2, n - 2}) {
          SearchQuery query = MakeQuery(n, center, minimum, k);
          auto engine = MakeSeparatorEngine(1 + static_cast<int>(seed % 3));
          ASSERT_EQ(RunEngine(*engine, *db, query), RunEngine(*reference, *db, query))
              << "seed " << seed << " n " << n << " k " << k << " center " << center << " minimum "
              << minimum;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 700);
}

// A full universe at k = 3, against the tree engine, for two centers, the
// report handed over in small chunks by several threads.
TEST(SeparatorEngineTest, MatchesTheTreeEngineOnTheSampleUniverse) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  for (int center : {1, 600}) {
    SearchQuery query = MakeQuery(MaxSector, center, 60, 3);
    std::string expected = RunEngine(*MakeFastEngine(), *db, query);
    EXPECT_NE(expected, "");
    EXPECT_EQ(RunEngine(*MakeSeparatorEngine(3, 4096), *db, query), expected) << center;
  }
}

// Shards of the order, run one by one, join to the whole report, with the
// progress of each adding up to all sets.
TEST(SeparatorEngineTest, ShardsJoinToTheWholeReport) {
  auto db = SeparatorRichMap(12, 34);
  for (int k = 1; k <= 4; ++k) {
    SearchQuery query = MakeQuery(34, 2, 3, k);
    const std::string whole = RunEngine(*MakeReferenceEngine(), *db, query);
    for (int count : {2, 5}) {
      std::string joined;
      std::uint64_t sets = 0;
      for (int index = 1; index <= count; ++index) {
        query.shardIndex = index;
        query.shardCount = count;
        SearchProgress last;
        query.progress = [&last](const SearchProgress& p) { last = p; };
        joined += RunEngine(*MakeSeparatorEngine(2), *db, query);
        EXPECT_EQ(last.setsTried, last.setsTotal) << "k " << k << " shard " << index;
        sets += last.setsTotal;
      }
      EXPECT_EQ(joined, whole) << "k " << k << ", " << count << " shards";
      EXPECT_EQ(sets, SetCount(33, k)) << "k " << k << ", " << count << " shards";
      query.shardIndex = query.shardCount = 1;
    }
  }
}

// A family search that runs out of its budget hands the whole search to
// the fallback before writing anything.
TEST(SeparatorEngineTest, HandsOverToTheFallbackWhenTheFamilyTakesTooLong) {
  auto db = SeparatorRichMap(9, 30);
  SearchQuery query = MakeQuery(30, 1, 3, 3);
  const std::string expected = RunEngine(*MakeReferenceEngine(), *db, query);
  for (std::uint64_t budget : {1u, 1000000u}) {
    int fallbacks = 0;
    auto engine = MakeSeparatorEngine(
        2, 1 << 20,
        [&fallbacks] {
          ++fallbacks;
          return MakeReferenceEngine();
        },
        budget);
    EXPECT_EQ(RunEngine(*engine, *db, query), expected) << budget;
    EXPECT_EQ(fallbacks, budget == 1 ? 1 : 0) << budget;
  }
}

TEST(SeparatorEngineTest, ReportsProgressUpToTheTotal) {
  auto db = SeparatorRichMap(5, 40);
  SearchQuery query = MakeQuery(40, 3, 4, 3);
  SearchProgress last;
  query.progress = [&last](const SearchProgress& p) { last = p; };
  std::string report = RunEngine(*MakeSeparatorEngine(2), *db, query);
  EXPECT_EQ(last.linesWritten,
            static_cast<std::uint64_t>(std::count(report.begin(), report.end(), '\n')));
  EXPECT_EQ(last.setsTotal, SetCount(39, 3));
  EXPECT_EQ(last.setsTried, last.setsTotal);
}

}  // namespace
}  // namespace quoralt
