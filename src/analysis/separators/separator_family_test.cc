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
int CheckAgainstDefinition(const SectorDatabase& db, int n, int center, int k, int threads,
                           CenterParts parts = CenterParts::kWhenTheyPay) {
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
  SeparatorFamily family = FindSeparatorFamily(map.g, map.center, k, threads, 0, nullptr, parts);
  std::set<Sectors> got;
  for (int i = 0; i < family.separators.Count(); ++i) {
    Sectors members(family.separators[i].begin(), family.separators[i].end());
    EXPECT_EQ(Sectors(family.cut[i].begin(), family.cut[i].end()), map.Cut(members));
    EXPECT_TRUE(got.insert(members).second) << "listed twice";
  }
  EXPECT_EQ(got, expected);
  // The index by largest member: every separator once, under its largest
  // member, with its size and signs, ascending by size (the cut readers
  // stop at the first too large).
  int indexed = 0;
  for (int s = 0; s <= n; ++s) {
    int size = 1;
    for (const SeparatorFamily::Ending& ending : family.byLargest[s]) {
      const auto members = family.separators[ending.id];
      EXPECT_EQ(members.back(), s);
      EXPECT_EQ(ending.size, static_cast<int>(members.size()));
      EXPECT_EQ(ending.others, SectorSigns(members.first(members.size() - 1)));
      EXPECT_GE(ending.size, size) << "byLargest[" << s << "] out of size order";
      size = ending.size;
      ++indexed;
    }
  }
  EXPECT_EQ(indexed, family.separators.Count());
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

// Centers with one, two or three exits, whose separators are searched in
// parts (center_split.h): exits held or left open, deeper exits decided
// after them, closed ones that some sectors do not need, and sets of
// closed exits that separate alone. The random maps' centers are those
// with few warps out.
TEST(SeparatorFamilyTest, CentersWithFewExits) {
  // 1 warps to 2 only; 2 to 3 and 4, which lead to two two-way rings
  // joined by 9 and 10 (each reached from both rings), with a bubble 11
  // behind 5 and 7, a tunnel 12-13 from 8, and 14 reached from 3 and 9.
  const auto db = MakeMap({{1, {2}},
                           {2, {3, 4, 1}},
                           {3, {5, 6, 14}},
                           {4, {7, 8}},
                           {5, {6, 9, 11}},
                           {6, {5, 10, 3}},
                           {7, {8, 9, 11}},
                           {8, {7, 10, 12}},
                           {9, {14, 10}},
                           {10, {9}},
                           {11, {5}},
                           {12, {13}},
                           {13, {12, 8}},
                           {14, {3}}});
  const struct {
    int center;
    int exits;
  } centers[] = {{1, 1}, {2, 3}, {3, 3}, {4, 2}, {9, 2}, {12, 1}};
  for (const auto& c : centers) {
    SmallMap map(*db, 14, c.center);
    ASSERT_EQ(map.g.OutDegree(c.center), c.exits);
    for (const int k : {1, 2, 3, 4, 5}) {
      for (const CenterParts parts : {CenterParts::kAlways, CenterParts::kNever}) {
        SCOPED_TRACE(testing::Message() << "center " << c.center << " k " << k << " parts "
                                        << static_cast<int>(parts));
        EXPECT_GT(CheckAgainstDefinition(*db, 14, c.center, k, 1 + k % 2, parts), 0);
      }
    }
  }
  int centersChecked = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 10 + static_cast<int>(seed % 5);  // 10..14
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const WarpGraph g = BuildWarpGraph(db->sectors, n);
    for (int center = 1; center <= n; ++center) {
      const int exits = g.OutDegree(center);
      if (exits == 0 || exits > 3 || (center + seed) % 3 != 0) continue;
      const int k = 3 + static_cast<int>(seed + center) % 3;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " center " << center << " k " << k);
      CheckAgainstDefinition(*db, n, center, k, 2, CenterParts::kAlways);
      ++centersChecked;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(centersChecked, 40);
}

}  // namespace
}  // namespace quoralt
