// Reads a capture of the game's Computer Interrogation Mode: a terminal or
// proxy log that holds the warp report and, optionally, the port report,
// with any other game text around them.
//
// A report starts after a prompt line (one that begins with ":"), or at a
// blank first line of the file, and ends at a blank line or at any line
// that is not a report line; ": ENDINTERROG" ends the mode. Inside a
// report, a line of numbers is a sector and its warps (in any order), and
// a line holding "%" is a port line. Every other line is passed over.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "database/sector_database.h"

namespace quoralt {

// The map the capture describes: sectors 1..statedSectors when that is
// not 0, else up to the largest sector number seen. A sector with a warp
// report line of its own is explored; one that appears only as a warp or
// in the port report is not. Throws RunError "<name> line <L>: ..." for a
// bad report line, and for a capture whose warp report lists no warp.
std::unique_ptr<SectorDatabase> ReadCimCapture(std::string_view bytes, const std::string& name,
                                               int statedSectors);

// True when the text holds a report line right after a prompt line (or a
// blank first line): what sets a capture apart from other text.
bool LooksLikeCimCapture(std::string_view bytes);

// The port class of a buy/sell pattern of fuel ore, organics and equipment
// (true: the port buys it): 1..8.
int PortClassOfPattern(bool buysOre, bool buysOrganics, bool buysEquipment);

}  // namespace quoralt
