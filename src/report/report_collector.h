// Gathers the reported sets of a run for a report written after the search,
// while the console's own format writes every line as before. It observes
// the sets on the thread that writes the report, in the report's order.
//
// Sets that protect the same sectors share one region: a region is stored
// once, and each set names it by number.
#pragma once

#include <map>
#include <span>
#include <vector>

#include "analysis/engine/engine.h"

namespace quoralt {

struct CollectedSet {
  std::vector<int> members;  // ascending
  int region = 0;            // index into CollectedReport::regions
};

struct CollectedReport {
  // Sets in the report's order (by size, then in ascending lexicographic
  // order of their members); regions numbered in the order their first set
  // comes.
  std::vector<CollectedSet> sets;
  std::vector<std::vector<int>> regions;  // protected sectors, ascending
};

class ReportCollector : public SetObserver {
 public:
  void Observe(std::span<const int> members, std::span<const int> protectedSectors,
               bool written) override;
  // Everything recorded so far; the collector is empty after.
  CollectedReport Take();

 private:
  std::map<std::vector<int>, int> regionIndex_;  // the region of each protected list
  CollectedReport report_;
};

}  // namespace quoralt
