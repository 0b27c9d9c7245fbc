// Reads a warpspec file, a proxy's export of the warp map: a line ":"
// first and last, and between them one line per sector that has warps,
// the sector and then its warps.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "database/sector_database.h"

namespace quoralt {

// The map: sectors 1..statedSectors when that is not 0, else up to the
// largest sector number seen. Lines ":" and blank lines are skipped; any
// other line that is not a sector with its warps is an error, and so is a
// file that lists no warp. A sector with a line is explored; the format
// leaves out sectors without warps, so one that has no line is taken as
// unexplored. Throws RunError "<name> line <L>: ...".
std::unique_ptr<SectorDatabase> ReadWarpspec(std::string_view bytes, const std::string& name,
                                             int statedSectors);

// True when the first and the last line that is not blank are ":" alone,
// and no line holds the "%" of a port report.
bool LooksLikeWarpspec(std::string_view bytes);

}  // namespace quoralt
