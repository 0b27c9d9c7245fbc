#include "analysis/trees/sibling_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// The siblings (children of idom(y)) whose subtrees hold an open, reached
// predecessor of y outside y's subtree, found from the warps directly.
std::set<int> SiblingsEntering(const WarpGraph& g, const DominatorTree& tree,
                               const std::vector<std::uint8_t>& closed, int y, bool& fromParent) {
  const DominatorTree::ByIndex t(tree);
  std::set<int> siblings;
  fromParent = false;
  const int a = t.IdomOf(y);
  const int w = t.SectorAt(y);
  for (const int z : g.pred[w]) {
    const int s = t.NumberOf(z);
    if (s == 0 || closed[z] || t.InSubtree(s, y)) continue;
    if (s == a) {
      fromParent = true;
      continue;
    }
    for (int child = 2; child <= t.reachedCount(); ++child) {
      if (t.IdomOf(child) == a && t.InSubtree(s, child)) siblings.insert(child);
    }
  }
  return siblings;
}

// The sibling edges are those of the definition, the groups list each
// parent's children once in the order of their positions, and every child
// has a warp from its parent or sibling edges from before and after it.
TEST(SiblingOrderTest, EveryChildHasEdgesFromBothSidesOrFromItsParent) {
  int children = 0;
  for (const ClosedGraph& c : ClosedGraphs(QUORALT_SAMPLE)) {
    const int n = c.graph.sectorCount;
    DominatorTree tree(n);
    tree.Build(c.graph, c.center, c.closed);
    tree.EnsureTreeOrder();
    SiblingOrder order(n);
    order.Build(c.graph, tree, c.closed);
    for (int a = 1; a <= tree.reachedCount(); ++a) {
      std::vector<int> expected;
      for (int y = 2; y <= tree.reachedCount(); ++y) {
        if (DominatorTree::ByIndex(tree).IdomOf(y) == a) expected.push_back(y);
      }
      std::vector<int> listed(order.Children(a).begin(), order.Children(a).end());
      for (std::size_t i = 0; i < listed.size(); ++i) {
        ASSERT_EQ(order.Position(listed[i]), static_cast<int>(i)) << "parent " << a;
      }
      std::sort(listed.begin(), listed.end());
      ASSERT_EQ(listed, expected) << "parent " << a;
    }
    for (int y = 2; y <= tree.reachedCount(); ++y) {
      ++children;
      bool fromParent = false;
      const std::set<int> want = SiblingsEntering(c.graph, tree, c.closed, y, fromParent);
      const std::set<int> got(order.EdgesInto(y).begin(), order.EdgesInto(y).end());
      ASSERT_EQ(got, want) << "child " << y;
      ASSERT_EQ(order.EdgesInto(y).size(), got.size()) << "an edge listed twice into " << y;
      ASSERT_EQ(order.FromParent(y), fromParent) << "child " << y;
      for (int s : got) {
        const auto out = order.EdgesFrom(s);
        ASSERT_NE(std::find(out.begin(), out.end(), y), out.end()) << s << " -> " << y;
      }
      if (order.FromParent(y)) continue;
      bool before = false;
      bool after = false;
      for (int s : got) (order.Position(s) < order.Position(y) ? before : after) = true;
      EXPECT_TRUE(before && after)
          << "child " << y << " of " << DominatorTree::ByIndex(tree).IdomOf(y);
    }
  }
  EXPECT_GT(children, 2000);
}

}  // namespace
}  // namespace quoralt
