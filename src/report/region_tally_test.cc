#include "report/region_tally.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "textio/run_error.h"

namespace quoralt {
namespace {

namespace fs = std::filesystem;

// Regions drawn from a small pool, so that most come again: the tally's
// count, and how many regions come before each region's first set, match
// a plain map's at every budget, from one that spills at every second
// entry to one that never spills.
TEST(RegionTallyTest, CountsAndRanksAlikeAtEveryBudget) {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("quoralt-tally-" + std::to_string(random()));
  fs::create_directory(dir);
  std::mt19937 rng(11);
  std::vector<std::vector<int>> pool;
  for (int i = 0; i < 300; ++i) {
    std::vector<int> region;
    for (int s = 1 + static_cast<int>(rng() % 5); s < 60; s += 1 + static_cast<int>(rng() % 9)) {
      region.push_back(s);
    }
    pool.push_back(region);
  }
  pool.push_back({});  // a set may protect nothing
  std::vector<int> drawn;
  for (int i = 0; i < 5000; ++i) drawn.push_back(static_cast<int>(rng() % pool.size()));

  std::map<std::vector<int>, long long> firstSet;
  for (std::size_t set = 0; set < drawn.size(); ++set) firstSet.emplace(pool[drawn[set]], set);
  std::vector<long long> firsts;
  for (const auto& [region, set] : firstSet) firsts.push_back(set);
  std::sort(firsts.begin(), firsts.end());

  for (std::size_t budget : {2u, 3u, 17u, 256u, 100000u}) {
    SCOPED_TRACE(budget);
    RegionTally tally((dir / "page.html").string(), budget);
    for (std::size_t set = 0; set < drawn.size(); ++set) {
      tally.Add(pool[drawn[set]], static_cast<long long>(set));
    }
    const RegionTally::Counts counts = tally.Finish(firsts);
    EXPECT_EQ(counts.distinct, static_cast<long long>(firstSet.size()));
    ASSERT_EQ(counts.before.size(), firsts.size());
    for (std::size_t j = 0; j < firsts.size(); ++j) EXPECT_EQ(counts.before[j], j);
  }
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(RegionTallyTest, AScratchFileThatCannotBeMadeFailsTheReport) {
  const std::string page = "/nonexistent-quoralt-dir/page.html";
  RegionTally tally(page, 2);
  for (int set = 0; set < 10; ++set) tally.Add(std::vector<int>{set + 1}, set);
  try {
    tally.Finish({});
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot write HTML report " + page + ": No such file or directory");
  }
}

}  // namespace
}  // namespace quoralt
