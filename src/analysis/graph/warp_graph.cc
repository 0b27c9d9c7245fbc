#include "analysis/graph/warp_graph.h"

#include <algorithm>

namespace quoralt {

WarpGraph BuildWarpGraph(const SectorTable& sectors, int n) {
  WarpGraph g;
  g.sectorCount = n;
  std::vector<std::vector<SectorNumber>> out(n + 1);
  std::vector<std::vector<SectorNumber>> in(n + 1);
  for (int s = 1; s <= n; ++s) {
    const SectorRecord& record = sectors[s];
    for (int j = 1; j <= record.warpCount; ++j) {
      int t = record.warps[j];
      if (t < 1 || t > n || t == s) continue;
      if (std::find(out[s].begin(), out[s].end(), t) != out[s].end()) continue;
      out[s].push_back(static_cast<SectorNumber>(t));
      in[t].push_back(static_cast<SectorNumber>(s));
    }
  }
  auto flatten = [n](const std::vector<std::vector<SectorNumber>>& lists, CompactLists& flat) {
    std::size_t items = 0;
    for (const auto& list : lists) items += list.size();
    CompactLists::InOrderFiller fill = flat.FillInOrder(0, n + 1, items);
    for (int s = 0; s <= n; ++s) {
      fill.StartList(s);
      for (SectorNumber t : lists[s]) fill.Push(t);
    }
    fill.Finish(n);
  };
  flatten(out, g.succ);
  flatten(in, g.pred);
  return g;
}

}  // namespace quoralt
