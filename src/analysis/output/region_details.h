// What a player wants to know of a reported set beyond its sectors: which
// members are its doors, how far they lie from the center, how deep the
// region behind them runs, and what it holds.
#pragma once

#include <array>
#include <span>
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

 private:
  WarpGraph graph_;
  std::vector<int> fromCenter_;         // warps from the center; -1: unreached
  std::vector<std::int8_t> portClass_;  // -1: no port
  int spaceDock_;
};

}  // namespace quoralt
