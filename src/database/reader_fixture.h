// Test helpers: the worked example database file, the not-found dialogue,
// and a loader that runs the four section readers on bytes held in memory.
#pragma once

#include <memory>
#include <string>

#include "database/database_reader.h"

namespace quoralt {

// The 17-line example file; every line ends with CR LF.
inline std::string ExampleFile() {
  return "::Tradewars Data file::\r\n"
         "Space Dock: 455\r\n"
         "2\r\n"
         "   12 dead end, good hideout\r\n"
         "  455 buy holds here\r\n"
         "3\r\n"
         "12 -230 150 -90 35 80 100 290 180 120 7 3\r\n"
         "231 120 -34 200\r\n"
         "47 50 60 -70 90 90 90\r\n"
         "Sector data starts here...\r\n"
         "1 3 2 3 12 -1 0\r\n"
         "2 2 1 3 -1 0\r\n"
         "3 2 1 2 5 0\r\n"
         "12 2 1 47 4 0\r\n"
         "47 2 12 455 2 1\r\n"
         "231 1 12 1 0\r\n"
         "455 1 47 8 0\r\n";
}

// What the opening dialogue writes when `name` cannot be opened.
inline std::string NotFoundLines(const std::string& name) {
  return "Couldn' find the file " + name +
         ".\r\nHit return to confirm creation of a new database, or\r\n"
         "type name of database to use: \r\n";
}

struct Loaded {
  std::unique_ptr<SectorDatabase> db;
  std::string console;
};

// Runs the readers on `body` (the file without its header line) into a fresh
// database. A RunError propagates.
inline Loaded LoadSections(const std::string& body, std::string* consoleOnError = nullptr) {
  Loaded loaded{std::make_unique<SectorDatabase>(), {}};
  InitDatabase(*loaded.db);
  TextInput in(MakeStringSource(body), LineEnds::kCarriageReturn, "map.dat");
  std::string& console = consoleOnError ? *consoleOnError : loaded.console;
  {
    TextOutput out(MakeStringSink(console), false);
    ReadSpaceDockSection(in, loaded.db->spaceDock, out);
    ReadNotesSection(in, *loaded.db, out);
    ReadPortsSection(in, *loaded.db, out);
    ReadSectorsSection(in, loaded.db->sectors, out);
  }
  return loaded;
}

}  // namespace quoralt
