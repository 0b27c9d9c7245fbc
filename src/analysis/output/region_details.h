// What a player wants to know of a reported set beyond its sectors: which
// members are its doors and how much each holds back, how far they lie from
// the center and the Space Dock both ways, how deep the region behind them
// runs, what it holds (ports, trading pairs), its ways out, whether its
// seal can be trusted on a partial map, and what it lies next to.
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "analysis/output/seal.h"
#include "analysis/trees/dominator_tree.h"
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
  bool dockKnown = false;      // the map says where the Space Dock is
  bool dockProtected = false;  // it is, and it is among the protected sectors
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
  // The rest of the seal (SealRisks): the unexplored sectors around the
  // region that could hold the way back in, the unreached sectors with a
  // warp in, and whether the region is provisional.
  std::vector<int> unexploredAround;
  std::vector<int> unreachedIn;
  bool provisional = false;
  // One per door, in the doors' order: how many protected sectors that door
  // alone cuts off from the center (those every way to them passes it by).
  std::vector<int> doorHolds;
  // Trading pairs inside: two protected sectors joined both ways whose ports
  // trade with each other (PortsTrade), as (smaller, larger), ascending.
  std::vector<std::pair<int, int>> tradePairs;
  // Whether a door or a protected sector is, or has a warp to or from,
  // sector 1, the Space Dock (false when the map does not know it) or a
  // class 0 port.
  bool nextToSectorOne = false;
  bool nextToDock = false;
  bool nextToClassZero = false;
};

// Whether ports of the classes `a` and `b` (1..8) trade with each other:
// each sells a product that the other buys, two different products.
bool PortsTrade(int a, int b);

// The name players give a port class: "BBS" .. "BBB" by what it buys and
// sells of fuel ore, organics and equipment, "class 0" for a special port.
const char* PortClassName(int portClass);

// Holds what every description shares (the warps, the ports, the distances
// from the center); const after construction, so several threads may use
// one at once. A description costs time in the size of the region, not of
// the universe.
class RegionDetailer {
 public:
  RegionDetailer(const SectorDatabase& db, int sectorCount, int center);
  // Its seal reads its own warps, so it stays where it was made.
  RegionDetailer(const RegionDetailer&) = delete;
  RegionDetailer& operator=(const RegionDetailer&) = delete;

  // REQUIRES: `members` and `protectedSectors` ascending, as a search
  // reports them for this universe and center.
  RegionDetails Describe(std::span<const int> members, std::span<const int> protectedSectors) const;

  // The map's warps, as the details read them.
  const WarpGraph& graph() const { return graph_; }
  // Whether the map knows the sector's own warps (SectorExplored).
  bool Explored(int sector) const { return seal_.Explored(sector); }
  // Warps from the center to `sector` with nothing closed; -1: unreached.
  int FromCenter(int sector) const { return fromCenter_[sector]; }
  const SealCheck& seal() const { return seal_; }
  int center() const { return center_; }

 private:
  // What a sector is next to (itself included), as RegionDetails says.
  static constexpr std::uint8_t kNextToSectorOne = 1;
  static constexpr std::uint8_t kNextToDock = 2;
  static constexpr std::uint8_t kNextToClassZero = 4;

  // The door holds, the trading pairs and what the region is next to.
  void AddWhatItHolds(RegionDetails& details, std::span<const int> protectedSectors) const;

  WarpGraph graph_;
  SealCheck seal_;
  DominatorTree tree_;                  // from the center, nothing closed, in tree order
  std::vector<int> fromCenter_;         // warps from the center; -1: unreached
  std::vector<int> toCenter_;           // warps to the center; -1: no way
  std::vector<int> fromDock_;           // warps from the Space Dock; empty: no dock known
  std::vector<int> toDock_;             // warps to the Space Dock; empty: no dock known
  std::vector<std::int8_t> portClass_;  // -1: no port
  std::vector<std::uint8_t> nextTo_;    // the kNextTo* bits of each sector
  int spaceDock_;
  int center_;
};

}  // namespace quoralt
