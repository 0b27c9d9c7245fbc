// Whether a region's seal can be trusted on a partial map: which unknown
// warps could open it, and so whether it is provisional.
//
// A way into a region that the map does not show needs a warp that nobody
// has seen, and only an unexplored sector (one whose own warps the map does
// not know) can have one. The center must reach that sector with the set
// closed, or its warps lead nowhere the center goes. So a region can be
// opened by an unknown warp only when such a sector exists, and then
//  - through a protected sector that a warp of it may join (an unexplored
//    sector inside can be joined by warps neither end shows);
//  - back from an unexplored sector outside that a protected sector has a
//    warp to: warps are mostly two-way, and the way back is exactly what the
//    map cannot show (`unexploredAround`);
//  - through a sector the center does not reach on the map that has a warp
//    into the region, since an unknown warp may reach it (`unreachedIn`).
// A member is closed: its own warps, known or not, are never passed, so an
// unexplored member opens nothing and no member is listed. A one-way warp
// from some other unexplored sector straight into the region cannot be told
// from any map; the game's course plotter, with the doors avoided, is the
// final test.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/graph/sector_bits.h"
#include "analysis/graph/warp_graph.h"
#include "database/sector_database.h"

namespace quoralt {

struct SealRisks {
  // The protected sectors whose own warps the map does not know, ascending.
  std::vector<int> unexplored;
  // The unexplored sectors outside the region and not members, reached from
  // the center with the set closed, that a protected sector has a warp to,
  // ascending.
  std::vector<int> unexploredAround;
  // The sectors the center does not reach on the map, not members, that
  // have a warp into the region, ascending; empty when the center reaches
  // no unexplored sector (on a fully explored map, say).
  std::vector<int> unreachedIn;
  // Some unexplored sector is reached with the set closed, and one of the
  // three lists is not empty. When no unexplored sector is reached with the
  // set closed, no unknown warp can lead in, and the region is sure even
  // with unexplored sectors inside.
  bool provisional = false;
};

// Holds what every judgement shares; const after construction, so several
// threads may use one at once. `graph` must outlive it. A judgement costs
// time in the warps of the region, not in the size of the universe.
class SealCheck {
 public:
  SealCheck(const SectorDatabase& db, const WarpGraph& graph, int center);
  SealCheck(const SealCheck&) = delete;
  SealCheck& operator=(const SealCheck&) = delete;

  // REQUIRES: `members` and `protectedSectors` ascending, as a search
  // reports them for this universe and center.
  SealRisks Judge(std::span<const int> members, std::span<const int> protectedSectors) const;
  // Judge(...).provisional, without the lists.
  bool Provisional(std::span<const int> members, std::span<const int> protectedSectors) const;
  bool Provisional(std::span<const int> members, const SectorBits& protectedSectors) const;

  // No judgement can be provisional: the center reaches no unexplored sector.
  bool AlwaysSure() const { return reachedUnexplored_ == 0; }
  bool Reached(int sector) const { return (state_[sector] & kReached) != 0; }
  bool Explored(int sector) const { return (state_[sector] & kExplored) != 0; }

 private:
  static constexpr std::uint8_t kReached = 1;   // the center reaches it with nothing closed
  static constexpr std::uint8_t kExplored = 2;  // its own warps are known
  // It has a warp to a reached unexplored sector, or a warp in from a sector
  // the center does not reach: inside a region it may make the region
  // provisional, as the members and the region decide.
  static constexpr std::uint8_t kWatched = 4;

  // Calls visit(around, t) for each way a watched protected sector may open
  // the region: around, an unexplored sector t outside it that it has a warp
  // to; else a sector t the center does not reach with a warp to it.
  // `inside(t)` tells whether t is protected. Stops, and returns true, at
  // the first call that returns true.
  template <typename Inside, typename Visit>
  bool ForEachOpening(int sector, std::span<const int> members, Inside inside, Visit visit) const;
  // How many unexplored sectors the center still passes through with the
  // set closed, given how many of them the region holds.
  template <typename Inside>
  int StillReached(std::span<const int> members, int unexploredInside, Inside inside) const;

  const WarpGraph& graph_;
  std::vector<std::uint8_t> state_;  // per sector 0..n: the k* bits above
  SectorBits unexplored_;            // the unexplored sectors
  SectorBits watched_;               // the kWatched sectors
  int reachedUnexplored_ = 0;
};

}  // namespace quoralt
