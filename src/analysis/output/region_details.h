// What a player wants to know of a reported set beyond its sectors: which
// members are its doors, how far they lie from the center and the Space
// Dock both ways, how deep the region behind them runs, what it holds, its
// ways out and which of its sectors are unexplored.
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "database/sector_database.h"

namespace quoralt {

struct RegionDetails {
  // The members the center still reaches with the set closed that have a
  // warp into a protected sector, ascending. The other members lie inside
  // the region or touch it not at all.
  std::vector<int> doors;
  // One per member, in the members' order: warps from the center to it with
  // nothing closed; -1 when the center does not reach it.
  std::vector<int> distances;
  // The protected sector farthest from the doors, walking from a door
  // through protected sectors only (smallest number on a tie), and that
  // distance in warps; 0 and 0 when nothing is protected.
  int deepest = 0;
  int deepestDistance = 0;
  // How many protected sectors hold a port of each class 0..8.
  std::array<int, 9> portsByClass{};
  bool dockProtected = false;  // the Space Dock is among the protected sectors
  // Warps, with nothing closed, from the center to the nearest door and
  // from the nearest door back to the center (each the nearest for its own
  // way), and the same for the Space Dock; -1 when there is no door, no way,
  // or (for the dock) the map does not know where the Space Dock is.
  int centerToDoor = -1;
  int doorToCenter = -1;
  int dockToDoor = -1;
  int doorToDock = -1;
  // The ways out: each warp from a protected sector to a sector outside the
  // region that is not one of the doors, as (from, to), ascending.
  std::vector<std::pair<int, int>> waysOut;
  // The protected sectors whose own warps the map does not know
  // (SectorExplored), ascending.
  std::vector<int> unexplored;
};

// Holds what every description shares (the warps, the ports, the distances
// from the center); const after construction, so several threads may use
// one at once. A description costs time in the size of the region, not of
// the universe.
class RegionDetailer {
 public:
  RegionDetailer(const SectorDatabase& db, int sectorCount, int center);

  // REQUIRES: `members` and `protectedSectors` ascending, as a search
  // reports them for this universe and center.
  RegionDetails Describe(std::span<const int> members, std::span<const int> protectedSectors) const;

  // The map's warps, as the details read them.
  const WarpGraph& graph() const { return graph_; }
  // Whether the map knows the sector's own warps (SectorExplored).
  bool Explored(int sector) const { return explored_[sector] != 0; }

 private:
  WarpGraph graph_;
  std::vector<int> fromCenter_;         // warps from the center; -1: unreached
  std::vector<int> toCenter_;           // warps to the center; -1: no way
  std::vector<int> fromDock_;           // warps from the Space Dock; empty: no dock known
  std::vector<int> toDock_;             // warps to the Space Dock; empty: no dock known
  std::vector<std::uint8_t> explored_;  // 1: the sector's own warps are known
  std::vector<std::int8_t> portClass_;  // -1: no port
  int spaceDock_;
};

}  // namespace quoralt
