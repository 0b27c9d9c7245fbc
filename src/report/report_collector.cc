/*
 * Turns observed sets into a deduplicated record: each distinct protected list gets a number on
 * first sight.
 */
#include "report/report_collector.h"

#include <utility>

namespace quoralt {

void ReportCollector::Observe(std::span<const int> members, std::span<const int> protectedSectors,
                              bool /*written*/) {
  std::vector<int> region(protectedSectors.begin(), protectedSectors.end());
  const auto [it, added] =
      regionIndex_.try_emplace(region, static_cast<int>(report_.regions.size()));
  // The map holds its own copy of the list as key, so the vector can be moved.
  if (added) report_.regions.push_back(std::move(region));
  report_.sets.push_back(
      CollectedSet{std::vector<int>(members.begin(), members.end()), it->second});
}

CollectedReport ReportCollector::Take() {
  // Old entries would number later sets into an emptied list.
  regionIndex_.clear();
  return std::exchange(report_, CollectedReport{});
}

}  // namespace quoralt
