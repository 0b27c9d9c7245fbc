#include "database/open_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "database/database_reader.h"

namespace quoralt {
namespace {

constexpr std::string_view kHeaderLine = "::Tradewars Data file::";

// A name is read as a string; the rest of its input line is discarded.
std::string ReadName(TextInput& console) {
  std::string name = console.ReadString();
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
  if (working.find('.') == std::string::npos) {
    working += ".dat";
    if (working.size() > kMaxTextLine) working.resize(kMaxTextLine);
  }
  for (;;) {
    std::unique_ptr<TextInput> file = OpenFile(working);
    if (file) {
      std::string header = file->ReadString();
      file->SkipLine();
      if (header != kHeaderLine) {
        out.WriteLine("This is not a trade wars database file!");
        out.WriteLine("If you are generating a file for the first time, don't");
        out.WriteLine("read in the CIM reports, hit return for the database name.");
        return OpenResult::kNotADatabase;
      }
      ReadSpaceDockSection(*file, db.spaceDock, out);
      ReadNotesSection(*file, db, out);
      ReadPortsSection(*file, db, out);
      ReadSectorsSection(*file, db.sectors, out);
      return OpenResult::kLoaded;
    }
    out.WriteText("Couldn' find the file ");
    out.WriteText(working);
    out.WriteLine(".");
    out.WriteLine("Hit return to confirm creation of a new database, or");
    out.WriteLine("type name of database to use: ");
    out.Flush();
    working = ReadName(console);
    if (working.empty()) return OpenResult::kEmpty;
  }
}

}  // namespace quoralt
