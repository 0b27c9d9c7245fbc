/*
 * Keeps the formats' names and titles in one table, which serves lookups in both directions, and
 * picks a format from a file's bytes by trying one test after another until one fits. The database
 * header has two tests: a loose one on the leading text for detection, and a strict one on the
 * whole first line.
 */
#include "database/map_format.h"

#include <array>

#include "database/cim_reader.h"
#include "database/twx_reader.h"
#include "database/twx_xml_reader.h"
#include "database/warpspec_reader.h"
#include "textio/text_input.h"

namespace quoralt {
namespace {

struct FormatNames {
  MapFormat format;
  std::string_view name;
  std::string_view title;
};

constexpr std::array<FormatNames, 6> kNames = {{
    {MapFormat::kAuto, "auto", "map"},
    {MapFormat::kDatabase, "database", "database file"},
    {MapFormat::kCim, "cim", "CIM capture"},
    {MapFormat::kWarpspec, "warpspec", "warpspec"},
    {MapFormat::kTwx, "twx", "TWX export"},
    {MapFormat::kTwxXml, "twx-xml", "TWX XML export"},
}};

constexpr std::string_view kHeaderLine = "::Tradewars Data file::";

}  // namespace

std::string_view MapFormatName(MapFormat format) {
  for (const FormatNames& names : kNames) {
    if (names.format == format) return names.name;
  }
  return "";
}

std::string_view MapFormatTitle(MapFormat format) {
  for (const FormatNames& names : kNames) {
    if (names.format == format) return names.title;
  }
  return "";
}

// When no name matches, `format` keeps its old value. The name "auto" is accepted like the others.
bool ParseMapFormat(std::string_view name, MapFormat& format) {
  for (const FormatNames& names : kNames) {
    if (names.name == name) {
      format = names.format;
      return true;
    }
  }
  return false;
}

// Only the start of the file is copied, enough for a longest line and its end, so a large map
// costs no more than a small one.
bool HasDatabaseHeader(std::string_view bytes) {
  // The first line exactly as the database reader takes it.
  TextInput in(MakeStringSource(std::string(bytes.substr(0, kMaxTextLine + 2))),
               LineEnds::kCarriageReturn, "");
  return in.ReadString() == kHeaderLine;
}

MapFormat DetectMapFormat(std::string_view bytes) {
  // A prefix is enough here, so a header ended by LF alone is still kDatabase although
  // HasDatabaseHeader() refuses it.
  if (bytes.substr(0, kHeaderLine.size()) == kHeaderLine) return MapFormat::kDatabase;
  if (LooksLikeTwxExport(bytes)) return MapFormat::kTwx;
  if (LooksLikeTwxXml(bytes)) return MapFormat::kTwxXml;
  if (LooksLikeWarpspec(bytes)) return MapFormat::kWarpspec;
  if (LooksLikeCimCapture(bytes)) return MapFormat::kCim;
  return MapFormat::kAuto;
}

}  // namespace quoralt
