// The opening dialogue: completes a map file name, opens the file, and
// loads it: a file that begins with the database header through the
// database section readers, any other in the format its content shows (or
// the one forced); asks for another name while the file cannot be opened.
// A file that begins with the header's text but whose first line is not
// the header line is refused as a database file, never read as another
// format.
#pragma once

#include <string>

#include "database/map_format.h"
#include "database/sector_database.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quoralt {

enum class OpenResult {
  kLoaded,        // one map file was read into db
  kEmpty,         // the user chose to go on with an empty universe
  kNotADatabase,  // the file is in no format read (or not the one forced); the run ends (status 0)
};

// What a load opened: the file's name as completed, and its format.
struct OpenedMap {
  std::string fileName;
  MapFormat format = MapFormat::kAuto;
};

// REQUIRES: db is in the state that InitDatabase leaves.
// `name` is the name given on the command line, or empty; it is used whole,
// and shown with its control characters escaped. Answers are read from
// `console` and every message goes to `out`. A database file leaves a
// universe of MaxSector sectors; another map sets db.sectorCount and writes
// one account line. `opened`, when given, is filled in on kLoaded.
OpenResult OpenDatabase(SectorDatabase& db, const std::string& name, TextInput& console,
                        TextOutput& out, const MapOptions& map = {}, OpenedMap* opened = nullptr);

// Loads the bytes of the file `name` as OpenDatabase does once the file has
// been read: refuses them (kNotADatabase, after the three refusal lines)
// when they are in no format read, or not in the one forced; otherwise
// reads them into db (kLoaded) and, when `opened` is given, says there
// which file and format were read. Throws RunError as the readers do.
// REQUIRES: db is in the state that InitDatabase leaves.
OpenResult LoadMap(SectorDatabase& db, std::string bytes, const std::string& name,
                   TextOutput& out, const MapOptions& map = {}, OpenedMap* opened = nullptr);

}  // namespace quoralt
