#include "analysis/trees/path_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// One parent's low or high graph, searched plainly: which children the
// parent reaches with `removed` (a child, or 0 for none) taken out.
std::set<int> Reached(const SiblingOrder& order, int a, bool high, int removed) {
  std::set<int> reached;
  std::vector<int> stack;
  const auto children = order.Children(a);
  for (int y : children) {
    if (y != removed && order.FromParent(y)) {
      reached.insert(y);
      stack.push_back(y);
    }
  }
  while (!stack.empty()) {
    const int s = stack.back();
    stack.pop_back();
    for (int y : order.EdgesFrom(s)) {
      const bool goesDown = order.Position(s) < order.Position(y);
      if (y == removed || goesDown == high || reached.count(y) != 0) continue;
      reached.insert(y);
      stack.push_back(y);
    }
  }
  return reached;
}

// Every child's immediate dominator in each of its parent's two path
// graphs is the one of the definition (the chain of LowIdom is exactly the
// set of siblings whose removal cuts it off), the unsafe children are those
// that a graph does not reach, and the lists and weights agree with them.
TEST(PathTreesTest, TheTwoTreesAreTheDominatorTreesOfThePathGraphs) {
  int checked = 0;
  for (const ClosedGraph& c : ClosedGraphs(QUORALT_SAMPLE)) {
    const int n = c.graph.sectorCount;
    DominatorTree tree(n);
    tree.Build(c.graph, c.center, c.closed);
    tree.EnsureTreeOrder();
    SiblingOrder order(n);
    order.Build(c.graph, tree, c.closed);
    PathTrees paths(n);
    paths.Build(tree, order);
    for (int a = 1; a <= tree.reachedCount(); ++a) {
      const auto children = order.Children(a);
      if (children.empty()) continue;
      std::set<int> unsafe;
      int unsafeWeight = 0;
      std::vector<int> bothWeights(n + 2, 0);  // what a child dominates, in either graph
      for (bool high : {false, true}) {
        const std::set<int> all = Reached(order, a, high, 0);
        std::vector<std::set<int>> dominators(n + 2);  // per child, strict
        std::vector<int> weight(n + 2, 0);             // subtrees of what it dominates
        for (int s : children) {
          const std::set<int> without = Reached(order, a, high, s);
          for (int y : all) {
            if (y != s && without.count(y) == 0) {
              dominators[y].insert(s);
              weight[s] += DominatorTree::ByIndex(tree).SubtreeSize(y);
            }
          }
        }
        for (int y : children) {
          SCOPED_TRACE(testing::Message() << (high ? "high" : "low") << " child " << y);
          if (all.count(y) == 0) {
            unsafe.insert(y);
            continue;
          }
          std::set<int> chain;
          for (int s = high ? paths.HighIdom(y) : paths.LowIdom(y); s != 0;
               s = high ? paths.HighIdom(s) : paths.LowIdom(s)) {
            chain.insert(s);
          }
          ASSERT_EQ(chain, dominators[y]);
          const int idom = high ? paths.HighIdom(y) : paths.LowIdom(y);
          if (idom != 0) {
            const auto listed = high ? paths.HighChildren(idom) : paths.LowChildren(idom);
            ASSERT_NE(std::find(listed.begin(), listed.end(), y), listed.end());
          }
        }
        for (int y : children) bothWeights[y] += weight[y];
      }
      for (int y : children) {
        ASSERT_EQ(paths.MovableBelow(y), bothWeights[y]) << "child " << y;
        ASSERT_EQ(paths.Unsafe(y), unsafe.count(y) != 0) << "child " << y;
        if (paths.Unsafe(y)) unsafeWeight += DominatorTree::ByIndex(tree).SubtreeSize(y);
        ++checked;
      }
      const auto listed = paths.UnsafeChildren(a);
      ASSERT_EQ(std::set<int>(listed.begin(), listed.end()), unsafe) << "parent " << a;
      ASSERT_EQ(paths.UnsafeBelow(a), unsafeWeight) << "parent " << a;
    }
  }
  EXPECT_GT(checked, 2000);
}

}  // namespace
}  // namespace quoralt
