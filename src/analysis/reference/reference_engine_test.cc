#include "analysis/reference/reference_engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

std::string Reference(SectorDatabase& db, int sectorCount, int center, int minimum, int k) {
  auto engine = MakeReferenceEngine();
  SearchQuery query = MakeQuery(sectorCount, center, minimum, k);
  return RunEngine(*engine, db, query);
}

int CountLines(const std::string& report) {
  return static_cast<int>(std::count(report.begin(), report.end(), '\n'));
}

TEST(ReferenceEngineTest, WritesTheReportLineOfTheExample) {
  auto db = MakeMap({{1, {12, 345}}, {12, {13}}, {345, {14}}, {13, {999}}, {14, {999}}});
  EXPECT_EQ(Reference(*db, MaxSector, 1, 2, 2),
            "Blocking set [   12  345 ] protects   13   14  999 \r\n");
}

TEST(ReferenceEngineTest, ListsSectorOneAndSectorThousandInFullFields) {
  auto db = MakeMap({{999, {1000, 3}}, {1000, {1}}, {3, {2}}});
  EXPECT_EQ(Reference(*db, MaxSector, 999, 0, 1),
            "Blocking set [    3 ] protects    2 \r\n"
            "Blocking set [ 1000 ] protects    1 \r\n");
}

TEST(ReferenceEngineTest, ListsMembersTheCenterNoLongerReaches) {
  // 2 is reached through 1, so it is not listed; 3 lies behind 2.
  auto db = MakeMap({{1, {2}}, {2, {3}}, {3, {4}}});
  EXPECT_EQ(Reference(*db, 4, 1, 1, 2),
            "Blocking set [    2    3 ] protects    3    4 \r\n"
            "Blocking set [    2    4 ] protects    3    4 \r\n");
}

TEST(ReferenceEngineTest, TriesEverySetWithoutTheCenterInOrder) {
  auto db = MakeMap({{3, {1}}});
  std::string report = Reference(*db, 6, 3, -1, 2);
  EXPECT_EQ(CountLines(report), 10);  // 5 choose 2
  EXPECT_EQ(report.substr(0, 35), "Blocking set [    1    2 ] protects");
  EXPECT_EQ(report.substr(report.size() - 38), "Blocking set [    5    6 ] protects \r\n");
  EXPECT_EQ(report.find("   3 ]"), std::string::npos);
  // A center without warps: nothing is cut, nothing reported at 0.
  EXPECT_EQ(Reference(*db, 6, 2, 0, 3), "");
  EXPECT_EQ(CountLines(Reference(*db, 6, 2, -5, 3)), 10);
}

TEST(ReferenceEngineTest, MinimumIsAStrictThreshold) {
  auto db = MakeMap({{1, {2}}, {2, {3, 4}}});
  EXPECT_EQ(Reference(*db, 4, 1, 1, 1), "Blocking set [    2 ] protects    3    4 \r\n");
  EXPECT_EQ(Reference(*db, 4, 1, 2, 1), "");
  EXPECT_EQ(Reference(*db, 4, 1, 32767, 1), "");
}

TEST(ReferenceEngineTest, AgreesWithBruteForceOnRandomMaps) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const int n = 12 + static_cast<int>(seed % 5) * 3;
    auto db = RandomMap(seed, n);
    for (int k = 1; k <= 3; ++k) {
      for (int minimum : {-1, 0, 2}) {
        SearchQuery query = MakeQuery(n, static_cast<int>(seed % n) + 1, minimum, k);
        ASSERT_EQ(RunEngine(*MakeReferenceEngine(), *db, query), BruteForceReport(*db, query))
            << "seed " << seed << " k " << k << " minimum " << minimum;
      }
    }
  }
}

}  // namespace
}  // namespace quoralt
