#include "analysis/trees/dominator_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <type_traits>

#include "analysis/testing/test_maps.h"
#include "analysis/trees/tree_verifier.h"

namespace quoralt {
namespace {

// A sector number passed where a preorder number is wanted, or the other
// way round, does not compile.
static_assert(!std::is_convertible_v<int, TreeNumber> && !std::is_convertible_v<TreeNumber, int>);
static_assert(!std::is_invocable_v<decltype(&DominatorTree::SubtreeSize), DominatorTree&, int>);
static_assert(!std::is_invocable_v<decltype(&DominatorTree::SectorAt), DominatorTree&, int>);
static_assert(!std::is_invocable_v<decltype(&DominatorTree::NumberOf), DominatorTree&, TreeNumber>);
static_assert(sizeof(TreeNumber) == sizeof(std::uint16_t));

// The tree built on `g` with `closed` agrees with the definition.
void CheckAgainstDefinition(const WarpGraph& g, int center,
                            const std::vector<std::uint8_t>& closed) {
  DominatorTree tree(g.sectorCount);
  tree.Build(g, center, closed);
  EXPECT_EQ(VerifyTree(g, center, closed, tree), "");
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
