#include "report/report_collector.h"

#include <gtest/gtest.h>

#include <thread>

namespace quoralt {
namespace {

// Writes the members and protected sectors as "m..|p..;" so a test sees
// exactly what reached the inner format.
class PlainFormat : public ReportFormat {
 public:
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override {
    for (int m : members) {
      out += std::to_string(m);
      out += ' ';
    }
    out += '|';
    for (int p : protectedSectors) {
      out += ' ';
      out += std::to_string(p);
    }
    out += ';';
  }
};

TEST(CollectingFormatTest, WritesWhatTheInnerFormatWritesAndSortsSetsFromManyThreads) {
  PlainFormat plain;
  CollectingFormat collector(plain);
  // Sets {t, v} for four threads t = 1..4 and v = 10..59, arriving in any
  // order; {t, v} protects {v} when v is even, {100} otherwise.
  std::vector<std::string> written(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int v = 59; v >= 10; --v) {
        const std::vector<int> members{t + 1, v};
        const std::vector<int> region{v % 2 == 0 ? v : 100};
        collector.AppendRecord(written[t], members, region);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(written[2].substr(0, 16), "3 59 | 100;3 58 ");

  CollectedReport report = collector.Take();
  ASSERT_EQ(report.sets.size(), 200u);
  for (std::size_t i = 1; i < report.sets.size(); ++i) {
    EXPECT_LT(report.sets[i - 1].members, report.sets[i].members);
  }
  // Regions are numbered in report order: {1,10} protects {10}, {1,11} {100}.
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
