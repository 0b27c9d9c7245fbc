// The in-memory picture of one universe: every sector's warps, port class and
// flags, the port and note tables, and the Space Dock location.
//
// All tables have fixed capacities and are indexed from 1; slot 0 of every
// table is a dummy that no operation reads. The sector table holds room for
// the largest universe, MaxUniverse sectors; sectors 1..sectorCount are the
// universe loaded, and every warp in use leads to one of them. Records 1..noteCount of `notes`,
// 1..portCount of `ports` and warps 1..warpCount of a sector are in use;
// later ones are ignored. A sector is explored when the map gives its own
// warps; one known only as a warp's target is not, and may have more warps
// out than the map shows. Within the records in use each sector occurs at
// most once per table (the readers look a sector up before adding it). Every
// stored value lies within its field's declared range; the readers check it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quoralt {

// A sector number as stored: two bytes, in the record's warp slots and in
// every compact list, set and queue of sectors. 1..MaxUniverse; 0 where a
// field may name none. Unsigned because no stored sector is ever negative
// (a reader stores 0 for a warp it refuses). Code that computes with a
// sector, or passes one at a time, uses int.
using SectorNumber = std::uint16_t;

// The universe of a sector database file: the file format holds sectors
// 1..MaxSector and no others.
inline constexpr int MaxSector = 1000;
// The largest universe any map may describe (the game servers' own limit).
inline constexpr int MaxUniverse = 30000;
inline constexpr int MaxWarps = 6;
inline constexpr int MaxPorts = 420;
inline constexpr int MaxNotes = 400;
inline constexpr int MaxNoteText = 40;
// A port's percentages run 0..MaxPercent.
inline constexpr int MaxPercent = 100;

// Marks a sector closed off during the analysis: it may be entered, not left.
inline constexpr std::uint16_t BlockedFlag = 0x10;

// One boolean per sector, indexed by sector number; entry 0 is unused.
using SectorSet = std::array<bool, MaxUniverse + 1>;

struct SectorRecord {
  std::uint8_t warpCount;                        // 0..MaxWarps
  std::array<SectorNumber, MaxWarps + 1> warps;  // 1..warpCount in use; a slot that
                                                 // the reader refused holds 0
  std::int8_t portClass;                         // -1 (no port) or 0..8
  // The sector's own warps are known: the map lists the sector itself, not
  // only warps into it. What counts as listed depends on the format (see
  // the readers); a database file counts every sector it has a record for.
  bool explored;
  std::uint16_t flags;  // bits from the file, plus BlockedFlag
};

struct PortRecord {
  SectorNumber sector;                        // the key; 1..MaxSector
  std::array<std::int16_t, 4> figures;        // 1..3 in use
  std::array<std::uint8_t, 4> percents;       // 1..3 in use, each 0..MaxPercent
  std::array<std::int16_t, 4> secondFigures;  // 1..3 in use
  std::uint16_t extra1;
  std::uint16_t extra2;
};

struct NoteRecord {
  SectorNumber sector;  // the key; 1..MaxSector (0 only in a record never written)
  std::uint8_t textLength;
  std::array<char, MaxNoteText> text;  // the first textLength characters
};

inline std::string_view NoteText(const NoteRecord& note) {
  return std::string_view(note.text.data(), note.textLength);
}

using SectorTable = std::array<SectorRecord, MaxUniverse + 1>;

struct SectorDatabase {
  int sectorCount;         // 1..MaxUniverse: the universe is sectors 1..sectorCount
  SectorNumber spaceDock;  // 0..sectorCount; 0: no location recorded
  std::int16_t noteCount;  // 0..MaxNotes
  std::array<NoteRecord, MaxNotes + 1> notes;
  std::int16_t portCount;  // 0..MaxPorts
  std::array<PortRecord, MaxPorts + 1> ports;
  SectorTable sectors;
};

// Empties the database and sets a universe of MaxSector sectors: no Space
// Dock, no notes, no ports, and every sector without warps, without a port
// class, without flags and unexplored. Note records and warp slots are left
// as they are; the zero counts put them out of use.
void InitDatabase(SectorDatabase& db);

// The sectors of 1..db.sectorCount whose own warps the map does not give.
int CountUnexplored(const SectorDatabase& db);

// Index of the port record in use for `sector`, 0 if none (the highest index
// when several match, a state the readers never produce).
int FindPortBySector(const SectorDatabase& db, int sector);
// Index of the note in use for `sector`, 0 if none; sector 0 never matches.
int FindNoteBySector(const SectorDatabase& db, int sector);

}  // namespace quoralt
