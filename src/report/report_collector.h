// Gathers the reported sets of a run for a report written after the search,
// while the console's own format writes every line as before.
//
// Sets that protect the same sectors share one region: a region is stored
// once, and each set names it by number.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "analysis/report_format.h"

namespace quoralt {

struct CollectedSet {
  std::vector<int> members;  // ascending
  int region = 0;            // index into CollectedReport::regions
};

struct CollectedReport {
  // Sets by size, then in ascending lexicographic order of their members
  // (the order of the console's report); regions numbered in the order
  // their first set comes.
  std::vector<CollectedSet> sets;
  std::vector<std::vector<int>> regions;  // protected sectors, ascending
};

// A ReportFormat that writes exactly what `inner` writes and also records
// the set. Engines call it from several threads at once; the recording is
// guarded by a lock, and Take() puts the sets back into the report's order.
class CollectingFormat : public ReportFormat {
 public:
  explicit CollectingFormat(const ReportFormat& inner) : inner_(inner) {}
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override;
  // Everything recorded so far, sorted and numbered; the collector is empty after.
  CollectedReport Take();

 private:
  const ReportFormat& inner_;
  mutable std::mutex mutex_;
  // Region of each distinct protected list, in order of arrival; renumbered by Take().
  mutable std::map<std::vector<int>, int> regionIndex_;
  mutable std::vector<CollectedSet> sets_;
};

}  // namespace quoralt
