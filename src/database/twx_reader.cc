#include "database/twx_reader.h"

#include <cstdint>
#include <vector>

#include "database/map_builder.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

constexpr std::string_view kId = "TWEX";
constexpr std::size_t kSectorsAt = 12;
constexpr std::size_t kStarDockAt = 16;
constexpr std::size_t kChecksumAt = 32;
constexpr std::size_t kWarpCountAt = 39;
constexpr std::size_t kWarpsAt = 40;
constexpr int kInfoUnexplored = 11;

std::int32_t Long(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(v);
}

std::int8_t Char(std::string_view bytes, std::size_t at) {
  return static_cast<std::int8_t>(static_cast<unsigned char>(bytes[at]));
}

std::string Hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
  return text;
}

// The port class of a record's info byte; -1 for no port. 1..8 are the
// classes; 0 is taken as a special port and 9, which some proxies give the
// Space Dock, as one too. 10 (no port), 11 (unexplored), 12 (destroyed)
// and anything else, such as a port under construction, count as no port.
int PortClassOfInfo(int info) {
  if (info >= 0 && info <= 8) return info;
  if (info == 9) return 0;
  return -1;
}

}  // namespace

bool LooksLikeTwxExport(std::string_view bytes) { return bytes.substr(0, kId.size()) == kId; }

std::unique_ptr<SectorDatabase> ReadTwxExport(std::string_view bytes, const std::string& name,
                                              int statedSectors) {
  MapBuilder builder(name, "record", statedSectors);
  const std::string header = builder.HeaderWhere();
  if (bytes.size() < kTwxHeaderBytes) {
    throw RunError(header + ": the file is " + std::to_string(bytes.size()) +
                   " bytes, shorter than the 256-byte header");
  }
  if (bytes.substr(0, kId.size()) != kId) throw RunError(header + ": the id is not TWEX");
  const std::int32_t version = Long(bytes, 8);
  if (version != 1) throw RunError(header + ": version " + std::to_string(version) + " is not 1");
  const std::int32_t sectors = Long(bytes, kSectorsAt);
  builder.DeclareSectors(sectors, header);
  const std::size_t expected =
      kTwxHeaderBytes + kTwxRecordBytes * static_cast<std::size_t>(sectors);
  if (bytes.size() < expected) {
    const std::size_t record = (bytes.size() - kTwxHeaderBytes) / kTwxRecordBytes + 1;
    throw RunError(builder.Where(static_cast<int>(record)) + ": the file ends inside it (" +
                   std::to_string(bytes.size()) + " bytes; " + std::to_string(sectors) +
                   " sectors need " + std::to_string(expected) + ")");
  }
  if (bytes.size() > expected) {
    throw RunError(header + ": the file is " + std::to_string(bytes.size()) + " bytes; " +
                   std::to_string(sectors) + " sectors need " + std::to_string(expected));
  }
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 4)
    sum ^= static_cast<std::uint32_t>(Long(bytes, at));
  if (sum != 0) {
    const std::uint32_t stored = static_cast<std::uint32_t>(Long(bytes, kChecksumAt));
    throw RunError(header + ": checksum " + Hex(stored) + " does not match the contents (" +
                   Hex(stored ^ sum) + ")");
  }
  const std::int32_t dock = Long(bytes, kStarDockAt);
  builder.SetSpaceDock(dock < 0 ? 0 : dock, header);

  std::vector<long long> warps;
  for (int r = 1; r <= sectors; ++r) {
    const std::size_t at = kTwxHeaderBytes + kTwxRecordBytes * static_cast<std::size_t>(r - 1);
    const int count = Char(bytes, at + kWarpCountAt);
    if (count < -1 || count > MaxWarps) {
      throw RunError(builder.Where(r) + ": warp count " + std::to_string(count) +
                     " is outside -1..6");
    }
    // An unknown count (-1) is taken as the slots that name a sector.
    warps.clear();
    for (int i = 0; i < MaxWarps; ++i) {
      const std::int32_t warp = Long(bytes, at + kWarpsAt + 4 * static_cast<std::size_t>(i));
      if (i < count || (count == -1 && warp != 0)) warps.push_back(warp);
    }
    const int info = Char(bytes, at);
    const bool explored = count != -1 && info != kInfoUnexplored;
    if (explored || !warps.empty()) builder.AddWarps(r, warps, r, explored);
    const int portClass = PortClassOfInfo(info);
    if (portClass != -1) builder.SetPort(r, portClass, r);
  }
  if (!builder.anyWarps()) throw RunError(header + ": the export lists no sector with warps");
  return builder.Finish();
}

}  // namespace quoralt
