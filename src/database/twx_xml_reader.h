// Reads a proxy's XML export, version 2, with pugixml: the universe's size
// from TWX/Game/Sectors, the Space Dock from TWX/Game/StarDock, and each
// TWX/SectorData/Sector (attribute nr) with its Warps/Warp and Port/Class.
// Elements the map does not use are ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "database/sector_database.h"

namespace quoralt {

// The map: sectors 1..Game/Sectors (or statedSectors, which must not be
// smaller; without Game/Sectors, up to the largest sector seen). A Sector
// that holds a Warps element is explored, an empty one saying it has no
// warps; one without, or a sector with no Sector element, is not. Throws
// RunError "<name> line <L>: ..." for XML that is not well formed, for a
// missing or bad value, and for an export that lists no warp.
std::unique_ptr<SectorDatabase> ReadTwxXml(std::string_view bytes, const std::string& name,
                                           int statedSectors);

// True when, after an optional byte order mark and blanks, the bytes open
// an XML declaration or a TWX element.
bool LooksLikeTwxXml(std::string_view bytes);

}  // namespace quoralt
