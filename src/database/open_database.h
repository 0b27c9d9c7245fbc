// The opening dialogue: completes a database file name, opens the file,
// checks its header line and has the section readers load it; asks for
// another name while the file cannot be opened.
#pragma once

#include <string>

#include "database/sector_database.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quoralt {

enum class OpenResult {
  kLoaded,        // one database file was read into db
  kEmpty,         // the user chose to go on with an empty universe
  kNotADatabase,  // the file's first line is not the header; the run ends (status 0)
};

// Reads an open database file from its first line: checks the header line
// and runs the four section readers. Returns kLoaded or kNotADatabase.
// REQUIRES: db is in the state that InitDatabase leaves.
OpenResult LoadDatabase(SectorDatabase& db, TextInput& file, TextOutput& out);

// REQUIRES: db is in the state that InitDatabase leaves.
// `name` is the name given on the command line, or empty; it is used whole.
// A name that holds a control character is shown with it escaped. Answers are read
// from `console` and every message goes to `out`.
OpenResult OpenDatabase(SectorDatabase& db, const std::string& name, TextInput& console,
                        TextOutput& out);

}  // namespace quoralt
