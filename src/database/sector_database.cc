#include "database/sector_database.h"

namespace quoralt {

void InitDatabase(SectorDatabase& db) {
  db.sectorCount = MaxSector;
  db.spaceDock = 0;
  db.noteCount = 0;
  db.portCount = 0;
  for (int i = 1; i <= MaxPorts; ++i) {
    PortRecord& port = db.ports[i];
    port.sector = 1;  // the lowest value of its range, not 0
    port.figures = {};
    port.percents = {};
    port.secondFigures = {};
    port.extra1 = 0;
    port.extra2 = 0;
  }
  for (int s = 1; s <= MaxUniverse; ++s) {
    db.sectors[s].warpCount = 0;
    db.sectors[s].portClass = -1;
    db.sectors[s].explored = false;
    db.sectors[s].flags = 0;
  }
}

int CountUnexplored(const SectorDatabase& db) {
  int count = 0;
  for (int s = 1; s <= db.sectorCount; ++s) count += db.sectors[s].explored ? 0 : 1;
  return count;
}

int FindPortBySector(const SectorDatabase& db, int sector) {
  int found = 0;
  for (int i = 1; i <= db.portCount; ++i) {
    if (db.ports[i].sector == sector) found = i;
  }
  return found;
}

int FindNoteBySector(const SectorDatabase& db, int sector) {
  int found = 0;
  for (int i = 1; i <= db.noteCount; ++i) {
    if (db.notes[i].sector == sector) found = i;
  }
  return found;
}

}  // namespace quoralt
