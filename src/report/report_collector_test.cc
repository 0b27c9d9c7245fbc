#include "report/report_collector.h"

#include <gtest/gtest.h>

#include <vector>

namespace quoralt {
namespace {

// The sets come as the report has them: {1, v} for v = 10..59, protecting
// {v} when v is even and {100} otherwise. They are kept in that order, and
// each region once, numbered by its first set.
TEST(ReportCollectorTest, KeepsTheSetsInTheirOrderAndEachRegionOnce) {
  ReportCollector collector;
  for (int v = 10; v <= 59; ++v) {
    const std::vector<int> members{1, v};
    const std::vector<int> region{v % 2 == 0 ? v : 100};
    collector.Observe(members, region, true);
  }
  CollectedReport report = collector.Take();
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
  EXPECT_TRUE(collector.Take().sets.empty());
}

}  // namespace
}  // namespace quoralt
