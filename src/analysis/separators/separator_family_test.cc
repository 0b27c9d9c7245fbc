/*
 * Checks the family search against brute force on small generated maps, varying map kind, size,
 * center, size limit and thread count with the seed. The expected family is built by trying the
 * sets of up to k sectors on the oracle map; separators and their cuts are then compared with it.
 */
#include "analysis/separators/separator_family.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "analysis/separators/small_map_oracle.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

bool CutsOff(const std::vector<std::uint8_t>& reached, int x) { return !reached[x]; }

// The family against its definition: every set of at most k sectors that
// separates some reached x while no set with one member fewer does, and
// nothing else; with what each cuts off.
TEST(SeparatorFamilyTest, IsExactlyTheMinimalSeparatorsOfEverySector) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const int n = 10 + static_cast<int>(seed % 6);  // 10..15
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int k = seed % 3 == 0 ? 4 : 5;
    SmallMap map(*db, n, 1 + static_cast<int>(seed % n));
    std::set<Sectors> expected;
    for (const Sectors& set : map.AllSets(k)) {
      std::vector<std::uint8_t> reached = map.Reached(set);
      for (int x = 1; x <= n; ++x) {
        if (!map.base[x] || !CutsOff(reached, x)) continue;
        bool minimal = true;
        // Dropping one member at a time is enough: closing fewer sectors never cuts off more, so
        // if no set with one member fewer separates x, no smaller subset does.
        for (std::size_t drop = 0; drop < set.size() && minimal; ++drop) {
          Sectors fewer = set;
          fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
          minimal = !CutsOff(map.Reached(fewer), x);
        }
        if (minimal) expected.insert(set);
      }
    }
    SeparatorFamily family = FindSeparatorFamily(map.g, map.center, k, 1 + seed % 3);
    std::set<Sectors> got;
    for (int i = 0; i < family.separators.Count(); ++i) {
      Sectors members(family.separators[i].begin(), family.separators[i].end());
      EXPECT_EQ(Sectors(family.cut[i].begin(), family.cut[i].end()), map.Cut(members))
          << "seed " << seed;
      // A repeated separator would vanish in the set and pass the comparison below, so the
      // insertion itself is checked.
      EXPECT_TRUE(got.insert(members).second) << "seed " << seed << ": listed twice";
    }
    ASSERT_EQ(got, expected) << "seed " << seed << " n " << n << " k " << k;
    checked += static_cast<int>(expected.size());
  }
  // Guards against the maps yielding so few separators that the comparisons prove little.
  EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace quoralt
