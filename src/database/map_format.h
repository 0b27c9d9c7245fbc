// The map formats Quoralt reads, how one is named on the command line, and
// how a file's bytes tell which one it is.
#pragma once

#include <string>
#include <string_view>

namespace quoralt {

enum class MapFormat {
  kAuto,      // chosen by the file's content
  kDatabase,  // the sector database file
  kCim,       // a log holding the game's CIM warp report (and port report)
  kWarpspec,  // a proxy's warp list: ":" lines around sector-and-warps lines
  kTwx,       // a proxy's binary export, version 1
  kTwxXml,    // a proxy's XML export, version 2
};

// What the command line asked for: the format, and the universe's size
// when the map does not show it (0: not stated).
struct MapOptions {
  MapFormat format = MapFormat::kAuto;
  int sectors = 0;
};

// The name used by --map-format: auto, database, cim, warpspec, twx, twx-xml.
std::string_view MapFormatName(MapFormat format);
// False when `name` is none of them.
bool ParseMapFormat(std::string_view name, MapFormat& format);
// What the account line after loading calls the format.
std::string_view MapFormatTitle(MapFormat format);

// True when the first line, as the database reader reads it, is the
// database header.
bool HasDatabaseHeader(std::string_view bytes);
// The format the bytes are in, judged by content; kAuto when none fits.
// Bytes that begin with the database header's text are kDatabase even when
// the line goes on or ends otherwise than the reader needs: a damaged
// database file is refused as one, never read as another format (the
// header line of a database file also looks like a capture's prompt).
MapFormat DetectMapFormat(std::string_view bytes);

}  // namespace quoralt
