#include "analysis/graph/reachability.h"

#include "analysis/graph/pair_queue.h"
#include "textio/run_error.h"

namespace quoralt {

int CountReachable(const SectorTable& sectors, int start, SectorSet& result, TextOutput& console,
                   int sectorCount) {
  if (start < 1 || start > sectorCount) ThrowOutside("center", "sector", start, 1, sectorCount);
  for (int s = 1; s <= sectorCount; ++s) result[s] = false;
  PairQueue queue;
  queue.head = 0;
  Enqueue(queue, start, start, console);
  result[start] = true;
  while (queue.head > 0) {
    SectorNumber from = 0;
    SectorNumber c = 0;
    Dequeue(queue, from, c, console);
    const SectorRecord& sector = sectors[c];
    if (sector.warpCount < 1 || (sector.flags & BlockedFlag) != 0) continue;
    for (int j = 1; j <= sector.warpCount; ++j) {
      int w = sector.warps[j];
      if (w < 1 || w > sectorCount) continue;  // a slot the reader refused
      if (!result[w]) {
        Enqueue(queue, c, w, console);
        result[w] = true;
      }
    }
  }
  int count = 0;
  for (int s = 1; s <= sectorCount; ++s) count += result[s];
  return count;
}

void MarkBlocked(SectorDatabase& db, const SectorSet& set, int sectorCount) {
  for (int s = 1; s <= sectorCount; ++s) {
    if (set[s]) db.sectors[s].flags |= BlockedFlag;
  }
}

void ClearBlocked(SectorDatabase& db, int sectorCount) {
  for (int s = 1; s <= sectorCount; ++s)
    db.sectors[s].flags &= static_cast<std::uint16_t>(~BlockedFlag);
}

}  // namespace quoralt
