#include "analysis/trees/low_reach.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// What the center reaches when the sectors of `closed` are entered but
// never left: a plain search over the whole graph.
std::vector<std::uint8_t> Reached(const WarpGraph& g, int center,
                                  const std::vector<std::uint8_t>& closed) {
  std::vector<std::uint8_t> reached(g.sectorCount + 1, 0);
  std::vector<int> stack{center};
  reached[center] = 1;
  while (!stack.empty()) {
    const int s = stack.back();
    stack.pop_back();
    if (s != center && closed[s]) continue;
    for (int t : g.succ[s]) {
      if (!reached[t]) {
        reached[t] = 1;
        stack.push_back(t);
      }
    }
  }
  return reached;
}

// On random graphs with a random prefix closed, `below` raised one by one
// (and, at times, by several at once) from 1 past the last sector: the
// reach is exactly what a plain search finds when every sector numbered
// `below` or higher is closed too, and every set of further members
// numbered `below` or higher leaves all of it reached. The small epoch
// limit makes the marks wrap often.
TEST(LowReachTest, HoldsWhatNoHigherMembersCanCut) {
  std::mt19937 random(3);
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const int n = 8 + static_cast<int>(seed % 40);
    WarpGraph g = seed % 2 ? BuildWarpGraph(RandomMap(seed, n)->sectors, n)
                           : ArbitraryGraph(seed, n, 1 + static_cast<int>(seed % 4));
    const int center = std::uniform_int_distribution<int>(1, n)(random);
    std::vector<std::uint8_t> prefix(n + 1, 0);
    for (int i = 0; i < static_cast<int>(seed % 3); ++i) {
      const int s = std::uniform_int_distribution<int>(1, n)(random);
      if (s != center) prefix[s] = 1;
    }
    LowReach low(n, 5);
    const int start = 1 + static_cast<int>(seed % 5);
    low.Start(g, center, prefix, start);
    for (int below = start; below <= n + 1; below += 1 + static_cast<int>(below % 3 == 0)) {
      low.RaiseTo(below);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " below " << below);
      std::vector<std::uint8_t> closed = prefix;
      for (int s = below; s <= n; ++s) closed[s] = s != center;
      const std::vector<std::uint8_t> model = Reached(g, center, closed);
      int count = 0;
      for (int s = 1; s <= n; ++s) {
        ASSERT_EQ(low.Holds(s), model[s] != 0) << "sector " << s;
        count += model[s];
      }
      ASSERT_EQ(low.count(), count);
      // Two further members at random: the reach stays reached.
      std::vector<std::uint8_t> members = prefix;
      for (int i = 0; i < 2 && below <= n; ++i) {
        const int s = std::uniform_int_distribution<int>(below, n)(random);
        if (s != center) members[s] = 1;
      }
      const std::vector<std::uint8_t> after = Reached(g, center, members);
      for (int s = 1; s <= n; ++s) {
        ASSERT_TRUE(!low.Holds(s) || after[s]) << "sector " << s;
      }
    }
    // Raising to a lower value changes nothing.
    const int count = low.count();
    low.RaiseTo(1);
    EXPECT_EQ(low.count(), count);
  }
}

}  // namespace
}  // namespace quoralt
