// Whether a sector's own warps are known: the player has been there or the
// map has a record of its warps. A sector seen only as a warp's target, or
// in a plotted course, has warps nobody knows, so a region holding one may
// have a way in that the map does not show.
#pragma once

#include "database/sector_database.h"

namespace quoralt {

// The one place the search and the reports ask it. Every sector counts as
// explored until the readers record which are.
inline bool SectorExplored(const SectorDatabase& db, int sector) {
  (void)db;
  (void)sector;
  return true;
}

}  // namespace quoralt
