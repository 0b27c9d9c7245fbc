// The search for the inclusion-minimal separators of one sector x at a
// time, by branching. State: a RegionState (the region of sectors that
// reach x without passing a separator member, and the separator chosen so
// far); every separator member has a warp into the region. A sector
// outside both with a warp into the region is undecided; each branch
// decides one, which joins the separator or the region.
//
// RegionSearch coordinates the branching with two structures kept up to
// date from state to state and undone when a branch is left: the depths of
// the sectors from the center (UndoableDepths), which pick the sector to
// decide next and find the sectors no longer reached, and the disjoint ways
// into the region (UndoableFlow), which no separator of the region can be
// smaller than. In the assertion build both are checked from scratch at
// every state the search stands on.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/region_state.h"
#include "analysis/separators/undoable_depths.h"
#include "analysis/separators/undoable_flow.h"

namespace quoralt {

struct Separator {
  int size = 0;
  std::array<SectorNumber, MaxCutVertices> sectors{};  // ascending

  auto Key() const { return std::make_pair(size, sectors); }
  bool operator<(const Separator& o) const { return Key() < o.Key(); }
  bool operator==(const Separator& o) const { return Key() == o.Key(); }
};

class RegionSearch {
 public:
  // REQUIRES: 1 <= center <= g.sectorCount, 1 <= maxSize <= MaxCutVertices.
  RegionSearch(const WarpGraph& g, int center, int maxSize);

  // Appends the inclusion-minimal separators of x of at most maxSize
  // sectors. REQUIRES: x != center.
  void FindFor(int x, std::vector<Separator>& found);
  // For a part of a center's separators (center_split.h), g being the
  // part's graph: from now on each separator found is reported with the
  // part's closed sectors added, and only when each of them warps, in the
  // map `mapGraph`, into the region found (else it is not needed). Both
  // must outlive the search; the sizes together stay within MaxCutVertices.
  void AddClosed(const WarpGraph& mapGraph, const std::vector<int>& closed) {
    mapGraph_ = &mapGraph;
    closed_ = &closed;
  }
  // Search states examined since the last call.
  std::uint64_t TakeExamined() { return std::exchange(examined_, 0); }

 private:
  // Where a state stands in the three undo logs. Going back to it drops
  // what came since (the region may have grown by sectors a choice forced).
  struct Mark {
    RegionState::Mark state;
    UndoableDepths::Mark depths = 0;
    UndoableFlow::Mark flow = 0;
  };
  struct Frame {
    int sector;   // the undecided sector this frame decides
    int next;     // 0: try it in the separator, 1: in the region, 2: done
    int applied;  // which of the two is in effect now (0: neither)
    Mark before;  // the state before the choice
  };
  Mark Here() const { return {state_.Here(), depths_.Here(), flow_.Here()}; }
  void Undo(const Mark& to) {
    state_.Undo(to.state);
    depths_.Undo(to.depths);
    flow_.Undo(to.flow);
  }
  void JoinSeparator(int s);
  void JoinRegion(int s);
  // The next sector to decide, or 0 when the state is a dead end (the
  // center enters the region, or no separator within the size is left) or
  // complete (then its separator is reported when minimal).
  int Examine(std::vector<Separator>& found);
  // Reports the complete state's separator.
  void Report(std::vector<Separator>& found) const;
  // Whether the depths and the flow agree with searches from scratch
  // (asserted, so only the assertion build pays for it).
  bool Consistent() const;

  const WarpGraph& g_;
  const int center_;
  const int maxSize_;
  std::vector<std::uint8_t> warpFromCenter_;
  RegionState state_;
  UndoableDepths depths_;
  UndoableFlow flow_;
  // Examine's count of undecided sectors: counted_[s] holds the epoch's
  // value once s is counted.
  std::vector<std::uint32_t> counted_;
  Epoch countEpoch_;
  std::vector<Frame> stack_;
  std::uint64_t examined_ = 0;
  const WarpGraph* mapGraph_ = nullptr;       // AddClosed's
  const std::vector<int>* closed_ = nullptr;  // likewise; none when null
};

}  // namespace quoralt
