// Helpers that the fuzz targets share: a search run the way the driver runs
// it, and a failure that libFuzzer records as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/engine/engine.h"
#include "database/sector_database.h"

namespace quoralt {

// Prints `what` on standard error and aborts, so that libFuzzer keeps the
// input that caused it.
[[noreturn]] void Finding(const std::string& what);

// REQUIRES: no sector is blocked; query.center is 1..query.sectorCount.
// Computes the base set as the driver does, runs `engine` and returns the
// report it wrote.
std::string RunSearch(const BlockingSetEngine& engine, SectorDatabase& db,
                      const SearchQuery& query);

// Checks what every reader must leave: counts and values within their
// fields' ranges and no warp slot in use outside 0..db.sectorCount.
void CheckDatabase(const SectorDatabase& db);

// The body of a map reader's target: `load` reads `bytes` into an empty
// database and returns false when they are no map (a RunError it throws
// means the same); what it loaded is checked with CheckDatabase and
// searched for k = 1 from the Space Dock, or sector 1 when none is known.
using MapLoader = std::function<bool(std::string_view bytes, SectorDatabase& db)>;
void LoadAndSearch(const std::uint8_t* data, std::size_t size, const MapLoader& load);

}  // namespace quoralt
