// Sector-disjoint ways from the center into the region of a RegionState
// that avoid the separator, kept as a unit-capacity flow from state to
// state: every sector is split into an entry and an exit with room for one
// way between them.
//
// Invariants, between calls (Check tests them all):
// - a way passes sector v when sectorFlow(v) and warp e (a place in the
//   flat order of g.succ) when edgeFlow(e); each is 0 or 1;
// - outside the center and the region, what comes into a sector, what
//   passes it and what leaves it are equal; the region's sectors and the
//   separator's have no flow through them or out of them, nor the center
//   into it; no flow enters the center or a separator member;
// - so the flow parts into ways from the center to the region and cycles
//   (a way found later may turn part of an earlier one into a cycle), each
//   sector on at most one, and the ways number the flow out of the center.
// After a count below its limit, no more ways fit: the count is the most
// there are (Check with `maximal` compares with a count from scratch).
//
// Counting only adds ways to those found already; when a sector joins the
// region or the separator, CutWays mends the flow through it first. Every
// change is logged, and Undo to a mark restores the flow of a state of the
// branch the owner came through.
//
// A way is searched from the region back first, and a sector it comes to
// that no way passes is tried for a free way from the center: down the
// sectors' depths (UndoableDepths), through sectors no way passes. The
// ways themselves pass few sectors, so that walk mostly gets through, and
// a search stays near the region instead of spreading from the center.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/graph/epoch.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/region_state.h"
#include "analysis/separators/undoable_depths.h"

namespace quoralt {

class UndoableFlow {
 public:
  // No flow at all. `depths` are those of `state`, kept up to date by the
  // owner. `epochLimit` as for Epoch (tests make it small).
  UndoableFlow(const WarpGraph& g, int center, const RegionState& state,
               const UndoableDepths& depths, std::uint32_t epochLimit = Epoch::kNoLimit);

  std::uint8_t sectorFlow(int v) const { return sectorFlow_[v]; }
  std::uint8_t edgeFlow(std::uint32_t e) const { return edgeFlow_[e]; }

  // The ways, counted up to `limit`: those kept, then more found one at a
  // time while they fit. REQUIRES: the center has no warp into the region
  // (no separator leaves out that way, and the count would have no end).
  int DisjointWays(int limit);

  // The flow through p after p joined the region (`separator` false) or
  // the separator. A cycle through p is dropped; so is a way through p that
  // joined the separator, while one through p that joined the region now
  // ends at p.
  void CutWays(int p, bool separator);

  using Mark = std::size_t;
  Mark Here() const { return log_.size(); }
  // Restores the flow as it was at `to`, a mark of this branch.
  void Undo(Mark to) {
    while (log_.size() > to) {
      const Change& change = log_.back();
      (change.edge ? edgeFlow_ : sectorFlow_)[change.index] = change.before;
      log_.pop_back();
    }
  }

  // Empty when the invariants hold; else the first one found broken. With
  // `maximal`, also that no way could be added, by a count from scratch.
  std::string Check(bool maximal = false) const;

 private:
  enum class Side { kFromCenter, kToRegion };
  // One augmenting path, searched from both ends (see the .cc). Its steps
  // are inlined into its loop, the family search's hottest.
  bool AddWay();
  void StartSearch();
  template <Side side>
  [[gnu::always_inline]] inline bool Meet(int from, int to, std::uint32_t edge);
  [[gnu::always_inline]] inline bool ExpandFromCenter(int state);
  [[gnu::always_inline]] inline bool ExpandToRegion(int state);
  bool MeetByFreeWay(int u);
  void PushPath();
  void Push(int from, int to, std::uint32_t edge);

  void SetSectorFlow(int v, std::uint8_t flow) {
    log_.push_back({static_cast<std::uint32_t>(v), false, sectorFlow_[v]});
    sectorFlow_[v] = flow;
  }
  void SetEdgeFlow(std::uint32_t e, std::uint8_t flow) {
    log_.push_back({e, true, edgeFlow_[e]});
    edgeFlow_[e] = flow;
  }

  const WarpGraph& g_;
  const int center_;
  const RegionState& state_;
  const UndoableDepths& depths_;
  std::vector<std::uint8_t> sectorFlow_;
  std::vector<std::uint8_t> edgeFlow_;
  struct Change {
    std::uint32_t index;
    bool edge;
    std::uint8_t before;
  };
  std::vector<Change> log_;
  std::vector<std::uint32_t> predEdge_;  // for pred entry i, the index of the same warp in succ
  // AddWay's search states: 2v (entry of v) and 2v + 1 (exit of v); reachedBy_
  // holds epoch_.first() for a state reached from the center and
  // epoch_.second() for one that reaches the region.
  std::vector<std::uint32_t> reachedBy_;
  EpochPair epoch_;
  std::vector<int> parent_;
  std::vector<std::uint32_t> parentEdge_;
  // MeetByFreeWay's walk: per sector, epoch_.first() once a walk through it
  // did not get through in this search; the walk's sectors from u down, and
  // the place in g.succ of the warp into each from the next.
  std::vector<std::uint32_t> noFreeWay_;
  std::vector<std::pair<int, std::uint32_t>> freeWay_;
  std::vector<int> forward_;
  std::vector<int> backward_;
  // The step where the two searches meet, from a state reached from the
  // center to one that reaches the region.
  int meetFrom_ = -1;
  int meetTo_ = -1;
  std::uint32_t meetEdge_ = 0;
};

}  // namespace quoralt
