#include "analysis/output/region_details.h"

#include <algorithm>
#include <cassert>

#include "database/sector_explored.h"

namespace quoralt {
namespace {

// The place of `sector` in the ascending `sectors`, or -1.
int IndexOf(std::span<const int> sectors, int sector) {
  auto it = std::lower_bound(sectors.begin(), sectors.end(), sector);
  return it != sectors.end() && *it == sector ? static_cast<int>(it - sectors.begin()) : -1;
}

// Warps from `start` to every sector along `lists` (the successors: away
// from it; the predecessors: toward it), breadth first with nothing
// closed; -1 where there is no way.
std::vector<int> Distances(const CompactLists& lists, int sectorCount, int start) {
  std::vector<int> distance(sectorCount + 1, -1);
  std::vector<int> queue{start};
  distance[start] = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int s = queue[head];
    for (const int t : lists[s]) {
      if (distance[t] < 0) {
        distance[t] = distance[s] + 1;
        queue.push_back(t);
      }
    }
  }
  return distance;
}

// The least of `distance` over the doors; -1 when none has a way.
int Nearest(const std::vector<int>& distance, const std::vector<int>& doors) {
  int nearest = -1;
  for (const int d : doors) {
    if (distance[d] >= 0 && (nearest < 0 || distance[d] < nearest)) nearest = distance[d];
  }
  return nearest;
}

}  // namespace

RegionDetailer::RegionDetailer(const SectorDatabase& db, int sectorCount, int center)
    : graph_(BuildWarpGraph(db.sectors, sectorCount)),
      fromCenter_(Distances(graph_.succ, sectorCount, center)),
      toCenter_(Distances(graph_.pred, sectorCount, center)),
      explored_(sectorCount + 1, 1),
      portClass_(sectorCount + 1, -1),
      spaceDock_(db.spaceDock) {
  for (int s = 1; s <= sectorCount; ++s) {
    portClass_[s] = db.sectors[s].portClass;
    explored_[s] = SectorExplored(db, s) ? 1 : 0;
  }
  if (spaceDock_ > 0 && spaceDock_ <= sectorCount) {
    fromDock_ = Distances(graph_.succ, sectorCount, spaceDock_);
    toDock_ = Distances(graph_.pred, sectorCount, spaceDock_);
  }
}

RegionDetails RegionDetailer::Describe(std::span<const int> members,
                                       std::span<const int> protectedSectors) const {
  assert(std::is_sorted(members.begin(), members.end()));
  assert(std::is_sorted(protectedSectors.begin(), protectedSectors.end()));
  RegionDetails details;
  // A member the center reached before is still reached unless it is itself
  // protected (closed inside the region).
  std::vector<int> depth(protectedSectors.size(), -1);
  std::vector<int> queue;
  for (int m : members) {
    details.distances.push_back(fromCenter_[m]);
    if (fromCenter_[m] < 0 || IndexOf(protectedSectors, m) >= 0) continue;
    bool door = false;
    for (const int t : graph_.succ[m]) {
      const int i = IndexOf(protectedSectors, t);
      if (i < 0) continue;
      door = true;
      if (depth[i] < 0) {
        depth[i] = 1;
        queue.push_back(i);
      }
    }
    if (door) details.doors.push_back(m);
  }
  // Every protected sector is reached this way: on a path from the center,
  // the last sector still reached before it is a door, and every sector
  // after that door is protected.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int s = protectedSectors[queue[head]];
    for (const int t : graph_.succ[s]) {
      const int i = IndexOf(protectedSectors, t);
      if (i >= 0 && depth[i] < 0) {
        depth[i] = depth[queue[head]] + 1;
        queue.push_back(i);
      }
    }
  }
  for (std::size_t i = 0; i < protectedSectors.size(); ++i) {
    const int s = protectedSectors[i];
    assert(depth[i] > 0);
    if (depth[i] > details.deepestDistance) {
      details.deepestDistance = depth[i];
      details.deepest = s;
    }
    const int port = portClass_[s];
    if (port >= 0 && port < static_cast<int>(details.portsByClass.size())) {
      ++details.portsByClass[port];
    }
  }
  details.dockProtected = spaceDock_ > 0 && IndexOf(protectedSectors, spaceDock_) >= 0;
  details.centerToDoor = Nearest(fromCenter_, details.doors);
  details.doorToCenter = Nearest(toCenter_, details.doors);
  if (!fromDock_.empty()) {
    details.dockToDoor = Nearest(fromDock_, details.doors);
    details.doorToDock = Nearest(toDock_, details.doors);
  }
  for (const int s : protectedSectors) {
    if (!explored_[s]) details.unexplored.push_back(s);
    for (const int t : graph_.succ[s]) {
      if (IndexOf(protectedSectors, t) < 0 && IndexOf(details.doors, t) < 0) {
        details.waysOut.emplace_back(s, t);
      }
    }
  }
  // The warps of one sector come in the map's order.
  std::sort(details.waysOut.begin(), details.waysOut.end());
  return details;
}

}  // namespace quoralt
