// Gathers what the HTML page shows of the reported sets of a run, while the
// console's own format writes every line as before. It observes the sets
// on the thread that writes the report, in the report's order, and keeps
// no more than the page shows: the first sets of the table, the first
// regions with what their pictures need, each sector's colour on the
// overview, and a count of the distinct regions (in a RegionTally).
//
// Sets that protect the same sectors share one region, numbered in the
// order its first set comes.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/output/region_details.h"
#include "database/sector_database.h"
#include "report/region_picture.h"
#include "report/region_tally.h"

namespace quoralt {

struct PageLimits {
  // Table rows on one page; the rest are counted. A browser still opens a
  // page of this many rows quickly, not one of the millions a run may report.
  int maxRows = 20000;
  int maxPictures = 500;                 // region pictures on one page; the rest are counted
  int maxDrawnRegion = kMaxDrawnRegion;  // a larger region is one node with its size
  // A universe up to this size is drawn whole; a larger one gets the
  // report's overview instead (report_overview.h), of its first regions.
  int maxOverviewSectors = 5000;
  int maxOverviewRegions = 40;  // at most maxPictures: the overview links to their pictures
  int layoutWorkers = 8;         // processes that lay out pictures at once
};

struct CollectedSet {
  std::vector<int> members;  // ascending
  int region = 0;            // index into CollectedReport::regions
};

struct CollectedReport {
  long long setCount = 0;     // sets reported
  long long regionCount = 0;  // distinct regions they protect
  // The first maxRows sets, in the report's order (by size, then in
  // ascending lexicographic order of their members).
  std::vector<CollectedSet> sets;
  // The first regions (protected sectors, ascending): all that `sets`
  // protect, and at least the first maxPictures.
  std::vector<std::vector<int>> regions;
  // The first min(regionCount, maxPictures) regions, as their pictures show them.
  std::vector<RegionScene> scenes;
  // Each sector's colour on the overview, the number of the smallest region
  // that holds it (of equal ones, the first), or -1; empty for a universe
  // larger than maxOverviewSectors.
  std::vector<int> overviewColour;
};

class ReportCollector : public SetObserver {
 public:
  // `scratchBeside`: a path in whose directory the count of distinct
  // regions may spill (see RegionTally).
  ReportCollector(const SectorDatabase& db, int sectorCount, int center,
                  const PageLimits& limits = PageLimits{}, std::string scratchBeside = "",
                  std::size_t tallyBudget = RegionTally::kDefaultBudget);
  ~ReportCollector() override;
  ReportCollector(const ReportCollector&) = delete;
  ReportCollector& operator=(const ReportCollector&) = delete;

  void Observe(std::span<const int> members, std::span<const int> protectedSectors,
               bool written) override;
  // Everything recorded; call once, after the search. Throws RunError when
  // the scratch file failed.
  CollectedReport Take();

 private:
  // What the sets of one drawn region have in common so far.
  struct PartScene {
    std::vector<int> doors;  // in the order the sets bring them
    std::vector<WayIn> wayIns;
    std::vector<int> kept;  // members no door, closed by every set so far
    bool seen = false;
  };
  class ClosedSearch;
  void AddToScene(int region, std::span<const int> members);
  void Colour(std::span<const int> region, long long tag);

  PageLimits limits_;
  RegionDetailer detailer_;
  std::map<std::vector<int>, int> regionIndex_;  // the region of each protected list kept
  CollectedReport report_;
  std::vector<PartScene> scenes_;
  std::unique_ptr<ClosedSearch> search_;  // the doors' way-in sectors
  RegionTally tally_;                     // the regions past those kept
  // Per sector, for the overview: the size of the smallest region holding
  // it so far, and that region: its number, or -1 - its first set.
  std::vector<int> smallest_;
  std::vector<long long> smallestRegion_;
};

}  // namespace quoralt
