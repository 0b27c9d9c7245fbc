// The dominator tree after closing one more sector, derived from the tree
// before it without building again.
//
// Words used in this file and the two phases before it (sibling_order.h,
// path_trees.h), each in one meaning (the words of the whole program are
// in the glossary of docs/design.md):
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

  // What Close did.
  enum class Closed {
    kUpdated,        // the questions below answer for the new tree
    kNothingPasses,  // no higher-numbered sector than the member can come
                     // to dominate more than the threshold
    kBuildCheaper,   // so many candidates move that a build costs less
  };
  // REQUIRES: Prepare since the tree was built; `member` is reached, is
  // not the center, is not closed and has warps.
  // Makes the questions below answer for the tree with `member` closed,
  // and returns kUpdated. Or leaves them unanswered: with kNothingPasses
  // when a bound shows that nothing can pass `threshold` (0 or less: every
  // sector passes, and no bound is tried), and with kBuildCheaper, when
  // `mayDecline` and the candidates that move are too many (see
  // kSectorsPerMoved): settling each moved one costs many times what a
  // build spends on a sector.
  Closed Close(int member, int threshold = 0, bool mayDecline = false);
  // Above kFewMoved moved candidates, an update of a tree of n sectors is
  // declined when more than n / kSectorsPerMoved of them move.
  static constexpr int kSectorsPerMoved = 16;
  static constexpr int kFewMoved = 32;

  // The new tree, in the numbers of the prepared one.
  int reachedCount() const { return changes_.reachedCount; }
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

  // A fresh mark for settle_.markStamp and settle_.dependMark.
  std::uint32_t NextMark() {
    settle_.mark.Advance([&] {
      std::fill(settle_.markStamp.begin(), settle_.markStamp.end(), 0);
      std::fill(settle_.dependMark.begin(), settle_.dependMark.end(), 0);
    });
    return settle_.mark.value();
  }
  // Whether y is a candidate of this Close.
  bool IsCandidate(int y) const {
    return (candidates_.state[y] & kCandidate) != 0 &&
           candidates_.state[y] >> 3 == changes_.stamp.value();
  }
  // Flags the candidate y affected and lists it in candidates_.affected, once.
  void MarkAffected(int y) {
    if (candidates_.state[y] == (changes_.stamp.value() << 3) + kCandidate) {
      candidates_.state[y] = (changes_.stamp.value() << 3) + kCandidate + kAffected;
      candidates_.affected.push_back(static_cast<std::uint16_t>(y));
    }
  }
  bool Removed(int number) const { return number != changes_.removedRoot && InClosed(number); }
  // Whether a number is the closed sector or lies in its subtree.
  bool InClosed(int number) const {
    return static_cast<unsigned>(DominatorTree::ByIndex(*tree_).TreePosition(number) -
                                 changes_.removedPosition) <
           static_cast<unsigned>(changes_.removedSize);
  }
  int Idom(int number) const { return changes_.newIdom[number]; }
  int Size(int number) const {
    return changes_.sizeStamp[number] == changes_.stamp.value()
               ? changes_.newSize[number]
               : DominatorTree::ByIndex(*tree_).SubtreeSize(number);
  }
  void SetIdom(int number, int idom) {
    if (changes_.idomStamp[number] != changes_.stamp.value()) {
      changes_.idomStamp[number] = changes_.stamp.value();
      changes_.changedIdoms.push_back(static_cast<std::uint16_t>(number));
    }
    changes_.newIdom[number] = static_cast<std::uint16_t>(idom);
  }
  void AddSize(int number, int delta) {
    if (changes_.sizeStamp[number] != changes_.stamp.value()) {
      changes_.sizeStamp[number] = changes_.stamp.value();
      changes_.newSize[number] =
          static_cast<std::uint16_t>(DominatorTree::ByIndex(*tree_).SubtreeSize(number));
    }
    changes_.newSize[number] = static_cast<std::uint16_t>(changes_.newSize[number] + delta);
  }

  // The tree this update is for. Every array below is indexed by a number
  // of the prepared tree (1 the center, 0 "not reached"), the Semi-NCA
  // arrays of SiblingSearch by a number of that search, and each has one
  // meaning.
  const WarpGraph* g_ = nullptr;
  DominatorTree* tree_ = nullptr;
  std::uint64_t preparedBuild_ = 0;
  int n_ = 0;  // numbers in the prepared tree

  // What Prepare derives from the tree, read by every Close until the next
  // Prepare.
  struct Prepared {
    Prepared(int sectorCount, std::uint32_t epochLimit);
    SiblingOrder order;
    PathTrees paths;
    // Per sector s: the largest subtree of the sectors numbered higher than s.
    std::vector<std::uint16_t> largestHigher;
    // The numbers with subtrees of 2 or more, largest first; listed when
    // CollectLarger first needs them.
    std::vector<std::uint16_t> bySize;
    bool bySizeReady = false;
  };

  // The new tree after the last Close, as what it changed in the prepared
  // one: an entry counts where its stamp equals `stamp`. The sibling search
  // keeps `stamp` shifted left by three in Candidates::state, so it stays
  // below kStampLimit.
  static constexpr std::uint32_t kStampLimit = 1U << 29;
  struct Changes {
    Changes(std::size_t size, std::uint32_t epochLimit);
    Epoch stamp;
    int removedRoot = 0;  // the sector closed last, and its subtree's place
    int removedPosition = 0;
    int removedSize = 0;
    int reachedCount = 0;
    std::vector<std::uint32_t> idomStamp;
    std::vector<std::uint16_t> newIdom;  // the tree's, but where the last Close changed them
    std::vector<std::uint16_t> changedIdoms;
    std::vector<std::uint32_t> sizeStamp;
    std::vector<std::uint16_t> newSize;
    std::vector<std::uint16_t> moved;    // the candidates whose dominator changed
    std::vector<std::uint16_t> touched;  // sectors whose subtree grew
  };

  // The candidates of the last Close and what the sibling search finds of
  // them.
  static constexpr std::uint32_t kCandidate = 1;
  static constexpr std::uint32_t kAffected = 2;
  static constexpr std::uint32_t kSearched = 4;
  struct Candidates {
    explicit Candidates(std::size_t size);
    std::vector<std::uint16_t> list;  // those that may move; after SettleSiblings, those that do
    std::vector<std::uint16_t> chainChild;  // per candidate: the child of its parent on u's chain
    // Per sector, Changes::stamp shifted left by three and flags: a
    // candidate (kCandidate), one reached from an unordered candidate
    // (kAffected), and one the sibling search has numbered (kSearched).
    std::vector<std::uint32_t> state;
    // Per candidate: whether the child on u's chain still enters it.
    std::vector<std::uint8_t> liveFromChain;
    std::vector<std::uint16_t> affected;  // those flagged kAffected, in the order found
    // Per sector: Changes::stamp when it is a candidate that moves, for Meet.
    std::vector<std::uint32_t> moving;
    std::vector<std::uint16_t> stack;  // AddCandidates' walk of the path trees
  };

  // Semi-NCA on the sibling graph of the affected candidates: by preorder
  // number in the search (the root is 1), the sector and Semi-NCA's arrays.
  struct SiblingSearch {
    explicit SiblingSearch(std::size_t size);
    std::vector<std::uint16_t> preorder;  // per sector: its number in the search
    std::vector<std::uint16_t> vertex;
    std::vector<std::uint16_t> ancestor;
    std::vector<std::uint16_t> semi;
    std::vector<std::uint16_t> label;
    std::vector<std::uint16_t> idom;
    std::vector<std::uint16_t> stack;
    std::vector<const std::uint16_t*> next;  // per depth: the next edge to follow
  };

  // Where a candidate stands on Settle's work list.
  enum class Queue : std::uint8_t {
    kIdle,     // not on it
    kQueued,   // on it, to be evaluated again
    kSettled,  // back at its old dominator, for good: never queued again
  };
  // Settle's work list and Meet's marks, for the candidates that move.
  struct Evaluation {
    Evaluation(std::size_t size, std::uint32_t epochLimit);
    std::vector<std::uint16_t> work;
    std::vector<Queue> queue;  // per candidate
    // Per candidate: a list, in dependencyOf and dependencyNext, of those
    // whose evaluation passed it (entry 0 ends a list).
    std::vector<std::uint32_t> dependents;
    std::vector<std::uint16_t> dependencyOf;
    std::vector<std::uint32_t> dependencyNext;
    std::uint32_t dependencies = 0;  // the entries in use
    // Marks of one evaluation, where they equal mark: a candidate noted
    // as passed (dependMark), and a sector on the chain of the first
    // counted predecessor (markStamp), at chainIndex on `chain`.
    Epoch mark;
    std::vector<std::uint32_t> dependMark;
    std::vector<std::uint32_t> markStamp;
    std::vector<std::uint16_t> chainIndex;
    std::vector<std::uint16_t> chain;
  };

  // Where a sector hangs while PatchSizes moves the subtrees; a moved one
  // stays kFromNew until the next Close, so that ListPlacesThatDiffer can
  // tell the moved ones.
  enum class Hangs : std::uint8_t {
    kStays,    // keeps its dominator
    kFromOld,  // moves, and still hangs from its old dominator
    kFromNew,  // has moved to its new dominator
  };
  struct Patch {
    explicit Patch(std::size_t size);
    std::vector<std::uint16_t> depth;  // per moved sector: its depth in the new tree
    std::vector<Hangs> hangs;
  };

  // For AppendStrictSubtree, listed on its first call after a Close: the
  // places of the prepared tree's preorder where a run of the new tree
  // ends (a moved candidate, u, or a sector that moved ones now hang
  // from), in order, and each moved candidate under its new dominator.
  // For CollectLarger: the sectors listed already.
  enum class Place : std::uint8_t { kMoved, kClosed, kHangsMoved };
  struct PlaceThatDiffers {
    int position;
    int number;
    Place place;
  };
  struct Listing {
    Listing(std::size_t size, std::uint32_t epochLimit);
    std::vector<std::uint32_t> listed;
    Epoch stamp;
    bool placesListed = false;
    std::vector<PlaceThatDiffers> places;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> hanging;  // (new idom, moved), sorted
    std::vector<std::uint16_t> roots;  // the subtrees AppendStrictSubtree has yet to walk
  };

  Prepared prepared_;
  Changes changes_;
  Candidates candidates_;
  SiblingSearch search_;
  Evaluation settle_;
  Patch patch_;
  Listing listing_;
};

}  // namespace quoralt
