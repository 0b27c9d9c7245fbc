// Dominator trees of the warp graph with some sectors closed, rooted at
// the center, built by Semi-NCA.
//
// Semi-NCA (Georgiadis, Tarjan and Werneck, "Finding Dominators in
// Practice", 2006) in three steps: a depth-first search numbers the reached
// sectors in preorder; semidominators are computed in reverse preorder with
// path compression (no balancing); then each sector's immediate dominator is
// the nearest common ancestor of its semidominator and its DFS parent,
// found by walking up the partial tree. O(n^2) worst case, close to linear
// on maps like ours; steps 2 and 3 are those of semi_nca.h, which the tree
// update shares. A closed sector is reached like any other but has no
// way out: its warps are ignored.
//
// Sector x is dominated by v when every path from the center to x passes
// through v; so closing v (v != x) cuts x off exactly when v dominates x.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "analysis/graph/compact_lists.h"
#include "analysis/graph/warp_graph.h"

namespace quoralt {

// A preorder number of a tree (1 is the center, 0 "not reached"): a type
// of its own, so that a sector number cannot be passed where a number is
// wanted, nor the other way round. Index and AsNumber convert at the
// boundary; the phases' tight loops work on raw indices (ByIndex).
enum class TreeNumber : std::uint16_t {};
inline constexpr TreeNumber kNotReached{};
constexpr int Index(TreeNumber number) { return static_cast<int>(number); }
constexpr TreeNumber AsNumber(int index) { return static_cast<TreeNumber>(index); }

// One tree. Sectors are addressed by their preorder number 1..reachedCount
// (1 is the center); number 0 means "not reached". Storage is sized once
// for the graph and reused by every Build.
class DominatorTree {
 public:
  explicit DominatorTree(int sectorCount);

  // REQUIRES: closed[s] for 1..n tells whether s is closed; the center is
  // not. Replaces the tree with the one of `g` from `center`.
  void Build(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed);

  int reachedCount() const { return reachedCount_; }
  const SectorBits& reached() const { return reached_; }
  TreeNumber NumberOf(int sector) const { return AsNumber(number_[sector]); }
  int SectorAt(TreeNumber number) const { return sector_[Index(number)]; }
  // Immediate dominator of a reached sector; kNotReached for the center.
  TreeNumber IdomOf(TreeNumber number) const { return AsNumber(idom_[Index(number)]); }
  // How many sectors v dominates, v itself included.
  int SubtreeSize(TreeNumber number) const { return size_[Index(number)]; }
  // Numbers of the sectors that dominate some other sector (subtree size
  // 2 or more), the center excluded.
  const std::vector<TreeNumber>& inner() const { return inner_; }
  int largestSubtree() const { return largestSubtree_; }

  // Adds the sectors strictly dominated by `number` to `set`.
  void AddStrictSubtree(TreeNumber number, SectorBits& set);
  // Appends them to `sectors`, in the order of the tree's own preorder.
  void AppendStrictSubtree(TreeNumber number, std::vector<int>& sectors);

  // Position of a number in a preorder of the tree itself (the center at
  // 0): the subtree of v holds the positions TreePosition(v) ..
  // TreePosition(v) + SubtreeSize(v) - 1. REQUIRES: EnsureTreeOrder()
  // since the last Build.
  void EnsureTreeOrder() {
    if (!treeOrderValid_) BuildTreeOrder();
  }
  bool treeOrderReady() const { return treeOrderValid_; }
  int TreePosition(TreeNumber number) const { return ByIndex(*this).TreePosition(Index(number)); }
  bool InSubtree(TreeNumber number, TreeNumber root) const {
    return ByIndex(*this).InSubtree(Index(number), Index(root));
  }

  // The same questions by raw index, for the loops of the phases built on
  // the tree (sibling order, path trees, update), which count through the
  // numbers 1..reachedCount. Here an int is a number, except where
  // NumberOf takes a sector and SectorAt returns one.
  class ByIndex {
   public:
    explicit ByIndex(const DominatorTree& tree) : t_(&tree) {}
    int reachedCount() const { return t_->reachedCount_; }
    int NumberOf(int sector) const { return t_->number_[sector]; }
    int SectorAt(int number) const { return t_->sector_[number]; }
    int IdomOf(int number) const { return t_->idom_[number]; }
    int SubtreeSize(int number) const { return t_->size_[number]; }
    // The depth-first search behind the numbers: a sector's parent in it,
    // its semidominator, and the predecessor through which the
    // semidominator was found (the parent when no other is smaller).
    int DfsParentOf(int number) const { return t_->dfsParent_[number]; }
    int SemiOf(int number) const { return t_->semi_[number]; }
    const std::uint16_t* semis() const { return t_->semi_.data(); }  // SemiOf, by number
    int SemiPredecessorOf(int number) const { return t_->semiVia_[number]; }
    int TreePosition(int number) const {
      assert(t_->treeOrderValid_);
      return t_->treePosition_[number];
    }
    // The number at a position of the tree's own preorder.
    int AtTreePosition(int position) const {
      assert(t_->treeOrderValid_);
      return t_->treeOrder_[position];
    }
    bool InSubtree(int number, int root) const {
      assert(t_->treeOrderValid_);
      return static_cast<unsigned>(t_->treePosition_[number] - t_->treePosition_[root]) <
             static_cast<unsigned>(t_->size_[root]);
    }

   private:
    const DominatorTree* t_;
  };

  // Counts the builds, so that what is derived from a tree can tell
  // whether it is still current.
  std::uint64_t buildCount() const { return buildCount_; }

 private:
  void BuildTreeOrder();
  // Calls visit(sector) for each sector `number` strictly dominates.
  template <typename Visit>
  void ForEachStrictlyDominated(TreeNumber number, Visit visit);

  int reachedCount_ = 0;
  std::uint64_t buildCount_ = 0;
  int largestSubtree_ = 0;  // over every sector but the center
  SectorBits reached_;
  std::vector<std::uint16_t> number_;  // sector -> preorder number, 0: not reached
  std::vector<SectorNumber> sector_;   // number -> sector
  std::vector<std::uint16_t> parent_;  // DFS parent; left compressed by Semi-NCA
  std::vector<std::uint16_t> dfsParent_;
  std::vector<std::uint16_t> semi_;
  std::vector<std::uint16_t> semiVia_;
  std::vector<std::uint16_t> label_;
  std::vector<std::uint16_t> idom_;
  std::vector<std::uint16_t> size_;
  std::vector<TreeNumber> inner_;
  struct Frame {
    std::uint16_t number;    // of the sector being expanded
    std::uint32_t nextWarp;  // into the flat order of g.succ
    std::uint32_t endWarp;
  };
  std::vector<Frame> dfs_;
  std::vector<std::uint16_t> evalStack_;  // the path Semi-NCA compresses
  std::vector<std::uint16_t> orderStack_;
  std::vector<std::uint16_t> closedReached_;  // numbers of the closed sectors reached
  // Preorder of the dominator tree itself, built on the first call of
  // AddStrictSubtree after a Build: the subtree of v is the run of
  // treeOrder_ from treePosition_[v], size_[v] long.
  bool treeOrderValid_ = false;
  std::vector<std::uint16_t> treeOrder_;
  std::vector<std::uint16_t> treePosition_;
  CompactLists children_;
};

}  // namespace quoralt
