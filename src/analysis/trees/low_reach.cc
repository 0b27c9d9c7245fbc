#include "analysis/trees/low_reach.h"

#include <algorithm>

namespace quoralt {

LowReach::LowReach(int sectorCount, std::uint32_t epochLimit)
    : epoch_(epochLimit), mark_(static_cast<std::size_t>(sectorCount) + 1, 0) {
  queue_.reserve(static_cast<std::size_t>(sectorCount) + 1);
}

void LowReach::Start(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                     int below) {
  g_ = &g;
  closed_ = &closed;
  center_ = center;
  below_ = below;
  count_ = 0;
  epoch_.Advance([&] { std::fill(mark_.begin(), mark_.end(), 0); });
  queue_.clear();
  Reach(center);
  Spread();
}

void LowReach::RaiseTo(int below) {
  for (; below_ < below; ++below_) {
    // A sector numbered below_ that waits is left from now on.
    if (below_ >= 1 && below_ <= g_->sectorCount && Holds(below_) && below_ != center_ &&
        !(*closed_)[below_])
      queue_.push_back(static_cast<std::uint16_t>(below_));
  }
  Spread();
}

void LowReach::Reach(int sector) {
  mark_[sector] = epoch_.value();
  ++count_;
  if (sector == center_ || (sector < below_ && !(*closed_)[sector]))
    queue_.push_back(static_cast<std::uint16_t>(sector));
}

void LowReach::Spread() {
  while (!queue_.empty()) {
    const int s = queue_.back();
    queue_.pop_back();
    for (int t : g_->succ[s]) {
      if (!Holds(t)) Reach(t);
    }
  }
}

}  // namespace quoralt
