// The four section readers of a sector database file, and their helpers.
//
// Each reader takes the open file where the previous one left it, fills its
// own part of the database, adds to what is there (a sector named twice is
// merged), and writes its account line to the console. Malformed numbers and
// values outside their field's range throw RunError naming the file and line.
#pragma once

#include <string_view>

#include "database/sector_database.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quoralt {

// Reads `count` single characters and drops them; nothing for count <= 0.
void SkipChars(TextInput& in, int count);
// Scans a note line's sector field: blanks (code 32 only) are passed over,
// digits accumulate, anything else stops the scan. Returns true when the
// field holds no digit.
bool ParseSectorField(std::string_view field, int& value);

// The space dock line: 12 characters skipped unread, then the sector.
void ReadSpaceDockSection(TextInput& in, SectorNumber& spaceDock, TextOutput& console);
// The notes section; touches only db.noteCount and db.notes.
void ReadNotesSection(TextInput& in, SectorDatabase& db, TextOutput& console);
// The ports section; touches only db.portCount and db.ports.
void ReadPortsSection(TextInput& in, SectorDatabase& db, TextOutput& console);
// The marker line and the sector records up to the end of the input. Every
// sector with a record is marked explored: the file cannot tell which of
// its sectors were only seen as a warp's target.
void ReadSectorsSection(TextInput& in, SectorTable& sectors, TextOutput& console);

}  // namespace quoralt
