#include "analysis/output/region_details.h"

#include <algorithm>
#include <cassert>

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

// What each port class buys (B) and sells (S) of fuel ore, organics and
// equipment; class 0, a special port, trades apart from these.
constexpr const char* kPortClassNames[] = {"class 0", "BBS", "BSB", "SBB", "SSB",
                                           "SBS",     "BSS", "SSS", "BBB"};

bool TradingClass(int portClass) { return portClass >= 1 && portClass <= 8; }

}  // namespace

bool PortsTrade(int a, int b) {
  assert(TradingClass(a) && TradingClass(b));
  bool aSells = false;  // a product a sells and b buys
  bool bSells = false;  // and the other way round, necessarily another product
  for (int product = 0; product < 3; ++product) {
    const char x = kPortClassNames[a][product];
    const char y = kPortClassNames[b][product];
    aSells = aSells || (x == 'S' && y == 'B');
    bSells = bSells || (y == 'S' && x == 'B');
  }
  return aSells && bSells;
}

const char* PortClassName(int portClass) {
  assert(portClass >= 0 && portClass <= 8);
  return kPortClassNames[portClass];
}

RegionDetailer::RegionDetailer(const SectorDatabase& db, int sectorCount, int center)
    : graph_(BuildWarpGraph(db.sectors, sectorCount)),
      seal_(db, graph_, center),
      tree_(sectorCount),
      fromCenter_(Distances(graph_.succ, sectorCount, center)),
      toCenter_(Distances(graph_.pred, sectorCount, center)),
      portClass_(sectorCount + 1, -1),
      nextTo_(sectorCount + 1, 0),
      spaceDock_(db.spaceDock),
      center_(center) {
  tree_.Build(graph_, center, std::vector<std::uint8_t>(sectorCount + 1, 0));
  tree_.EnsureTreeOrder();
  const bool dockKnown = spaceDock_ > 0 && spaceDock_ <= sectorCount;
  if (dockKnown) {
    fromDock_ = Distances(graph_.succ, sectorCount, spaceDock_);
    toDock_ = Distances(graph_.pred, sectorCount, spaceDock_);
  }
  for (int s = 1; s <= sectorCount; ++s) {
    portClass_[s] = db.sectors[s].portClass;
    std::uint8_t mark = 0;
    if (s == 1) mark |= kNextToSectorOne;
    if (dockKnown && s == spaceDock_) mark |= kNextToDock;
    if (portClass_[s] == 0) mark |= kNextToClassZero;
    if (mark == 0) continue;
    nextTo_[s] |= mark;
    for (const int t : graph_.succ[s]) nextTo_[t] |= mark;
    for (const int t : graph_.pred[s]) nextTo_[t] |= mark;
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
  details.dockKnown = !fromDock_.empty();
  details.dockProtected = details.dockKnown && IndexOf(protectedSectors, spaceDock_) >= 0;
  details.centerToDoor = Nearest(fromCenter_, details.doors);
  details.doorToCenter = Nearest(toCenter_, details.doors);
  if (!fromDock_.empty()) {
    details.dockToDoor = Nearest(fromDock_, details.doors);
    details.doorToDock = Nearest(toDock_, details.doors);
  }
  for (const int s : protectedSectors) {
    for (const int t : graph_.succ[s]) {
      if (IndexOf(protectedSectors, t) < 0 && IndexOf(details.doors, t) < 0) {
        details.waysOut.emplace_back(s, t);
      }
    }
  }
  // The warps of one sector come in the map's order.
  std::sort(details.waysOut.begin(), details.waysOut.end());
  SealRisks risks = seal_.Judge(members, protectedSectors);
  details.unexplored = std::move(risks.unexplored);
  details.unexploredAround = std::move(risks.unexploredAround);
  details.unreachedIn = std::move(risks.unreachedIn);
  details.provisional = risks.provisional;
  AddWhatItHolds(details, protectedSectors);
  return details;
}

void RegionDetailer::AddWhatItHolds(RegionDetails& details,
                                    std::span<const int> protectedSectors) const {
  // Closing a door alone cuts off exactly the sectors it dominates, and
  // those are protected, for the door is closed with the set.
  for (const int door : details.doors) {
    const TreeNumber root = tree_.NumberOf(door);
    int holds = 0;
    for (const int s : protectedSectors) holds += tree_.InSubtree(tree_.NumberOf(s), root) ? 1 : 0;
    details.doorHolds.push_back(holds);
  }
  std::uint8_t nextTo = 0;
  for (const int door : details.doors) nextTo |= nextTo_[door];
  for (const int s : protectedSectors) {
    nextTo |= nextTo_[s];
    if (!TradingClass(portClass_[s])) continue;
    for (const int t : graph_.succ[s]) {
      if (t <= s || !TradingClass(portClass_[t]) || IndexOf(protectedSectors, t) < 0) continue;
      const auto back = graph_.succ[t];
      if (std::find(back.begin(), back.end(), s) != back.end() &&
          PortsTrade(portClass_[s], portClass_[t])) {
        details.tradePairs.emplace_back(s, t);
      }
    }
  }
  std::sort(details.tradePairs.begin(), details.tradePairs.end());
  details.nextToSectorOne = (nextTo & kNextToSectorOne) != 0;
  details.nextToDock = (nextTo & kNextToDock) != 0;
  details.nextToClassZero = (nextTo & kNextToClassZero) != 0;
}

}  // namespace quoralt
