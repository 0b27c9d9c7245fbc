// Reads a proxy's binary export, version 1 (".twx"): a 256-byte header and
// one 96-byte record per sector, every integer signed and big-endian.
//
// Header: "TWEX", time created, version (1), sectors, Space Dock (-1:
// unknown), three class 0 ports, checksum, 220 reserved bytes. Record:
// info (port class 1..8; 10 no port, 11 unexplored, 12 destroyed), then
// fighters, mines and port figures that the map does not use, the warp
// count at byte 39 and six warps (0: none) from byte 40. The checksum is
// the XOR of every 32-bit word of the file with the checksum word taken as
// 0, so the XOR of all words of a sound file is 0.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "database/sector_database.h"

namespace quoralt {

inline constexpr std::size_t kTwxHeaderBytes = 256;
inline constexpr std::size_t kTwxRecordBytes = 96;

// The map: sectors 1..the header's count (or statedSectors, which must
// not be smaller). A record is explored when its warp count is known (not
// -1) and its info is not 11 (unexplored); the warps of any record are
// taken. Throws RunError "<name> header: ..." or "<name> record <R>: ..."
// for a bad id, version, size, checksum or field, and for an export that
// lists no warp.
std::unique_ptr<SectorDatabase> ReadTwxExport(std::string_view bytes, const std::string& name,
                                              int statedSectors);

// True when the bytes begin with the export's id.
bool LooksLikeTwxExport(std::string_view bytes);

}  // namespace quoralt
