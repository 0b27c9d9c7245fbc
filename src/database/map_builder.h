// Builds the in-memory map from what a map reader finds, with the checks
// every format shares: the universe's size, sectors and warps within it,
// at most MaxWarps warps, and a sector never listed twice with different
// warps. Also writes the one account line after a map is loaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/sector_database.h"
#include "textio/text_output.h"

namespace quoralt {

class MapBuilder {
 public:
  // `placeKind` names the reader's places in messages ("line", "record");
  // `statedSectors` is the size given on the command line, 0 when none.
  MapBuilder(std::string name, std::string placeKind, int statedSectors);

  // "<name> <placeKind> <place>", the prefix of a message.
  std::string Where(int place) const;
  // "<name> header".
  std::string HeaderWhere() const { return name_ + " header"; }

  // The size the file itself declares. Throws RunError at `where` when it
  // is outside 1..MaxUniverse or larger than the stated size.
  void DeclareSectors(long long count, const std::string& where);

  // Checks that `sector` lies within the universe as far as it is known
  // (the stated or declared size, else MaxUniverse); `what` names it.
  void CheckSector(long long sector, std::string_view what, int place) const;

  // Sets the warps of `sector` and, when `explored`, marks them as all the
  // sector has. A sector listed again must have the same warps (in any
  // order); it is explored when any of its listings says so.
  void AddWarps(long long sector, const std::vector<long long>& warps, int place,
                bool explored = true);
  // REQUIRES: portClass is -1 (no port) or 0..8.
  void SetPort(long long sector, int portClass, int place);
  // 0: unknown.
  void SetSpaceDock(long long sector, const std::string& where);

  // True once any sector has been listed, with warps or without.
  bool anyListed() const { return anyListed_; }
  // True once any sector has been given at least one warp.
  bool anyWarps() const { return anyWarps_; }

  // The map: sectors 1..N, where N is the stated size, else the declared
  // one, else the largest sector number seen.
  std::unique_ptr<SectorDatabase> Finish();

 private:
  int Limit() const;

  std::string name_;
  std::string placeKind_;
  int stated_;
  int declared_ = 0;
  int largestSeen_ = 0;
  bool anyListed_ = false;
  bool anyWarps_ = false;
  std::unique_ptr<SectorDatabase> db_;
  std::vector<int> listedAt_;  // per sector: place of its warp line, 0 when not yet listed
};

// The account line after loading: "Finished reading <title>: <N> sectors,
// <W> warps, <P> ports, Space Dock <S>" ("Space Dock unknown" for 0), with
// " (<U> unexplored)" after "sectors" when U, the sectors whose own warps
// the map does not give, is not 0.
void WriteMapAccount(TextOutput& out, std::string_view title, const SectorDatabase& db);

}  // namespace quoralt
