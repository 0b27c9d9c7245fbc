#include "analysis/warp_graph.h"

#include <algorithm>

namespace quoralt {

WarpGraph BuildWarpGraph(const SectorTable& sectors, int n) {
  WarpGraph g;
  g.sectorCount = n;
  std::vector<std::vector<std::uint16_t>> out(n + 1);
  std::vector<std::vector<std::uint16_t>> in(n + 1);
  for (int s = 1; s <= n; ++s) {
    const SectorRecord& record = sectors[s];
    for (int j = 1; j <= record.warpCount; ++j) {
      int t = record.warps[j];
      if (t < 1 || t > n || t == s) continue;
      if (std::find(out[s].begin(), out[s].end(), t) != out[s].end()) continue;
      out[s].push_back(static_cast<std::uint16_t>(t));
      in[t].push_back(static_cast<std::uint16_t>(s));
    }
  }
  auto flatten = [n](const std::vector<std::vector<std::uint16_t>>& lists,
                     std::vector<std::uint32_t>& start, std::vector<std::uint16_t>& flat) {
    start.assign(n + 2, 0);
    for (int s = 0; s <= n; ++s) {
      start[s + 1] = start[s] + static_cast<std::uint32_t>(lists[s].size());
      flat.insert(flat.end(), lists[s].begin(), lists[s].end());
    }
  };
  flatten(out, g.succStart, g.succ);
  flatten(in, g.predStart, g.pred);
  return g;
}

}  // namespace quoralt
