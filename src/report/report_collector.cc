#include "report/report_collector.h"

#include <algorithm>

namespace quoralt {

void CollectingFormat::AppendRecord(std::string& out, std::span<const int> members,
                                    std::span<const int> protectedSectors) const {
  inner_.AppendRecord(out, members, protectedSectors);
  std::vector<int> region(protectedSectors.begin(), protectedSectors.end());
  std::lock_guard<std::mutex> lock(mutex_);
  auto [it, added] =
      regionIndex_.try_emplace(std::move(region), static_cast<int>(regionIndex_.size()));
  sets_.push_back(CollectedSet{std::vector<int>(members.begin(), members.end()), it->second});
}

CollectedReport CollectingFormat::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const std::vector<int>*> byArrival(regionIndex_.size());
  for (const auto& [sectors, index] : regionIndex_) byArrival[index] = &sectors;
  std::sort(sets_.begin(), sets_.end(), [](const CollectedSet& a, const CollectedSet& b) {
    // Smaller sets first (a report of minimal sets holds several
    // sizes), each size in lexicographic order: the console's order.
    if (a.members.size() != b.members.size()) return a.members.size() < b.members.size();
    return a.members < b.members;
  });

  CollectedReport report;
  std::vector<int> renumbered(byArrival.size(), -1);
  for (CollectedSet& set : sets_) {
    int& index = renumbered[set.region];
    if (index < 0) {
      index = static_cast<int>(report.regions.size());
      report.regions.push_back(*byArrival[set.region]);
    }
    set.region = index;
  }
  report.sets = std::move(sets_);
  sets_.clear();
  regionIndex_.clear();
  return report;
}

}  // namespace quoralt
