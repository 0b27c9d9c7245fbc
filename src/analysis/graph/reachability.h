// Which sectors the center reaches by following warps, when blocked sectors
// (BlockedFlag) may be entered but not left.
//
// Sectors 1..sectorCount take part; the program uses the whole universe loaded,
// tests use smaller universes whose warps stay within 1..sectorCount.
#pragma once

#include "database/sector_database.h"
#include "textio/text_output.h"

namespace quoralt {

// Breadth-first search from `start` (1..sectorCount). Fills `result` for
// 1..sectorCount (true: reached) and returns the number reached, at least 1.
// A warp slot that holds no sector number (one the reader refused) is
// skipped. `console` receives the queue's messages, which a search never
// causes. Throws RunError when start is not a sector number.
int CountReachable(const SectorTable& sectors, int start, SectorSet& result, TextOutput& console,
                   int sectorCount);

// Sets BlockedFlag on every member of `set` among 1..sectorCount.
void MarkBlocked(SectorDatabase& db, const SectorSet& set, int sectorCount);
// Clears BlockedFlag on sectors 1..sectorCount, leaving every other bit.
void ClearBlocked(SectorDatabase& db, int sectorCount);

}  // namespace quoralt
