#include "database/open_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "database/database_reader.h"

namespace quoralt {
namespace {

constexpr std::string_view kHeaderLine = "::Tradewars Data file::";

// A typed name is taken whole up to the longest path the system opens
// (PATH_MAX counts the closing NUL, so PATH_MAX characters never open): a
// longer line keeps PATH_MAX of them, which cannot open either, so the
// answer is the same "not found" that the whole name would get.
constexpr std::size_t kMaxName = PATH_MAX;

// A name is read as a string; the rest of its input line is discarded.
std::string ReadName(TextInput& console) {
  std::string name = console.ReadString(kMaxName);
  console.SkipLine();
  return name;
}

// Opens `name` for reading as a database file. Any failure, a directory or a
// name that the system cannot take as a path included, counts as not found.
std::unique_ptr<TextInput> OpenFile(const std::string& name) {
  if (name.find('\0') != std::string::npos) return nullptr;
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<TextInput>(MakeFdSource(fd, true, name), LineEnds::kCarriageReturn, name);
}

}  // namespace

OpenResult LoadDatabase(SectorDatabase& db, TextInput& file, TextOutput& out) {
  std::string header = file.ReadString();
  file.SkipLine();
  if (header != kHeaderLine) {
    out.WriteLine("This is not a trade wars database file!");
    out.WriteLine("If you are generating a file for the first time, don't");
    out.WriteLine("read in the CIM reports, hit return for the database name.");
    return OpenResult::kNotADatabase;
  }
  ReadSpaceDockSection(file, db.spaceDock, out);
  ReadNotesSection(file, db, out);
  ReadPortsSection(file, db, out);
  ReadSectorsSection(file, db.sectors, out);
  return OpenResult::kLoaded;
}

OpenResult OpenDatabase(SectorDatabase& db, const std::string& name, TextInput& console,
                        TextOutput& out) {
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
    std::unique_ptr<TextInput> file = OpenFile(working);
    if (file) return LoadDatabase(db, *file, out);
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
