// The dominator tree after closing one more sector, derived from the tree
// before it without building again.
//
// Words used in this file and the two phases before it (sibling_order.h,
// path_trees.h), each in one meaning:
// - u: the sector closed next; it is reached and open, and not the center.
// - u's chain: u and the sectors that dominate it, up to the center.
// - child on the chain: for a sector a on the chain above u, the child of a
//   that lies on the chain (u itself, or one of u's dominators).
// - above, below: places in the tree (a dominator lies above what it
//   dominates); higher-numbered: a larger sector number, the order of the
//   lexicographic search.
// - candidate: a child of a sector on the chain that may get a new
//   immediate dominator when u is closed; every other sector keeps its own.
// - moves: a candidate moves when its immediate dominator does change; it
//   takes its whole subtree with it.
// - unordered: a child without a warp from its parent and without a sibling
//   edge from before it or one from after it in the sibling order.
// - number: a sector's preorder number in the prepared tree (1 is the
//   center, 0 "not reached"). At the interfaces a number is a TreeNumber
//   and a sector an int, so the one cannot be passed for the other: only
//   NumberOf turns a sector into a number and SectorAt a number into a
//   sector. Inside the phases, whose loops run over raw indices, an int is
//   a number (DominatorTree::ByIndex) and a sector is named as one.
//
// The work runs in phases, each a type that owns its scratch arrays:
// Prepare, once per tree, builds the sibling order (SiblingOrder) and the
// path trees with their weights (PathTrees); Close, once per sector
// closed, bounds what can move, collects the candidates, settles between
// siblings which of them move, gets their new dominators (Settle, Meet)
// and patches the subtree sizes; CollectLarger then lists what the caller
// asks about, and AppendStrictSubtree what a sector dominates.
//
// Let D be the tree of the graph with the prefix's sectors closed, and u a
// reached sector that is closed next. Then:
// - u's strict subtree is cut off, and the sectors on u's own chain keep
//   their dominators.
// - Inside the subtree of a sector that is not on u's chain nothing
//   changes: every path from its root to what it dominates stays inside
//   the subtree, so none of them leaves u.
// - So only a child x of a sector a on u's chain (a strictly above u) can
//   get a new immediate dominator, and it moves with its whole subtree.
//
// Which children of a can move is decided in the sibling graph of a: its
// nodes are a and a's children, with an edge s -> y when a warp enters y
// from s's subtree (or from a itself). Every child has a as its only
// dominator there. An order of the children in which every y has a warp
// from a, or edges from one sibling before it and one after it, gives y
// two paths from a: one through siblings ever earlier in the order, one
// through siblings ever later. They share nothing but a and y. If neither
// has to pass through the child on u's chain, both survive closing u, and
// every dominator of y after the change would have to lie on both: y keeps
// a. The edges that go up the order form an acyclic graph, and those that
// go down another; the children to look at (the candidates) are those that
// u's side dominates in either, plus the few that one of them does not
// reach.
//
// The sibling graph stands for the sectors exactly: a subtree is entered
// only at its root, and everything in it is reached from there inside it.
// So a candidate moves if and only if, once the child on u's chain has
// lost the warps of what is cut off, some sibling dominates it in that
// graph. Semi-NCA on the sibling graph settles this, over the candidates
// that can be affected at all; the siblings that are no candidates keep
// a, and may as well hang from it directly.
//
// Only the candidates that move get their immediate dominators again,
// from the usual equation (a sector's dominators are itself and those
// common to all its open, reached predecessors), iterated from "unknown"
// with every other sector's dominators held fixed; that lands on the true
// tree. Subtree sizes are then patched along the chains that change.
// When a bound shows that no subtree can grow past what the caller asks
// about, the work stops there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/graph/epoch.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/trees/dominator_tree.h"
#include "analysis/trees/path_trees.h"
#include "analysis/trees/sibling_order.h"

namespace quoralt {

class TreeUpdate {
 public:
  // `epochLimit` bounds the counters behind the marks of the scratch
  // arrays; tests make it small so that they wrap often.
  explicit TreeUpdate(int sectorCount, std::uint32_t epochLimit = Epoch::kNoLimit);

  // Derives what Close needs from `tree`, which was built on `g` with
  // `closed`; costs more than a build, which the many calls of Close that
  // follow, each far cheaper than a build, pay back. `g` and `tree` must
  // outlive the use of this object.
  void Prepare(const WarpGraph& g, DominatorTree& tree, const std::vector<std::uint8_t>& closed);
  // Whether the last Prepare was for this very build of `tree`.
  bool PreparedFor(const DominatorTree& tree) const {
    return tree_ == &tree && preparedBuild_ == tree.buildCount();
  }

  // REQUIRES: Prepare since the tree was built; `member` is reached, is
  // not the center, is not closed and has warps.
  // Makes the questions below answer for the tree with `member` closed,
  // and returns true; or returns false, with the questions left
  // unanswered, when no higher-numbered sector than `member` can come to
  // dominate more than `threshold` sectors. A threshold of 0 or less
  // always updates.
  bool Close(int member, int threshold = 0);

  // The new tree, in the numbers of the prepared one.
  int reachedCount() const { return reachedCount_; }
  // kNotReached when the sector is not reached.
  TreeNumber NumberOf(int sector) const {
    const int number = Index(tree_->NumberOf(sector));
    return number != 0 && !Removed(number) ? AsNumber(number) : kNotReached;
  }
  int SectorAt(TreeNumber number) const { return tree_->SectorAt(number); }
  TreeNumber IdomOf(TreeNumber number) const { return AsNumber(Idom(Index(number))); }
  int SubtreeSize(TreeNumber number) const { return Size(Index(number)); }
  // Appends the numbers of the sectors, the center excepted, that
  // dominate more than `threshold` sectors (themselves included).
  void CollectLarger(int threshold, std::vector<TreeNumber>& numbers);
  // Appends to `sectors` those that `number` strictly dominates in the
  // new tree, in no particular order. The new tree is the prepared one
  // with u's strict subtree gone and each moved candidate's subtree hung,
  // unchanged, from its new dominator; so the sectors are runs of the
  // prepared tree's own preorder, and the work is about their count.
  void AppendStrictSubtree(TreeNumber number, std::vector<int>& sectors);

 private:
  static constexpr std::uint16_t kUnknown = 0xFFFF;

  void AddCandidates(int ua, int a);
  void SortCandidates();
  // SettleSiblings and its steps, in turn.
  void SettleSiblings();
  void FindAffected();
  bool StillEnteredFrom(int ua, int y) const;
  bool HasEdgesFromBothSides(int ua, int y) const;
  int NumberAffected();
  void KeepThoseThatMove(int numbered);
  void Settle();
  void Depend(int x, int y);
  int Meet(int x);
  void PatchSizes();
  void ListPlacesThatDiffer();

  // A fresh mark for markStamp_ and dependMark_.
  std::uint32_t NextMark() {
    mark_.Advance([&] {
      std::fill(markStamp_.begin(), markStamp_.end(), 0);
      std::fill(dependMark_.begin(), dependMark_.end(), 0);
    });
    return mark_.value();
  }
  // Whether y is a candidate of this Close.
  bool IsCandidate(int y) const {
    return (state_[y] & kCandidate) != 0 && state_[y] >> 3 == stamp_.value();
  }
  // Flags the candidate y affected and lists it in reach_, once.
  void MarkAffected(int y) {
    if (state_[y] == (stamp_.value() << 3) + kCandidate) {
      state_[y] = (stamp_.value() << 3) + kCandidate + kAffected;
      reach_.push_back(static_cast<std::uint16_t>(y));
    }
  }
  bool Removed(int number) const { return number != removedRoot_ && InClosed(number); }
  // Whether a number is the closed sector or lies in its subtree.
  bool InClosed(int number) const {
    return static_cast<unsigned>(DominatorTree::ByIndex(*tree_).TreePosition(number) -
                                 removedPosition_) < static_cast<unsigned>(removedSize_);
  }
  int Idom(int number) const { return newIdom_[number]; }
  int Size(int number) const {
    return sizeStamp_[number] == stamp_.value()
               ? newSize_[number]
               : DominatorTree::ByIndex(*tree_).SubtreeSize(number);
  }
  void SetIdom(int number, int idom) {
    if (idomStamp_[number] != stamp_.value()) {
      idomStamp_[number] = stamp_.value();
      changedIdoms_.push_back(static_cast<std::uint16_t>(number));
    }
    newIdom_[number] = static_cast<std::uint16_t>(idom);
  }
  void AddSize(int number, int delta) {
    if (sizeStamp_[number] != stamp_.value()) {
      sizeStamp_[number] = stamp_.value();
      newSize_[number] =
          static_cast<std::uint16_t>(DominatorTree::ByIndex(*tree_).SubtreeSize(number));
    }
    newSize_[number] = static_cast<std::uint16_t>(newSize_[number] + delta);
  }

  const WarpGraph* g_ = nullptr;
  DominatorTree* tree_ = nullptr;
  std::uint64_t preparedBuild_ = 0;
  int n_ = 0;  // numbers in the prepared tree

  // The phases of Prepare.
  SiblingOrder order_;
  PathTrees paths_;
  std::vector<std::uint16_t>
      largestHigher_;  // per sector s: over the sectors numbered higher than s
  std::vector<std::uint16_t> bySize_;
  bool bySizeReady_ = false;  // numbers with subtrees of 2 or more, largest first

  // State of the last Close, valid where a stamp equals stamp_. The sibling
  // search keeps stamp_ shifted left by three in state_, so it stays below
  // kStampLimit.
  static constexpr std::uint32_t kStampLimit = 1U << 29;
  Epoch stamp_;
  int removedRoot_ = 0;  // the sector closed last, and its subtree's place
  int removedPosition_ = 0;
  int removedSize_ = 0;
  int reachedCount_ = 0;
  std::vector<std::uint32_t> idomStamp_;
  std::vector<std::uint16_t> newIdom_;  // the tree's, but where the last Close changed them
  std::vector<std::uint16_t> changedIdoms_;
  std::vector<std::uint32_t> sizeStamp_;
  std::vector<std::uint16_t> newSize_;
  std::vector<std::uint32_t> seen_;  // a candidate that moves, in the last Close
  std::vector<std::uint32_t> listed_;
  Epoch listStamp_;
  std::vector<std::uint16_t> candidates_;
  std::vector<std::uint16_t> chainChild_;  // per candidate: the child of its parent on u's chain
  std::vector<std::uint16_t> work_;
  std::vector<std::uint8_t> queued_;
  // SettleSiblings: per candidate, whether the child on u's chain still
  // enters it; the candidates reached from an unordered one.
  std::vector<std::uint8_t> liveFromChain_;
  std::vector<std::uint16_t> reach_;
  // Per sector, stamp_ shifted left by three and flags: a candidate, one
  // reached from an unordered candidate, and one the search has numbered.
  static constexpr std::uint32_t kCandidate = 1;
  static constexpr std::uint32_t kAffected = 2;
  static constexpr std::uint32_t kSearched = 4;
  std::vector<std::uint32_t> state_;
  std::vector<std::uint16_t> preorder_;  // per sector, in the search
  // By preorder number in the search (the root is 1): the sector, and
  // Semi-NCA's arrays.
  std::vector<std::uint16_t> searchVertex_;
  std::vector<std::uint16_t> searchAncestor_;
  std::vector<std::uint16_t> searchSemi_;
  std::vector<std::uint16_t> searchLabel_;
  std::vector<std::uint16_t> searchIdom_;
  std::vector<std::uint16_t> searchStack_;
  std::vector<const std::uint16_t*> searchNext_;
  std::vector<std::uint32_t> dependMark_;
  std::vector<std::uint32_t> dependents_;  // per candidate: a list of those that passed it
  std::vector<std::uint16_t> dependencyOf_;
  std::vector<std::uint32_t> dependencyNext_;
  std::uint32_t dependencies_ = 0;
  std::vector<std::uint16_t> moved_;
  std::vector<std::uint16_t> touched_;  // sectors whose subtree grew
  std::vector<std::uint16_t> stack_;
  std::vector<std::uint32_t> markStamp_;
  Epoch mark_;
  std::vector<std::uint16_t> markIndex_;
  std::vector<std::uint16_t> chain_;
  std::vector<std::uint8_t> done_;
  // For AppendStrictSubtree, listed on its first call after a Close: the
  // places of the prepared tree's preorder where a run of the new tree
  // ends (a moved candidate, u, or a sector that moved ones now hang
  // from), in order, and each moved candidate under its new dominator.
  enum class Place : std::uint8_t { kMoved, kClosed, kHangsMoved };
  struct PlaceThatDiffers {
    int position;
    int number;
    Place place;
  };
  bool placesListed_ = false;
  std::vector<PlaceThatDiffers> places_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> hanging_;  // (new idom, moved), sorted
  std::vector<std::uint16_t> roots_;  // the subtrees AppendStrictSubtree has yet to walk
};

}  // namespace quoralt
