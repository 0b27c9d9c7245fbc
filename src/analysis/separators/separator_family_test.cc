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
// nothing else; with what each cuts off. Returns how many it checked.
int CheckAgainstDefinition(const SectorDatabase& db, int n, int center, int k, int threads) {
  SmallMap map(db, n, center);
  std::set<Sectors> expected;
  for (const Sectors& set : map.AllSets(k)) {
    std::vector<std::uint8_t> reached = map.Reached(set);
    for (int x = 1; x <= n; ++x) {
      if (!map.base[x] || !CutsOff(reached, x)) continue;
      bool minimal = true;
      for (std::size_t drop = 0; drop < set.size() && minimal; ++drop) {
        Sectors fewer = set;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
        minimal = !CutsOff(map.Reached(fewer), x);
      }
      if (minimal) expected.insert(set);
    }
  }
  SeparatorFamily family = FindSeparatorFamily(map.g, map.center, k, threads);
  std::set<Sectors> got;
  for (int i = 0; i < family.separators.Count(); ++i) {
    Sectors members(family.separators[i].begin(), family.separators[i].end());
    EXPECT_EQ(Sectors(family.cut[i].begin(), family.cut[i].end()), map.Cut(members));
    EXPECT_TRUE(got.insert(members).second) << "listed twice";
  }
  EXPECT_EQ(got, expected);
  return static_cast<int>(expected.size());
}

TEST(SeparatorFamilyTest, IsExactlyTheMinimalSeparatorsOfEverySector) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const int n = 10 + static_cast<int>(seed % 6);  // 10..15
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int k = seed % 3 == 0 ? 4 : 5;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << n << " k " << k);
    checked += CheckAgainstDefinition(*db, n, 1 + static_cast<int>(seed % n), k, 1 + seed % 3);
    if (HasFailure()) return;
  }
  EXPECT_GT(checked, 200);
}

// Sectors that every way first enters from one sector p, whose separators
// are p's own and {p}: 3 (from the center), 5 (from 4 only), 7 (8 is
// entered only through 7), 9 (its own warp, and 13, which the center does
// not reach) and 12. From center 5 the ways out of 5 all pass 7.
TEST(SeparatorFamilyTest, SectorsEnteredFromOneSectorFirst) {
  const auto db = MakeMap({{1, {2, 3}},
                           {2, {4}},
                           {3, {4, 10}},
                           {4, {5}},
                           {5, {6, 7}},
                           {6, {5}},
                           {7, {8, 9}},
                           {8, {7}},
                           {9, {9, 11}},
                           {10, {11, 12}},
                           {11, {4}},
                           {12, {12}},
                           {13, {9}}});
  for (const int center : {1, 5, 10}) {
    for (const int k : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << "center " << center << " k " << k);
      EXPECT_GT(CheckAgainstDefinition(*db, 13, center, k, 2), 0);
    }
  }
}

}  // namespace
}  // namespace quoralt
