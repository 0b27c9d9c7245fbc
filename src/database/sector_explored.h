// Whether a sector's own warps are known: the player has been there or the
// map has a record of its warps. A sector seen only as a warp's target, or
// in a plotted course, has warps nobody knows, so a region holding one may
// have a way in that the map does not show.
#pragma once

#include "database/sector_database.h"

namespace quoralt {

// The one place the search and the reports ask it; the readers record it
// (SectorRecord::explored).
inline bool SectorExplored(const SectorDatabase& db, int sector) {
  return db.sectors[sector].explored;
}

}  // namespace quoralt
