// Test support for the separator folder: brute force over a small map,
// with reachability found by its own depth-first walk over the database's
// warp lists, apart from the code under test.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "database/sector_database.h"

namespace quoralt {

using Sectors = std::vector<SectorNumber>;

struct SmallMap {
  WarpGraph g;  // for the code under test
  int center;
  std::vector<std::vector<int>> warps;  // warps[s]: where the warps out of s lead, within 1..n
  std::vector<std::uint8_t> base;       // what the center reaches with nothing closed

  SmallMap(const SectorDatabase& db, int n, int c)
      : g(BuildWarpGraph(db.sectors, n)), center(c), warps(n + 1) {
    for (int s = 1; s <= n; ++s) {
      for (int j = 1; j <= db.sectors[s].warpCount; ++j) {
        const int t = db.sectors[s].warps[j];
        if (t >= 1 && t <= n) warps[s].push_back(t);
      }
    }
    base = Reached({});
  }
  // What the center reaches when the sectors of `closed` may be entered
  // but not left.
  std::vector<std::uint8_t> Reached(const Sectors& closed) const {
    const int n = g.sectorCount;
    std::vector<std::uint8_t> isClosed(n + 1, 0);
    for (SectorNumber s : closed) isClosed[s] = 1;
    std::vector<std::uint8_t> reached(n + 1, 0);
    std::vector<int> stack{center};
    reached[center] = 1;
    while (!stack.empty()) {
      const int s = stack.back();
      stack.pop_back();
      if (isClosed[s]) continue;
      for (int t : warps[s]) {
        if (!reached[t]) {
          reached[t] = 1;
          stack.push_back(t);
        }
      }
    }
    return reached;
  }
  Sectors Cut(const Sectors& closed) const {
    std::vector<std::uint8_t> reached = Reached(closed);
    Sectors cut;
    for (int s = 1; s <= g.sectorCount; ++s) {
      if (base[s] && !reached[s]) cut.push_back(static_cast<SectorNumber>(s));
    }
    return cut;
  }
  // Every set of 1..maxSize sectors without the center, in ascending order.
  std::vector<Sectors> AllSets(int maxSize) const {
    std::vector<Sectors> sets;
    Sectors set;
    auto grow = [&](auto& self, int from) -> void {
      if (!set.empty()) sets.push_back(set);
      if (static_cast<int>(set.size()) == maxSize) return;
      for (int v = from; v <= g.sectorCount; ++v) {
        if (v == center) continue;
        set.push_back(static_cast<SectorNumber>(v));
        self(self, v + 1);
        set.pop_back();
      }
    };
    grow(grow, 1);
    return sets;
  }
};

}  // namespace quoralt
