#include "analysis/trees/tree_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "analysis/testing/test_maps.h"
#include "analysis/trees/tree_verifier.h"

namespace quoralt {
namespace {

// Closes every possible next sector on the tree of `closed` and compares the
// updated tree with one built afresh: what is reached, every immediate
// dominator, every subtree size and strict subtree, and what
// CollectLarger lists.
// `epochLimit` goes to the update, so that its marks wrap often.
void CheckEveryNextMember(const WarpGraph& g, int center, std::vector<std::uint8_t> closed,
                          std::uint32_t epochLimit = Epoch::kNoLimit) {
  const int n = g.sectorCount;
  DominatorTree before(n);
  DominatorTree fresh(n);
  TreeUpdate update(n, epochLimit);
  before.Build(g, center, closed);
  update.Prepare(g, before, closed);
  ASSERT_TRUE(update.PreparedFor(before));
  std::vector<TreeNumber> larger;
  for (int u = 1; u <= n; ++u) {
    if (u == center || closed[u] || !before.reached().Test(u) || g.OutDegree(u) == 0) continue;
    closed[u] = 1;
    fresh.Build(g, center, closed);
    // Refusing to update is a promise that no subtree above u grows past
    // the threshold.
    int largest = 0;
    for (int s = u + 1; s <= n; ++s) {
      if (s != center && fresh.NumberOf(s) != kNotReached)
        largest = std::max(largest, fresh.SubtreeSize(fresh.NumberOf(s)));
    }
    for (int threshold : {1, 2, 3, 5, 8, 13}) {
      if (update.Close(u, threshold) == TreeUpdate::Closed::kNothingPasses) {
        ASSERT_LE(largest, threshold) << "u " << u;
      }
    }
    // An update allowed to decline does so exactly when many sectors get
    // a new dominator (u's strict subtree, which simply goes, not counted).
    int moved = 0;
    for (int s = 1; s <= n; ++s) {
      const TreeNumber now = fresh.NumberOf(s);
      if (now != kNotReached && s != center &&
          fresh.SectorAt(fresh.IdomOf(now)) != before.SectorAt(before.IdomOf(before.NumberOf(s))))
        ++moved;
    }
    const bool many = moved > TreeUpdate::kFewMoved &&
                      moved > before.reachedCount() / TreeUpdate::kSectorsPerMoved;
    ASSERT_EQ(update.Close(u, 0, true) == TreeUpdate::Closed::kBuildCheaper, many)
        << "u " << u << " moved " << moved;
    ASSERT_EQ(update.Close(u), TreeUpdate::Closed::kUpdated);
    closed[u] = 0;
    ASSERT_EQ(VerifyUpdate(g, center, closed, u, update), "");
    closed[u] = 1;
    for (int s = 1; s <= n; ++s) {
      const TreeNumber number = fresh.NumberOf(s);
      if (number == kNotReached) continue;
      std::vector<int> got;
      std::vector<int> want;
      update.AppendStrictSubtree(update.NumberOf(s), got);
      fresh.AppendStrictSubtree(number, want);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << "u " << u << " sector " << s;
    }
    for (int threshold : {1, 2, 4, n / 4}) {
      larger.clear();
      update.CollectLarger(threshold, larger);
      std::vector<int> got;
      for (TreeNumber number : larger) got.push_back(update.SectorAt(number));
      std::sort(got.begin(), got.end());
      std::vector<int> want;
      for (int s = 1; s <= n; ++s) {
        if (s != center && fresh.NumberOf(s) != kNotReached &&
            fresh.SubtreeSize(fresh.NumberOf(s)) > threshold)
          want.push_back(s);
      }
      ASSERT_EQ(got, want) << "u " << u << " threshold " << threshold;
    }
    closed[u] = 0;
  }
}

std::vector<std::uint8_t> RandomClosed(std::mt19937& random, int n, int center, int count) {
  std::vector<std::uint8_t> closed(n + 1, 0);
  for (int i = 0; i < count; ++i) {
    int s = std::uniform_int_distribution<int>(1, n)(random);
    if (s != center) closed[s] = 1;
  }
  return closed;
}

TEST(TreeUpdateTest, MatchesAFreshBuildOnMapLikeGraphs) {
  std::mt19937 random(7);
  for (unsigned seed = 1; seed <= 120; ++seed) {
    const int n = 10 + static_cast<int>(seed * 7 % 150);
    auto db = RandomMap(seed, n);
    WarpGraph g = BuildWarpGraph(db->sectors, n);
    const int center = std::uniform_int_distribution<int>(1, n)(random);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " center " << center);
    CheckEveryNextMember(g, center, RandomClosed(random, n, center, static_cast<int>(seed % 4)));
  }
}

TEST(TreeUpdateTest, MatchesAFreshBuildOnArbitraryGraphs) {
  std::mt19937 random(8);
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const int n = 6 + static_cast<int>(seed % 60);
    WarpGraph g = ArbitraryGraph(seed, n, 1 + static_cast<int>(seed % 5));
    const int center = std::uniform_int_distribution<int>(1, n)(random);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " center " << center);
    CheckEveryNextMember(g, center, RandomClosed(random, n, center, static_cast<int>(seed % 3)));
  }
}

// Marks that wrap after every second use must not be taken for current.
TEST(TreeUpdateTest, MatchesAFreshBuildWhenItsMarksWrapOften) {
  for (const ClosedGraph& c : ClosedGraphs("")) {
    SCOPED_TRACE(testing::Message() << "sectors " << c.graph.sectorCount << " center " << c.center);
    CheckEveryNextMember(c.graph, c.center, c.closed, 3);
  }
}

TEST(TreeUpdateTest, MatchesAFreshBuildAboveAThousandSectors) {
  // Numbers past 1023: the candidates no longer fit the small sort's bit set.
  std::mt19937 random(10);
  for (unsigned seed = 1; seed <= 2; ++seed) {
    const int n = 1500 + 500 * static_cast<int>(seed);
    auto db = RandomMap(seed, n);
    WarpGraph mapLike = BuildWarpGraph(db->sectors, n);
    WarpGraph arbitrary = ArbitraryGraph(seed, n, 2);
    for (const WarpGraph* g : {&mapLike, &arbitrary}) {
      const int center = std::uniform_int_distribution<int>(1, n)(random);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " center " << center);
      CheckEveryNextMember(*g, center, RandomClosed(random, n, center, 1));
    }
  }
}

TEST(TreeUpdateTest, MatchesAFreshBuildOnTheSampleUniverse) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  WarpGraph g = BuildWarpGraph(db->sectors, MaxSector);
  std::mt19937 random(9);
  for (int prefix = 0; prefix < 3; ++prefix) {
    const int center = std::uniform_int_distribution<int>(1, MaxSector)(random);
    SCOPED_TRACE(testing::Message() << "center " << center);
    CheckEveryNextMember(g, center, RandomClosed(random, MaxSector, center, prefix));
  }
}

TEST(TreeUpdateTest, WarpsThatVanishTogether) {
  // c->x, x->a, x->b, a<->b, c->u, u->a, u->b: closing u puts a and b
  // under x. And y, entered only from u, a and b, is cut off by none of
  // them alone.
  const int c = 1, x = 2, a = 3, b = 4, u = 5, y = 6;
  auto db = MakeMap({{c, {x, u}}, {x, {a, b}}, {a, {b, y}}, {b, {a, y}}, {u, {a, b, y}}});
  WarpGraph g = BuildWarpGraph(db->sectors, 6);
  CheckEveryNextMember(g, c, std::vector<std::uint8_t>(7, 0));
  std::vector<std::uint8_t> closed(7, 0);
  closed[a] = 1;
  CheckEveryNextMember(g, c, closed);
}

}  // namespace
}  // namespace quoralt
