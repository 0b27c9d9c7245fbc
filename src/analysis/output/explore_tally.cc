#include "analysis/output/explore_tally.h"

#include <algorithm>

namespace quoralt {

ExploreTally::ExploreTally(int sectorCount)
    : regions_(sectorCount + 1, 0), labels_(sectorCount + 1) {}

void ExploreTally::Add(bool provisional, std::span<const int> inside, std::span<const int> around,
                       const std::string& label) {
  if (!provisional || (provisional_ > 0 && label == last_)) return;
  last_ = label;
  ++provisional_;
  for (const std::span<const int> list : {inside, around}) {
    for (const int s : list) {
      if (regions_[s]++ == 0) ++waitedOn_;
      if (labels_[s].size() < kLabelsKept) labels_[s].push_back(label);
    }
  }
}

std::vector<ExploreTally::Lead> ExploreTally::Best(std::size_t count,
                                                   const RegionDetailer& detailer) const {
  std::vector<int> sectors;
  for (int s = 1; s < static_cast<int>(regions_.size()); ++s) {
    if (regions_[s] > 0) sectors.push_back(s);
  }
  auto better = [&](int a, int b) {
    if (regions_[a] != regions_[b]) return regions_[a] > regions_[b];
    const unsigned da = static_cast<unsigned>(detailer.FromCenter(a));  // -1 last
    const unsigned db = static_cast<unsigned>(detailer.FromCenter(b));
    return da != db ? da < db : a < b;
  };
  const std::size_t kept = std::min(count, sectors.size());
  std::partial_sort(sectors.begin(), sectors.begin() + kept, sectors.end(), better);
  std::vector<Lead> best;
  for (std::size_t i = 0; i < kept; ++i) {
    const int s = sectors[i];
    best.push_back({s, detailer.FromCenter(s), regions_[s], labels_[s]});
  }
  return best;
}

}  // namespace quoralt
