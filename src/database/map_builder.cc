#include "database/map_builder.h"

#include <algorithm>

#include "textio/run_error.h"
#include "textio/text_input.h"

namespace quoralt {

// The extra slot in listedAt_ lets sectors 1 to MaxUniverse index it directly, with slot 0 unused.
// A stated size must not exceed MaxUniverse, since Limit() returns it as it is.
MapBuilder::MapBuilder(std::string name, std::string placeKind, int statedSectors)
    : name_(std::move(name)),
      placeKind_(std::move(placeKind)),
      stated_(statedSectors),
      db_(std::make_unique<SectorDatabase>()),
      listedAt_(MaxUniverse + 1, 0) {
  InitDatabase(*db_);
}

std::string MapBuilder::Where(int place) const {
  return name_ + " " + placeKind_ + " " + std::to_string(place);
}

// The stated size wins even over a smaller declared one: with 5000 stated and 1000 declared,
// sector 3000 passes. Finish() uses the same order.
int MapBuilder::Limit() const {
  if (stated_ > 0) return stated_;
  if (declared_ > 0) return declared_;
  return MaxUniverse;
}

void MapBuilder::DeclareSectors(long long count, const std::string& where) {
  if (count < 1 || count > MaxUniverse) ThrowOutside(where, "sector count", count, 1, MaxUniverse);
  if (stated_ > 0 && count > stated_) {
    throw RunError(where + ": the map has " + std::to_string(count) +
                   " sectors, more than --sectors=" + std::to_string(stated_));
  }
  declared_ = static_cast<int>(count);
}

void MapBuilder::CheckSector(long long sector, std::string_view what, int place) const {
  if (sector < 1 || sector > Limit()) ThrowOutside(Where(place), what, sector, 1, Limit());
}

void MapBuilder::AddWarps(long long sector, const std::vector<long long>& warps, int place,
                          bool explored) {
  CheckSector(sector, "sector", place);
  if (warps.size() > static_cast<std::size_t>(MaxWarps)) {
    throw RunError(Where(place) + ": sector " + std::to_string(sector) + " has " +
                   std::to_string(warps.size()) + " warps, more than " + std::to_string(MaxWarps));
  }
  // Every warp is checked before the record is touched, so a number out of range throws with
  // nothing half stored.
  for (long long w : warps) CheckSector(w, "warp", place);
  const int s = static_cast<int>(sector);
  SectorRecord& record = db_->sectors[s];
  // This precedes the test for a repeat, which returns early; otherwise a second listing could not
  // mark the sector explored.
  record.explored = record.explored || explored;
  if (listedAt_[s] != 0) {
    // Warps are stored from index 1. Sorted copies are compared, so 2 3 matches 3 2 while 2 2 3
    // does not match 2 3, and the record keeps the order first given.
    std::vector<long long> before(record.warps.begin() + 1,
                                  record.warps.begin() + 1 + record.warpCount);
    std::vector<long long> now = warps;
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    if (before != now) {
      throw RunError(Where(place) + ": sector " + std::to_string(s) +
                     " is listed again with other warps than at " + placeKind_ + " " +
                     std::to_string(listedAt_[s]));
    }
    return;
  }
  // The place must not be 0, which would leave the sector looking unlisted.
  listedAt_[s] = place;
  record.warpCount = static_cast<std::uint8_t>(warps.size());
  for (std::size_t i = 0; i < warps.size(); ++i) {
    record.warps[i + 1] = static_cast<SectorNumber>(warps[i]);
    // Targets count too: if sector 1 warps to 7 and no size is known, the map gets 7 sectors.
    largestSeen_ = std::max(largestSeen_, static_cast<int>(warps[i]));
  }
  largestSeen_ = std::max(largestSeen_, s);
  anyListed_ = true;
  anyWarps_ = anyWarps_ || !warps.empty();
}

// A later call for the same sector replaces the class. The sector does not become listed by this,
// so its warps can still be added afterwards.
void MapBuilder::SetPort(long long sector, int portClass, int place) {
  CheckSector(sector, "port sector", place);
  db_->sectors[sector].portClass = static_cast<std::int8_t>(portClass);
  largestSeen_ = std::max(largestSeen_, static_cast<int>(sector));
}

void MapBuilder::SetSpaceDock(long long sector, const std::string& where) {
  if (sector == 0) return;
  if (sector < 1 || sector > Limit()) ThrowOutside(where, "Space Dock sector", sector, 1, Limit());
  db_->spaceDock = static_cast<SectorNumber>(sector);
  largestSeen_ = std::max(largestSeen_, static_cast<int>(sector));
}

std::unique_ptr<SectorDatabase> MapBuilder::Finish() {
  // With no size known and nothing stored, the map still has one sector.
  db_->sectorCount = stated_ > 0 ? stated_ : declared_ > 0 ? declared_ : std::max(1, largestSeen_);
  return std::move(db_);
}

// Warps are counted one way, so two sectors that lead to each other add 2. Class 0 counts as a
// port, since only -1 means none.
void WriteMapAccount(TextOutput& out, std::string_view title, const SectorDatabase& db) {
  long long warps = 0;
  int ports = 0;
  for (int s = 1; s <= db.sectorCount; ++s) {
    warps += db.sectors[s].warpCount;
    if (db.sectors[s].portClass != -1) ++ports;
  }
  out.WriteText("Finished reading ");
  out.WriteText(title);
  out.WriteText(": ");
  out.WriteInteger(db.sectorCount);
  out.WriteText(" sectors");
  // Written only when there are some, so that the line of a fully explored
  // map stays as it always was.
  if (const int unexplored = CountUnexplored(db); unexplored != 0) {
    out.WriteText(" (");
    out.WriteInteger(unexplored);
    out.WriteText(" unexplored)");
  }
  out.WriteText(", ");
  out.WriteInteger(warps);
  out.WriteText(" warps, ");
  out.WriteInteger(ports);
  out.WriteText(" ports, Space Dock ");
  if (db.spaceDock == 0) {
    out.WriteText("unknown");
  } else {
    out.WriteInteger(db.spaceDock);
  }
  out.WriteLineEnd();
}

}  // namespace quoralt
