#include "database/open_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "database/cim_reader.h"
#include "database/database_reader.h"
#include "database/map_builder.h"
#include "database/twx_reader.h"
#include "database/twx_xml_reader.h"
#include "database/warpspec_reader.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

// A typed name is taken whole up to the longest path the system opens
// (PATH_MAX counts the closing NUL, so PATH_MAX characters never open): a
// longer line keeps PATH_MAX of them, which cannot open either, so the
// answer is the same "not found" that the whole name would get.
// (Windows' PATH_MAX is 260, shorter than the paths some of its file
// systems take; a name is taken there as long as on Linux.)
#ifdef _WIN32
constexpr std::size_t kMaxName = 4096;
#else
constexpr std::size_t kMaxName = PATH_MAX;
#endif

// A name is read as a string; the rest of its input line is discarded.
std::string ReadName(TextInput& console) {
  std::string name = console.ReadString(kMaxName);
  console.SkipLine();
  return name;
}

// Far more than any map of 30,000 sectors, even inside a long session log;
// the limit keeps a device that never ends (such as /dev/zero) from filling
// memory.
constexpr std::size_t kMaxMapBytes = std::size_t{64} << 20;

#ifdef _WIN32
constexpr int kOpenFlags = O_RDONLY | O_BINARY;  // no newline translation
#else
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC;
#endif

// Opens `name` and reads all of it. Any failure to open, a directory or a
// name that the system cannot take as a path included, counts as not found
// (false); a read error or a file above kMaxMapBytes throws RunError.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
  if (name.find('\0') != std::string::npos) return false;
  int fd = open(name.c_str(), kOpenFlags);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  std::unique_ptr<ByteSource> source = MakeFdSource(fd, true, name);
  bytes.clear();
  char buffer[kReadBlock];
  while (std::size_t n = source->Fill(buffer, sizeof buffer)) {
    bytes.append(buffer, n);
    if (bytes.size() > kMaxMapBytes) throw RunError(name + ": larger than 64 MiB, not a map");
  }
  return true;
}

// The database file as the section readers take it, each writing its line.
void ReadDatabaseFile(SectorDatabase& db, std::string bytes, const std::string& name,
                      TextOutput& out) {
  TextInput file(MakeStringSource(std::move(bytes)), LineEnds::kCarriageReturn, name);
  file.ReadString();  // the header, already checked
  file.SkipLine();
  ReadSpaceDockSection(file, db.spaceDock, out);
  ReadNotesSection(file, db, out);
  ReadPortsSection(file, db, out);
  ReadSectorsSection(file, db.sectors, out);
}

std::unique_ptr<SectorDatabase> ReadOtherMap(MapFormat format, std::string_view bytes,
                                             const std::string& name, int sectors) {
  switch (format) {
    case MapFormat::kCim:
      return ReadCimCapture(bytes, name, sectors);
    case MapFormat::kWarpspec:
      return ReadWarpspec(bytes, name, sectors);
    case MapFormat::kTwx:
      return ReadTwxExport(bytes, name, sectors);
    case MapFormat::kTwxXml:
      return ReadTwxXml(bytes, name, sectors);
    default:
      return nullptr;
  }
}

}  // namespace

OpenResult LoadMap(SectorDatabase& db, std::string bytes, const std::string& name,
                   TextOutput& out, const MapOptions& map, OpenedMap* opened) {
  const bool header = HasDatabaseHeader(bytes);
  MapFormat format = map.format;
  if (format == MapFormat::kAuto) format = DetectMapFormat(bytes);
  if (format == MapFormat::kAuto || (format == MapFormat::kDatabase && !header)) {
    out.WriteLine("This is not a trade wars database file!");
    out.WriteLine("If you are generating a file for the first time, don't");
    out.WriteLine("read in the CIM reports, hit return for the database name.");
    return OpenResult::kNotADatabase;
  }
  if (opened) *opened = OpenedMap{name, format};
  if (format == MapFormat::kDatabase) {
    if (map.sectors != 0 && map.sectors != MaxSector) {
      throw RunError(name + ": a database file holds " + std::to_string(MaxSector) +
                     " sectors, not --sectors=" + std::to_string(map.sectors));
    }
    ReadDatabaseFile(db, std::move(bytes), name, out);
    return OpenResult::kLoaded;
  }
  db = *ReadOtherMap(format, bytes, name, map.sectors);
  WriteMapAccount(out, MapFormatTitle(format), db);
  return OpenResult::kLoaded;
}

OpenResult OpenDatabase(SectorDatabase& db, const std::string& name, TextInput& console,
                        TextOutput& out, const MapOptions& map, OpenedMap* opened) {
  std::string working = name;
  if (working.empty()) {
    out.WriteText("Name of data file?  ");
    out.Flush();
    working = ReadName(console);
  }
  if (working.empty()) {
    out.WriteLine("Initializing with empty space.");
    return OpenResult::kEmpty;
  }
  if (working.find('.') == std::string::npos) working += ".dat";
  for (;;) {
    std::string bytes;
    if (ReadWholeFile(working, bytes)) {
      return LoadMap(db, std::move(bytes), working, out, map, opened);
    }
    out.WriteText("Couldn' find the file ");
    out.WriteText(EscapeControls(working));
    out.WriteLine(".");
    out.WriteLine("Hit return to confirm creation of a new database, or");
    out.WriteLine("type name of database to use: ");
    out.Flush();
    working = ReadName(console);
    if (working.empty()) return OpenResult::kEmpty;
  }
}

}  // namespace quoralt
