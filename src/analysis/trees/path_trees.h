// The second phase of preparing a dominator tree for updates: in each
// parent's sibling graph, the dominator trees of the two path graphs that
// the sibling order gives, and what they feed to the update.
//
// In the group of a's children, the sibling edges that go up the order
// (from an earlier sibling) form one acyclic graph, the low graph, and
// those that go down the order another, the high graph; a warp from a
// enters both. A child keeps a when closing u leaves it a path from a in
// each, that is when the child on u's chain (see tree_update.h) dominates
// it in neither. So the children that may move when `ua` is on the chain
// are those that ua dominates in the low or the high graph, and the unsafe
// children: those that one of the two graphs does not reach at all.
//
// In the numbers of the tree it was built for; 0 stands for the parent.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/graph/compact_lists.h"
#include "analysis/trees/dominator_tree.h"
#include "analysis/trees/sibling_order.h"

namespace quoralt {

class PathTrees {
 public:
  explicit PathTrees(int sectorCount);

  // REQUIRES: `order` was built for `tree`.
  void Build(const DominatorTree& tree, const SiblingOrder& order);

  // Immediate dominators among siblings in the low and the high graph; 0
  // when it is the parent, or when the graph does not reach the child.
  int LowIdom(int y) const { return low_[y]; }
  int HighIdom(int y) const { return high_[y]; }
  bool Unsafe(int y) const { return lowDepth_[y] == 0 || highDepth_[y] == 0; }
  // The children of y in the low and the high tree.
  std::span<const std::uint16_t> LowChildren(int y) const { return lowChildren_[y]; }
  std::span<const std::uint16_t> HighChildren(int y) const { return highChildren_[y]; }
  // The same, list by list.
  const CompactLists& lowTree() const { return lowChildren_; }
  const CompactLists& highTree() const { return highChildren_; }
  // a's unsafe children.
  std::span<const std::uint16_t> UnsafeChildren(int a) const { return unsafe_[a]; }
  // Whether an unsafe child lacks a warp from its parent and also a sibling
  // edge from before it or one from after it in the order.
  bool Unordered(int y) const { return unordered_[y] != 0; }
  // How many sectors could move when y is the child on the chain: the
  // subtrees of what y dominates in either graph (y's own excluded); and
  // per parent, the subtrees of its unsafe children.
  int MovableBelow(int y) const { return static_cast<int>(movableBelow_[y]); }
  int UnsafeBelow(int a) const { return static_cast<int>(unsafeBelow_[a]); }

 private:
  int n_ = 0;
  std::vector<std::uint16_t> low_;  // depth 0: not reached
  std::vector<std::uint16_t> lowDepth_;
  std::vector<std::uint16_t> high_;
  std::vector<std::uint16_t> highDepth_;
  CompactLists lowChildren_;
  CompactLists highChildren_;
  CompactLists unsafe_;
  std::vector<std::uint8_t> unordered_;
  // Subtree sizes summed over what a child dominates in each graph.
  std::vector<std::uint32_t> lowWeight_;
  std::vector<std::uint32_t> highWeight_;
  std::vector<std::uint32_t> movableBelow_;
  std::vector<std::uint32_t> unsafeBelow_;
};

}  // namespace quoralt
