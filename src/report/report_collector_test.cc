#include "report/report_collector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

namespace fs = std::filesystem;

// The sets come as the report has them: {1, v} for v = 10..59, protecting
// {v} when v is even and {100} otherwise. They are kept in that order, and
// each region once, numbered by its first set.
TEST(ReportCollectorTest, KeepsTheSetsInTheirOrderAndEachRegionOnce) {
  auto db = RandomMap(1, 120);
  PageLimits noPictures;
  noPictures.maxPictures = 0;
  ReportCollector collector(*db, 120, 1, noPictures);
  for (int v = 10; v <= 59; ++v) {
    const std::vector<int> members{1, v};
    const std::vector<int> region{v % 2 == 0 ? v : 100};
    collector.Observe(members, region, true);
  }
  CollectedReport report = collector.Take();
  EXPECT_EQ(report.setCount, 50);
  EXPECT_EQ(report.regionCount, 26);
  ASSERT_EQ(report.sets.size(), 50u);
  for (std::size_t i = 0; i < report.sets.size(); ++i) {
    EXPECT_EQ(report.sets[i].members, (std::vector<int>{1, 10 + static_cast<int>(i)}));
  }
  ASSERT_EQ(report.regions.size(), 26u);
  EXPECT_EQ(report.regions[0], std::vector<int>{10});
  EXPECT_EQ(report.regions[1], std::vector<int>{100});
  EXPECT_EQ(report.regions[2], std::vector<int>{12});
  for (const CollectedSet& set : report.sets) {
    const int v = set.members[1];
    EXPECT_EQ(report.regions[set.region], std::vector<int>{v % 2 == 0 ? v : 100});
  }
  EXPECT_EQ(report.overviewColour[12], 2);
  EXPECT_EQ(report.overviewColour[100], 1);
  EXPECT_EQ(report.overviewColour[11], -1);
}

void ExpectSameScene(const RegionScene& a, const RegionScene& b) {
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.protectedSectors, b.protectedSectors);
  EXPECT_EQ(a.doors, b.doors);
  EXPECT_EQ(a.otherMembers, b.otherMembers);
  ASSERT_EQ(a.wayIns.size(), b.wayIns.size());
  for (std::size_t i = 0; i < a.wayIns.size(); ++i) {
    EXPECT_EQ(a.wayIns[i].door, b.wayIns[i].door);
    EXPECT_EQ(a.wayIns[i].from, b.wayIns[i].from);
    EXPECT_EQ(a.wayIns[i].fromDistance, b.wayIns[i].fromDistance);
  }
}

// A collector that keeps only the first sets and regions, and counts the
// rest in a tally that spills to a scratch file, gives the page what one
// that keeps every set gives it: the same counts, first sets, scenes and
// overview colours (which number regions far past those kept).
TEST(ReportCollectorTest, KeepsOnlyWhatThePageShowsAndCountsTheRest) {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("quoralt-collect-" + std::to_string(random()));
  fs::create_directory(dir);
  const std::string beside = (dir / "page.html").string();
  PageLimits everything;
  everything.maxRows = 1 << 30;
  everything.maxPictures = 1 << 30;
  struct Case {
    unsigned seed;
    int k;
    int rows;
    int pictures;
    std::size_t budget;  // of the tally
  };
  const Case cases[] = {
      {3, 2, 5, 2, 2}, {3, 2, 0, 0, 3}, {5, 3, 40, 3, 8}, {7, 3, 1, 30, 64}, {7, 3, 7, 7, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " k " + std::to_string(c.k) + " rows " +
                 std::to_string(c.rows) + " pictures " + std::to_string(c.pictures));
    const int n = 70;
    auto db = SeparatorRichMap(c.seed, n);
    PageLimits limits;
    limits.maxRows = c.rows;
    limits.maxPictures = c.pictures;
    ReportCollector all(*db, n, 1, everything);
    ReportCollector few(*db, n, 1, limits, beside, c.budget);
    SearchQuery query = MakeQuery(n, 1, 0, c.k);
    query.observers = {&all, &few};
    RunEngine(*MakeReferenceEngine(), *db, query);
    const CollectedReport whole = all.Take();
    const CollectedReport kept = few.Take();

    ASSERT_GT(whole.regionCount, c.pictures + 3);
    EXPECT_EQ(kept.setCount, whole.setCount);
    EXPECT_EQ(kept.regionCount, whole.regionCount);
    EXPECT_EQ(kept.overviewColour, whole.overviewColour);
    ASSERT_EQ(kept.sets.size(), static_cast<std::size_t>(c.rows));
    for (std::size_t i = 0; i < kept.sets.size(); ++i) {
      EXPECT_EQ(kept.sets[i].members, whole.sets[i].members);
      EXPECT_EQ(kept.sets[i].region, whole.sets[i].region);
    }
    ASSERT_LE(kept.regions.size(), whole.regions.size());
    for (std::size_t r = 0; r < kept.regions.size(); ++r) {
      EXPECT_EQ(kept.regions[r], whole.regions[r]);
    }
    ASSERT_EQ(kept.scenes.size(), static_cast<std::size_t>(c.pictures));
    for (std::size_t r = 0; r < kept.scenes.size(); ++r)
      ExpectSameScene(kept.scenes[r], whole.scenes[r]);
  }
  EXPECT_TRUE(fs::is_empty(dir));  // the scratch file had no name
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quoralt
