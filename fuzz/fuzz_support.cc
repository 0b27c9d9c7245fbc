/*
 * Runs one search or one map load and turns a broken rule into an abort. LoadAndSearch gives the
 * loader a fresh database, has CheckDatabase bound its counts and indexes, then passes it to
 * RunSearch. That order matters, because the search indexes sectors by the loaded warps and
 * center. RunSearch also checks afterwards that the engine left no sector blocked.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "analysis/graph/reachability.h"
#include "analysis/trees/tree_engine.h"
#include "textio/run_error.h"
#include "textio/text_output.h"

namespace quoralt {

void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

std::string RunSearch(const BlockingSetEngine& engine, SectorDatabase& db,
                      const SearchQuery& query) {
  // Declared outside the block so that it outlives the output writing into it; the output is
  // destroyed, with nothing left to hand over, before the report is returned.
  std::string report;
  {
    TextOutput out(MakeStringSink(report), false);
    auto baseSet = std::make_unique<SectorSet>();
    int baseCount = CountReachable(db.sectors, query.center, *baseSet, out, query.sectorCount);
    engine.Search(db, query, *baseSet, baseCount, out);
  }
  for (int s = 1; s <= query.sectorCount; ++s) {
    if (db.sectors[s].flags & BlockedFlag)
      Finding("a search left sector " + std::to_string(s) + " blocked");
  }
  return report;
}

void CheckDatabase(const SectorDatabase& db) {
  const int n = db.sectorCount;
  // Comes first because n bounds the sector checks and the last loop; Finding does not return, so
  // later lines can rely on it.
  if (n < 1 || n > MaxUniverse) Finding("universe size out of range");
  if (db.spaceDock < 0 || db.spaceDock > n) Finding("Space Dock out of range");
  if (db.noteCount < 0 || db.noteCount > MaxNotes) Finding("note count out of range");
  if (db.portCount < 0 || db.portCount > MaxPorts) Finding("port count out of range");
  for (int i = 1; i <= db.noteCount; ++i) {
    const NoteRecord& note = db.notes[i];
    if (note.sector < 1 || note.sector > n) Finding("note sector out of range");
    if (note.textLength > MaxNoteText) Finding("note text too long");
  }
  for (int i = 1; i <= db.portCount; ++i) {
    const PortRecord& port = db.ports[i];
    if (port.sector < 1 || port.sector > n) Finding("port sector out of range");
    for (int j = 1; j <= 3; ++j) {
      if (port.percents[j] > 100) Finding("port percent out of range");
    }
  }
  for (int s = 1; s <= n; ++s) {
    const SectorRecord& sector = db.sectors[s];
    if (sector.warpCount > MaxWarps) Finding("warp count out of range");
    if (sector.portClass < -1 || sector.portClass > 8) Finding("port class out of range");
    for (int i = 1; i <= sector.warpCount; ++i) {
      // 0 passes: it marks a slot in use whose warp the reader refused.
      if (sector.warps[i] < 0 || sector.warps[i] > n) Finding("warp out of range");
    }
  }
}

void LoadAndSearch(const std::uint8_t* data, std::size_t size, const MapLoader& load) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  try {
    if (!load(std::string_view(reinterpret_cast<const char*>(data), size), *db)) return;
  } catch (const RunError&) {
    return;
  }
  CheckDatabase(*db);
  // Blocked flags left by loading would shrink the base set and trip RunSearch's closing check.
  ClearBlocked(*db, db->sectorCount);
  SearchQuery query;
  query.sectorCount = db->sectorCount;
  // CheckDatabase has already held spaceDock to 0..n, so 0 falls back to sector 1, which exists
  // since n is at least 1.
  query.center = db->spaceDock >= 1 ? db->spaceDock : 1;
  query.minimum = 0;
  query.k = 1;
  query.threads = 1;
  std::unique_ptr<BlockingSetEngine> engine = MakeTreeEngine();
  RunSearch(*engine, *db, query);
}

}  // namespace quoralt
