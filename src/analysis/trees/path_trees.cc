#include "analysis/trees/path_trees.h"

#include <cassert>

namespace quoralt {

PathTrees::PathTrees(int sectorCount) {
  const std::size_t size = sectorCount + 2;
  low_.resize(size);
  lowDepth_.resize(size);
  high_.resize(size);
  highDepth_.resize(size);
  unordered_.resize(size);
  lowWeight_.resize(size);
  highWeight_.resize(size);
  movableBelow_.resize(size);
  unsafeBelow_.resize(size);
}

// Both graphs are acyclic, so one pass in the order (for the low graph) or
// against it (for the high graph) gives their dominator trees: each child's
// immediate dominator is the nearest common ancestor of its predecessors.
void PathTrees::Build(const DominatorTree& tree, const SiblingOrder& order) {
  assert(order.BuiltFor(tree));
  const DominatorTree::ByIndex t(tree);
  n_ = t.reachedCount();
  for (int y = 2; y <= n_; ++y) lowDepth_[y] = highDepth_[y] = low_[y] = high_[y] = 0;
  auto meet = [](const std::vector<std::uint16_t>& idom, const std::vector<std::uint16_t>& depth,
                 int x, int y) {
    while (x != y) {
      if (x == 0 || y == 0) return 0;
      if (depth[x] >= depth[y]) {
        x = idom[x];
      } else {
        y = idom[y];
      }
    }
    return x;
  };
  // Dominators in the graph of edges that come from earlier siblings
  // (`after` false) or from later ones.
  auto dominate = [&](int y, bool after, std::vector<std::uint16_t>& idom,
                      std::vector<std::uint16_t>& depth) {
    idom[y] = 0;
    depth[y] = 0;
    if (order.FromParent(y)) {
      depth[y] = 1;
      return;
    }
    int common = -1;
    const int position = order.Position(y);
    for (int s : order.EdgesInto(y)) {
      if ((order.Position(s) > position) != after || depth[s] == 0) continue;
      common = common < 0 ? s : meet(idom, depth, common, s);
    }
    if (common < 0) return;
    idom[y] = static_cast<std::uint16_t>(common);
    depth[y] = static_cast<std::uint16_t>(common == 0 ? 1 : depth[common] + 1);
  };
  for (int a = 1; a <= n_; ++a) {
    const std::span<const std::uint16_t> children = order.Children(a);
    for (int y : children) dominate(y, false, low_, lowDepth_);
    for (auto y = children.rbegin(); y != children.rend(); ++y) {
      dominate(*y, true, high_, highDepth_);
    }
  }

  lowChildren_.Begin(n_ + 1);
  highChildren_.Begin(n_ + 1);
  unsafe_.Begin(n_ + 1);
  for (int y = 2; y <= n_; ++y) {
    if (low_[y] != 0) lowChildren_.Count(low_[y]);
    if (high_[y] != 0) highChildren_.Count(high_[y]);
    if (Unsafe(y)) unsafe_.Count(t.IdomOf(y));
  }
  lowChildren_.EndCounting();
  highChildren_.EndCounting();
  unsafe_.EndCounting();
  for (int y = 2; y <= n_; ++y) {
    if (low_[y] != 0) lowChildren_.Add(low_[y], static_cast<std::uint16_t>(y));
    if (high_[y] != 0) highChildren_.Add(high_[y], static_cast<std::uint16_t>(y));
    if (Unsafe(y)) {
      unsafe_.Add(t.IdomOf(y), static_cast<std::uint16_t>(y));
      // Only such a child can lack an edge from before or after it.
      bool before = false;
      bool after = false;
      for (int s : order.EdgesInto(y))
        (order.Position(s) < order.Position(y) ? before : after) = true;
      unordered_[y] = !order.FromParent(y) && (!before || !after);
    } else {
      unordered_[y] = 0;
    }
  }

  // The weights that let the update tell, before it looks for candidates,
  // when nothing can grow past its threshold.
  for (int y = 1; y <= n_; ++y) {
    unsafeBelow_[y] = 0;
    lowWeight_[y] = highWeight_[y] = t.SubtreeSize(y);
  }
  for (int a = 1; a <= n_; ++a) {
    const std::span<const std::uint16_t> children = order.Children(a);
    for (auto y = children.rbegin(); y != children.rend(); ++y) {
      if (low_[*y] != 0) lowWeight_[low_[*y]] += lowWeight_[*y];
    }
    for (int y : children) {
      if (high_[y] != 0) highWeight_[high_[y]] += highWeight_[y];
    }
  }
  for (int y = 2; y <= n_; ++y) {
    if (Unsafe(y)) unsafeBelow_[t.IdomOf(y)] += t.SubtreeSize(y);
    movableBelow_[y] = lowWeight_[y] + highWeight_[y] - 2 * t.SubtreeSize(y);
  }
}

}  // namespace quoralt
