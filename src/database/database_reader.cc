#include "database/database_reader.h"

#include <string>

#include "textio/run_error.h"

namespace quoralt {
namespace {

constexpr std::string_view kMarkerLine = "Sector data starts here...";

// The file holds its numbers in 16 bits: signed, and unsigned for the
// ports' extra values.
constexpr int kInt16Min = -32768;
constexpr int kInt16Max = 32767;
constexpr int kUint16Max = 65535;

}  // namespace

void SkipChars(TextInput& in, int count) {
  for (int i = 1; i <= count; ++i) in.ReadChar();
}

bool ParseSectorField(std::string_view field, int& value) {
  value = 0;
  bool noDigit = true;
  for (char c : field) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    noDigit = false;
  }
  return noDigit;
}

void ReadSpaceDockSection(TextInput& in, SectorNumber& spaceDock, TextOutput& console) {
  SkipChars(in, 12);
  spaceDock = static_cast<SectorNumber>(in.ReadIntegerIn(0, MaxSector, "Space Dock sector"));
  in.SkipLine();
  if (spaceDock == 0) {
    console.WriteLine("Space Dock location unknown");
  } else {
    console.WriteText("Space Dock location ");
    console.WriteInteger(spaceDock);
    console.WriteLineEnd();
  }
}

void ReadNotesSection(TextInput& in, SectorDatabase& db, TextOutput& console) {
  int count = in.ReadIntegerIn(kInt16Min, MaxNotes, "note count");
  in.SkipLine();
  for (int n = 1; n <= count; ++n) {
    std::string where = in.Where();
    std::string line = in.ReadString();
    in.SkipLine();
    int sector = 0;
    if (ParseSectorField(std::string_view(line).substr(0, 5), sector)) {
      console.WriteText("Error with note ");
      console.WriteLine(line);
      continue;
    }
    if (sector < 1 || sector > MaxSector) ThrowOutside(where, "note sector", sector, 1, MaxSector);
    int k = FindNoteBySector(db, sector);
    if (k == 0) k = ++db.noteCount;
    NoteRecord& note = db.notes[k];
    note.sector = static_cast<SectorNumber>(sector);
    std::string_view text = line.size() > 6 ? std::string_view(line).substr(6, MaxNoteText) : "";
    note.textLength = static_cast<std::uint8_t>(text.size());
    text.copy(note.text.data(), text.size());
  }
  console.WriteText("Info for ");
  console.WriteInteger(db.noteCount);
  console.WriteLine(" notes ");
}

void ReadPortsSection(TextInput& in, SectorDatabase& db, TextOutput& console) {
  int count = in.ReadIntegerIn(kInt16Min, MaxPorts, "port count");
  in.SkipLine();
  for (int n = 1; n <= count; ++n) {
    int sector = in.ReadIntegerIn(1, MaxSector, "port sector");
    int k = FindPortBySector(db, sector);
    if (k == 0) k = ++db.portCount;
    PortRecord& port = db.ports[k];
    port.sector = static_cast<SectorNumber>(sector);
    for (int i = 1; i <= 3; ++i) {
      port.figures[i] =
          static_cast<std::int16_t>(in.ReadIntegerIn(kInt16Min, kInt16Max, "port figure"));
    }
    // Each optional group is present when the line goes on right after the
    // last value; once one is absent, the test stays true for the rest.
    bool more = !in.AtEndOfLine();
    for (int i = 1; i <= 3; ++i) {
      port.percents[i] =
          more ? static_cast<std::uint8_t>(in.ReadIntegerIn(0, MaxPercent, "port percent")) : 0;
    }
    more = more && !in.AtEndOfLine();
    for (int i = 1; i <= 3; ++i) {
      port.secondFigures[i] =
          more ? static_cast<std::int16_t>(in.ReadIntegerIn(kInt16Min, kInt16Max, "port figure"))
               : port.figures[i];
    }
    more = more && !in.AtEndOfLine();
    port.extra1 =
        more ? static_cast<std::uint16_t>(in.ReadIntegerIn(0, kUint16Max, "port extra value")) : 0;
    more = more && !in.AtEndOfLine();
    port.extra2 =
        more ? static_cast<std::uint16_t>(in.ReadIntegerIn(0, kUint16Max, "port extra value")) : 0;
    in.SkipLine();
  }
  console.WriteText("Info for ");
  console.WriteInteger(db.portCount);
  console.WriteLine(" ports");
}

void ReadSectorsSection(TextInput& in, SectorTable& sectors, TextOutput& console) {
  int records = 0;
  int ports = 0;
  int flagged = 0;
  std::string marker = in.ReadString();
  in.SkipLine();
  if (marker != kMarkerLine) {
    console.WriteText("Sector data missing?  Found ");
    console.WriteLine(marker);
  } else {
    // Blanks and line ends after the last record end the section, as the
    // end of the input itself does.
    while (!in.SkipBlanksToEnd()) {
      int s = in.ReadIntegerIn(1, MaxSector, "sector number");
      ++records;
      SectorRecord& sector = sectors[s];
      sector.explored = true;  // the file cannot tell more: a record is taken as a visit
      int warpCount = in.ReadIntegerIn(0, MaxWarps, "warp count");
      sector.warpCount = static_cast<std::uint8_t>(warpCount);
      for (int i = 1; i <= warpCount; ++i) {
        int warp = in.ReadIntegerIn(kInt16Min, kInt16Max, "warp");
        // A refused slot holds no warp, whatever an earlier record of the
        // same sector put there; the search skips it.
        bool valid = warp >= 1 && warp <= MaxSector;
        sector.warps[i] = valid ? static_cast<SectorNumber>(warp) : 0;
        if (!valid) {
          console.WriteText("bad data for sector ");
          console.WriteInteger(s);
          console.WriteLineEnd();
        }
      }
      int portClass = in.ReadIntegerIn(kInt16Min, kInt16Max, "port class");
      if (portClass != -1) {
        if (portClass < 0 || portClass > 8)
          ThrowOutside(in.Where(), "port class", portClass, -1, 8);
        sector.portClass = static_cast<std::int8_t>(portClass);
      }
      if (sector.portClass != -1) ++ports;
      sector.flags |= static_cast<std::uint16_t>(in.ReadIntegerIn(0, kInt16Max, "flags value"));
      if (sector.flags != 0) ++flagged;
      in.SkipLine();
    }
  }
  console.WriteText("Finished reading ");
  console.WriteInteger(records);
  console.WriteText(" sectors, ");
  console.WriteInteger(ports);
  console.WriteText(" ports, ");
  console.WriteInteger(flagged);
  console.WriteLine(" etc.");
}

}  // namespace quoralt
