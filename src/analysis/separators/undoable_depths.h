// The depth of every sector in a RegionState: the fewest warps from the
// center to it without entering the region and without leaving a separator
// member (members may be entered), Unreached when there is no such way.
//
// Invariant, between calls: depth(s) equals a breadth-first search from
// the center under the present region and separator (Check compares with
// one), except after a sector the center warps into has joined the region
// without Disconnect, which the owner must undo before going on.
//
// A sector joining the region or the separator only takes ways away, so
// Disconnect brings up to date just the sectors whose shortest ways passed
// it; every change is logged, and Undo to a mark restores the depths of a
// state of the branch the owner came through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "analysis/graph/epoch.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/region_state.h"

namespace quoralt {

class UndoableDepths {
 public:
  static constexpr int Unreached = std::numeric_limits<int>::max();

  // The depths of `state` as it is now (searched once). `changeLimit`: how
  // many depths one Disconnect changes before it searches all of them again
  // from the center instead (0: an eighth of the sectors). `epochLimit` as
  // for Epoch (tests make it small).
  UndoableDepths(const WarpGraph& g, int center, const RegionState& state,
                 std::size_t changeLimit = 0, std::uint32_t epochLimit = Epoch::kNoLimit);

  int depth(int s) const { return depth_[s]; }

  // Brings the depths up to date after the sector p, reached, stopped being
  // left (it joined the separator), or stopped being reached (`unreached`:
  // it joined the region).
  void Disconnect(int p, bool unreached);

  using Mark = std::size_t;
  Mark Here() const { return log_.size(); }
  // Restores the depths as they were at `to`, a mark of this branch.
  void Undo(Mark to) {
    while (log_.size() > to) {
      depth_[log_.back().first] = log_.back().second;
      log_.pop_back();
    }
  }

  // Empty when every depth equals a plain breadth-first search's under the
  // present state; else the first sector that differs. Costs one search.
  std::string Check() const;

 private:
  // Sets `depth` to the depths of the present state, from scratch.
  void Search(std::vector<int>& depth);
  // The depths searched again from the center, each change logged: for a
  // choice that changes more than changeLimit_ depths, the cheaper way.
  void Redo();
  void Set(int s, int depth) {
    log_.emplace_back(s, depth_[s]);
    depth_[s] = depth;
  }

  const WarpGraph& g_;
  const int center_;
  const RegionState& state_;
  // The depth of every sector, and the log of (sector, earlier depth) to
  // undo changes with.
  std::vector<int> depth_;
  std::vector<std::pair<int, int>> log_;
  std::size_t changeLimit_;
  std::vector<int> fresh_;  // Redo's depths
  std::vector<SectorNumber> queue_;
  // Disconnect's marks: epoch_.first() for a sector whose depth may change,
  // epoch_.second() for one whose depth does change.
  std::vector<std::uint32_t> mark_;
  EpochPair epoch_;
  std::vector<int> level_;
  std::vector<int> nextLevel_;
  std::vector<int> changed_;
  std::vector<std::pair<int, int>> heap_;  // (depth, sector), the least on top
};

}  // namespace quoralt
