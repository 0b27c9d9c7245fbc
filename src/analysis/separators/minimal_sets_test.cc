#include "analysis/separators/minimal_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "analysis/separators/separator_family.h"
#include "analysis/separators/small_map_oracle.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// The minimal protecting sets against brute force: every set of at most k
// sectors that cuts off more than the minimum while none with one member
// fewer does, smallest first, then in lexicographic order.
TEST(MinimalSetsTest, MatchBruteForce) {
  for (unsigned seed = 30; seed <= 50; ++seed) {
    const int n = 9 + static_cast<int>(seed % 6);
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int center = 1 + static_cast<int>(seed * 3 % n);
    SmallMap map(*db, n, center);
    const int k = 4;
    std::vector<Sectors> sets = map.AllSets(k);
    std::stable_sort(sets.begin(), sets.end(),
                     [](const Sectors& a, const Sectors& b) { return a.size() < b.size(); });
    for (int minimum : {0, 1, 2, n / 3, n / 2}) {
      std::vector<Sectors> expected;
      for (const Sectors& set : sets) {
        Sectors cut = map.Cut(set);
        if (static_cast<int>(cut.size()) <= minimum) continue;
        bool minimal = true;
        for (std::size_t drop = 0; drop < set.size() && minimal; ++drop) {
          Sectors fewer = set;
          fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
          minimal = static_cast<int>(map.Cut(fewer).size()) <= minimum;
        }
        if (minimal) expected.push_back(set);
      }
      // On 1 to 3 threads, which may find a set twice.
      PackedSets got =
          FindMinimalSets(*db, MakeQuery(n, center, minimum, k), 1 + static_cast<int>(seed % 3));
      ASSERT_EQ(got.size(), expected.size()) << "seed " << seed << " minimum " << minimum;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(Sectors(got[i].begin(), got[i].end()), expected[i])
            << "seed " << seed << " #" << i;
      }
    }
  }
}

// The finder's calls, one size, smallest member and range of second
// members at a time, give every minimal set once: joined over windows of
// any width they are the sets FindMinimalSets finds, also when calls of
// more than a few sets give up and narrow their range.
TEST(MinimalSetsTest, FinderGivesEachSetOnceInAnyWindows) {
  for (unsigned seed = 60; seed <= 67; ++seed) {
    const int n = 30 + static_cast<int>(seed % 4) * 10;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int center = 1 + static_cast<int>(seed * 5 % n);
    const WarpGraph g = BuildWarpGraph(db->sectors, n);
    const int k = 5;
    const SeparatorFamily family = FindSeparatorFamily(g, center, k, 1);
    for (int minimum : {0, 2, n / 4}) {
      const PackedSets all = FindMinimalSets(g, family, minimum, k, 1);
      const MinimalSetFinder finder(family, n, minimum, k, 1 + static_cast<int>(seed % 3));
      for (int width : {1, 3, n}) {
        MinimalSetFinder::Calls calls =
            width == 3 ? MinimalSetFinder::Calls(finder, 1, 32) : MinimalSetFinder::Calls(finder);
        std::vector<Sectors> got;
        for (int size = 1; size <= k; ++size) {
          for (int smallest = 1; smallest <= n; ++smallest) {
            const int last = size == 1 ? smallest + 1 : n;
            for (int lo = smallest + 1, hi; lo <= last; lo = hi + 1) {
              hi = std::min(last, lo + width - 1);
              for (const PackedSet& set : calls.LedBy(size, smallest, lo, hi)) {
                if (set.size() >= 2) {
                  EXPECT_TRUE(set[1] >= lo && set[1] <= hi) << "seed " << seed;
                }
                got.emplace_back(set.begin(), set.end());
              }
            }
          }
        }
        ASSERT_EQ(got.size(), all.size()) << "seed " << seed << " minimum " << minimum;
        for (std::size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i], Sectors(all[i].begin(), all[i].end())) << "seed " << seed << " #" << i;
        }
      }
    }
  }
}

// Within a budget the search gives the sets it gives without one, in
// either order and on 1 to 3 threads; it gives up past the bytes of the
// sets alone, and past the total of the sets, the bundles and what the
// caller holds, even before a set is found.
TEST(MinimalSetsTest, BudgetsCountTheSetsTheBundlesWhatTheCallerHoldsAndTheWork) {
  const int n = 40;
  const int center = 3;
  const int k = 5;
  auto db = SeparatorRichMap(61, n);
  const WarpGraph g = BuildWarpGraph(db->sectors, n);
  const SeparatorFamily family = FindSeparatorFamily(g, center, k, 1);
  const int minimum = 2;
  const PackedSets unlimited = FindMinimalSets(g, family, minimum, k, 1);
  ASSERT_GT(unlimited.size(), 500u);
  const std::uint64_t plenty = std::uint64_t{1} << 30;
  struct Case {
    const char* name;
    std::uint64_t bytes, totalBytes, heldBytes;
    bool exceeded;
    bool noSets = false;  // at a minimum no set passes: only the bundles are held
    std::uint64_t work = 0;
  };
  const Case cases[] = {
      {"no limit", 0, 0, plenty, false},
      {"within both", plenty, 2 * plenty, plenty, false},
      {"past the sets' bytes", 1, 0, 0, true},
      {"past the total with the caller's", 0, plenty + 4096, plenty, true},
      {"the caller's alone past the total", 0, plenty + 1, plenty + 2, true},
      {"the bundles past the total", 0, plenty + 1, plenty, true, true},
      {"no sets within the total", 0, 2 * plenty, plenty, false, true},
      {"within the work", 0, 0, 0, false, false, plenty},
      {"past the work", 0, 0, 0, true, false, 1},
  };
  for (const Case& c : cases) {
    if (c.noSets) {
      MinimalSetsBudget budget{c.bytes, c.totalBytes, c.heldBytes, c.work};
      EXPECT_TRUE(FindMinimalSets(g, family, n, k, 2, budget).empty()) << c.name;
      EXPECT_EQ(budget.exceeded, c.exceeded) << c.name;
      continue;
    }
    for (MinimalSetsOrder order : {MinimalSetsOrder::kSmallestFirst,
                                   MinimalSetsOrder::kBySmallestMember}) {
      for (int threads = 1; threads <= 3; ++threads) {
        MinimalSetsBudget budget{c.bytes, c.totalBytes, c.heldBytes, c.work};
        const PackedSets got = FindMinimalSets(g, family, minimum, k, threads, budget, order);
        EXPECT_EQ(budget.exceeded, c.exceeded) << c.name;
        if (c.exceeded) {
          EXPECT_TRUE(got.empty()) << c.name;
          continue;
        }
        std::vector<PackedSet> expected(unlimited.begin(), unlimited.end());
        if (order == MinimalSetsOrder::kBySmallestMember) {
          std::sort(expected.begin(), expected.end(), PackedSet::BySmallestMember);
        }
        ASSERT_EQ(got.size(), expected.size()) << c.name << ", " << threads << " threads";
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] == expected[i] ? 0 : 1;
        EXPECT_EQ(differ, 0u) << c.name << ", " << threads << " threads";
      }
    }
  }
}

TEST(MinimalSetsTest, NoneWhenTheEmptySetPassesAlready) {
  auto db = SeparatorRichMap(3, 12);
  EXPECT_TRUE(FindMinimalSets(*db, MakeQuery(12, 1, -1, 3)).empty());
}

}  // namespace
}  // namespace quoralt
