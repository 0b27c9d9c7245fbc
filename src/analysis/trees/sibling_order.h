// The first phase of preparing a dominator tree for updates: the sibling
// graphs of the tree and an order of each parent's children.
//
// In the sibling graph of a sector a, the nodes are a and a's children in
// the tree, with an edge s -> y when a warp enters y from s's subtree (or
// from a itself, which is kept apart as "a warp from the parent"). Every
// child has a as its only dominator there.
//
// The order (a low-high order, after Georgiadis and Tarjan, "Dominator Tree
// Certification and Divergent Spanning Trees") lists each parent's children
// so that a child without a warp from its parent has a sibling edge from
// before it and one from after it. That gives it two paths from the parent
// that share nothing else: one through siblings ever earlier, one through
// siblings ever later. The construction may leave a few children without
// one of the two edges; the next phase (PathTrees) finds them.
//
// Everything is in the preorder numbers of the tree it was built for.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/graph/compact_lists.h"
#include "analysis/graph/epoch.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/trees/dominator_tree.h"

namespace quoralt {

class SiblingOrder {
 public:
  explicit SiblingOrder(int sectorCount, std::uint32_t epochLimit = Epoch::kNoLimit);

  // REQUIRES: `tree` was built on `g` with `closed`, and its tree order is
  // ready (DominatorTree::EnsureTreeOrder).
  void Build(const WarpGraph& g, const DominatorTree& tree,
             const std::vector<std::uint8_t>& closed);

  // Whether the last Build was for this very build of `tree`.
  bool BuiltFor(const DominatorTree& tree) const {
    return tree_ == &tree && builtFor_ == tree.buildCount();
  }

  // Whether a warp comes into y from its immediate dominator.
  bool FromParent(int y) const { return fromParent_[y] != 0; }
  // y's reached, open predecessors outside y's subtree (a multiset).
  std::span<const std::uint16_t> Predecessors(int y) const { return pred_[y]; }
  // The siblings with an edge into y, each once, and the children with an
  // edge from s.
  std::span<const std::uint16_t> EdgesInto(int y) const { return in_[y]; }
  std::span<const std::uint16_t> EdgesFrom(int s) const { return out_[s]; }
  // y's place among its siblings, from 0.
  int Position(int y) const { return position_[y]; }
  // a's children in the order.
  std::span<const std::uint16_t> Children(int a) const { return group_[a]; }

 private:
  // The links that list the children of every node in both coloured trees,
  // in one pool; link 0 ends a list.
  struct ChildLinks {
    std::vector<std::uint16_t> child;
    std::vector<std::uint16_t> next;
    std::uint32_t used = 1;
    // Empties the pool, with room for `capacity` links.
    void Reset(std::size_t capacity) {
      if (child.size() < capacity) {
        child.resize(capacity);
        next.resize(capacity);
      }
      used = 1;
    }
  };
  // One of the two coloured spanning trees, over siblings. Per child: its
  // parent there (`from`; the parent sector itself for none). Per node: how
  // many active children it has there, and the first link of its list of
  // children, which may also hold children that left it.
  struct ColouredTree {
    std::vector<std::uint16_t> from;
    std::vector<std::uint16_t> count;
    std::vector<std::uint16_t> head;
    void Resize(std::size_t size) {
      from.resize(size);
      count.resize(size);
      head.resize(size);
    }
    void AddChild(ChildLinks& links, int parent, int child) {
      ++count[parent];
      links.child[links.used] = static_cast<std::uint16_t>(child);
      links.next[links.used] = head[parent];
      head[parent] = static_cast<std::uint16_t>(links.used++);
    }
  };

  void DeriveEdges(const WarpGraph& g, const std::vector<std::uint8_t>& closed);
  // The steps of Order, in turn.
  void Order();
  void FindRelativeDominators();
  void ColourInEdges();
  void LinkColouredTrees();
  int TakeChildrenOut();
  bool TakeOutReady(int v, int& anchor, int& witness);
  void PutChildrenBack(int removals);
  void ListGroups();
  int SiblingHolding(int a, int number) const;

  const DominatorTree* tree_ = nullptr;
  std::uint64_t builtFor_ = 0;  // the tree's build count
  int n_ = 0;                   // numbers in the tree

  // What the phase hands on, per number.
  std::vector<std::uint8_t> fromParent_;
  CompactLists pred_;
  CompactLists in_;
  CompactLists out_;
  std::vector<std::uint16_t> position_;
  CompactLists group_;

  // Scratch of DeriveEdges: siblings already listed for the current child.
  Epoch listedEpoch_;
  std::vector<std::uint32_t> listed_;
  // Scratch of Order. Relative dominators by a second Lengauer-Tarjan pass:
  std::vector<std::uint16_t> ltAncestor_;
  std::vector<std::uint16_t> ltLabel_;
  std::vector<std::uint16_t> bucketHead_;
  std::vector<std::uint16_t> bucketNext_;
  std::vector<std::uint16_t> relative_;
  std::vector<std::uint16_t> stack_;  // the path SemiNcaEval compresses
  // Each child's colour: a red child's edge from its search parent is in
  // the blue tree and the one from its semidominator's predecessor in the
  // red tree, a blue child's the other way round. The two trees:
  std::vector<std::uint8_t> isRed_;
  ColouredTree blueTree_;
  ColouredTree redTree_;
  ChildLinks links_;
  // Taking children out and putting them back:
  std::vector<std::uint8_t> active_;
  std::vector<std::uint16_t> ready_;
  std::vector<std::uint16_t> removedOrder_;
  std::vector<std::uint16_t> anchor_;
  std::vector<std::uint16_t> witness_;
  std::vector<std::uint16_t> blockSize_;
  std::vector<std::uint16_t> freeLow_;
};

}  // namespace quoralt
