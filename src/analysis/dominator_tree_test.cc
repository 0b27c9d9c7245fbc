#include "analysis/dominator_tree.h"

#include <gtest/gtest.h>

#include <random>

#include "analysis/test_maps.h"

namespace quoralt {
namespace {

// What `center` reaches in `g` with `closed` sectors not left.
std::vector<bool> Reach(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed) {
  std::vector<bool> seen(g.sectorCount + 1, false);
  std::vector<int> stack{center};
  seen[center] = true;
  while (!stack.empty()) {
    int s = stack.back();
    stack.pop_back();
    if (closed[s]) continue;
    for (std::uint32_t e = g.succStart[s]; e < g.succStart[s + 1]; ++e) {
      if (!seen[g.succ[e]]) {
        seen[g.succ[e]] = true;
        stack.push_back(g.succ[e]);
      }
    }
  }
  return seen;
}

bool Dominates(const DominatorTree& tree, int v, int x) {
  for (int i = tree.NumberOf(x); i != 0; i = tree.IdomOf(i)) {
    if (tree.SectorAt(i) == v) return true;
  }
  return false;
}

// v dominates x (x != v) exactly when closing v as well cuts x off.
void CheckAgainstDefinition(const WarpGraph& g, int center, std::vector<std::uint8_t> closed) {
  const int n = g.sectorCount;
  DominatorTree tree(n);
  tree.Build(g, center, closed);
  std::vector<bool> reached = Reach(g, center, closed);
  int count = 0;
  for (int s = 1; s <= n; ++s) {
    ASSERT_EQ(tree.reached().Test(s), reached[s]) << "sector " << s;
    ASSERT_EQ(tree.NumberOf(s) != 0, reached[s]);
    count += reached[s];
  }
  ASSERT_EQ(tree.reachedCount(), count);
  for (int v = 1; v <= n; ++v) {
    if (!reached[v] || v == center) continue;
    std::uint8_t was = closed[v];
    closed[v] = 1;
    std::vector<bool> without = Reach(g, center, closed);
    closed[v] = was;
    SectorBits subtree(n);
    tree.AddStrictSubtree(tree.NumberOf(v), subtree);
    int dominated = 0;
    for (int x = 1; x <= n; ++x) {
      if (!reached[x] || x == v) continue;
      bool cut = !without[x];
      ASSERT_EQ(Dominates(tree, v, x), cut) << "v " << v << " x " << x;
      ASSERT_EQ(subtree.Test(x), cut);
      dominated += cut;
    }
    ASSERT_EQ(tree.SubtreeSize(tree.NumberOf(v)), dominated + 1);
  }
}

TEST(DominatorTreeTest, MatchesTheDefinitionOnRandomMaps) {
  std::mt19937 random(0);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    const int n = 8 + static_cast<int>(seed % 40);
    auto db = RandomMap(seed, n);
    WarpGraph g = BuildWarpGraph(db->sectors, n);
    int center = std::uniform_int_distribution<int>(1, n)(random);
    std::vector<std::uint8_t> closed(n + 1, 0);
    for (int i = static_cast<int>(seed % 4); i > 0; --i) {
      int s = std::uniform_int_distribution<int>(1, n)(random);
      if (s != center) closed[s] = 1;
    }
    CheckAgainstDefinition(g, center, closed);
  }
}

TEST(DominatorTreeTest, SeveralWarpsVanishingAtOnce) {
  // c->x, x->a, x->b, a<->b, c->u, u->a, u->b: once u is closed, x
  // dominates a and b.
  const int c = 1, x = 2, a = 3, b = 4, u = 5;
  auto db = MakeMap({{c, {x, u}}, {x, {a, b}}, {a, {b}}, {b, {a}}, {u, {a, b}}});
  WarpGraph g = BuildWarpGraph(db->sectors, 5);
  std::vector<std::uint8_t> closed(6, 0);
  CheckAgainstDefinition(g, c, closed);
  closed[u] = 1;
  DominatorTree tree(5);
  tree.Build(g, c, closed);
  EXPECT_EQ(tree.SectorAt(tree.IdomOf(tree.NumberOf(a))), x);
  EXPECT_EQ(tree.SectorAt(tree.IdomOf(tree.NumberOf(b))), x);
  EXPECT_EQ(tree.SubtreeSize(tree.NumberOf(x)), 3);
  CheckAgainstDefinition(g, c, closed);
}

}  // namespace
}  // namespace quoralt
