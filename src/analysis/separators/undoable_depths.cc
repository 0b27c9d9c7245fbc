#include "analysis/separators/undoable_depths.h"

#include <algorithm>
#include <deque>

namespace quoralt {

UndoableDepths::UndoableDepths(const WarpGraph& g, int center, const RegionState& state,
                               std::size_t changeLimit, std::uint32_t epochLimit)
    : g_(g),
      center_(center),
      state_(state),
      depth_(g.sectorCount + 1, Unreached),
      changeLimit_(changeLimit != 0 ? changeLimit
                                    : static_cast<std::size_t>(g.sectorCount) / 8 + 2),
      fresh_(g.sectorCount + 1, Unreached),
      queue_(g.sectorCount + 1),
      mark_(g.sectorCount + 1, 0),
      epoch_(epochLimit) {
  Search(depth_);
}

void UndoableDepths::Search(std::vector<int>& depth) {
  std::fill(depth.begin(), depth.end(), Unreached);
  int tail = 0;
  depth[center_] = 0;
  queue_[tail++] = static_cast<SectorNumber>(center_);
  for (int head = 0; head < tail; ++head) {
    const int s = queue_[head];
    if (state_.InSeparator(s)) continue;
    for (const int t : g_.succ[s]) {
      if (!state_.InRegion(t) && depth[t] == Unreached) {
        depth[t] = depth[s] + 1;
        queue_[tail++] = static_cast<SectorNumber>(t);
      }
    }
  }
}

void UndoableDepths::Redo() {
  Search(fresh_);
  for (int s = 1; s <= g_.sectorCount; ++s) {
    if (fresh_[s] != depth_[s]) Set(s, fresh_[s]);
  }
}

// A sector keeps its depth d when a sector at depth d - 1 that it is
// entered from keeps its own and may still be left; so the sectors that
// change are found one depth at a time from p's warps. Their new depths
// come from the sectors that kept theirs, in order of depth (a search by
// least depth first, as every warp counts one).
void UndoableDepths::Disconnect(int p, bool unreached) {
  const int from = depth_[p];
  if (from == Unreached) return;
  if (unreached) Set(p, Unreached);
  epoch_.Advance([&] { std::fill(mark_.begin(), mark_.end(), 0); });
  const std::uint32_t mayChange = epoch_.first();
  const std::uint32_t changes = epoch_.second();
  changed_.clear();
  level_.clear();
  for (const int t : g_.succ[p]) {
    if (depth_[t] == from + 1 && mark_[t] < mayChange) {
      mark_[t] = mayChange;
      level_.push_back(t);
    }
  }
  // The region's sectors are unreached and separator members are never
  // left, so neither keeps a sector's depth.
  auto keepsDepth = [&](int s, int depth) {
    return depth_[s] == depth && !state_.InSeparator(s) && mark_[s] != changes;
  };
  for (int depth = from + 1; !level_.empty(); ++depth) {
    nextLevel_.clear();
    for (const int t : level_) {
      bool kept = false;
      for (const int s : g_.pred[t]) {
        if (keepsDepth(s, depth - 1)) {
          kept = true;
          break;
        }
      }
      if (kept) continue;
      if (changed_.size() >= changeLimit_) {
        Redo();
        return;
      }
      mark_[t] = changes;
      changed_.push_back(t);
      if (state_.InSeparator(t)) continue;
      for (const int u : g_.succ[t]) {
        if (depth_[u] == depth + 1 && mark_[u] < mayChange) {
          mark_[u] = mayChange;
          nextLevel_.push_back(u);
        }
      }
    }
    std::swap(level_, nextLevel_);
  }
  heap_.clear();
  auto later = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return a.first > b.first;
  };
  for (const int t : changed_) {
    int best = Unreached;
    for (const int s : g_.pred[t]) {
      if (mark_[s] != changes && depth_[s] != Unreached && !state_.InSeparator(s)) {
        best = std::min(best, depth_[s] + 1);
      }
    }
    Set(t, best);
    if (best != Unreached) heap_.emplace_back(best, t);
  }
  std::make_heap(heap_.begin(), heap_.end(), later);
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const auto [depth, t] = heap_.back();
    heap_.pop_back();
    if (depth != depth_[t] || state_.InSeparator(t)) continue;
    for (const int u : g_.succ[t]) {
      if (mark_[u] == changes && depth_[u] > depth + 1) {
        depth_[u] = depth + 1;  // logged already, when its change began
        heap_.emplace_back(depth + 1, u);
        std::push_heap(heap_.begin(), heap_.end(), later);
      }
    }
  }
}

std::string UndoableDepths::Check() const {
  const int n = g_.sectorCount;
  std::vector<int> expected(n + 1, Unreached);
  std::deque<int> queue;
  if (!state_.InRegion(center_)) {
    expected[center_] = 0;
    queue.push_back(center_);
  }
  while (!queue.empty()) {
    const int s = queue.front();
    queue.pop_front();
    if (state_.InSeparator(s)) continue;  // entered, never left
    for (const int t : g_.succ[s]) {
      if (state_.InRegion(t) || expected[t] != Unreached) continue;
      expected[t] = expected[s] + 1;
      queue.push_back(t);
    }
  }
  for (int s = 1; s <= n; ++s) {
    if (depth_[s] != expected[s]) {
      auto show = [](int d) {
        return d == Unreached ? std::string("unreached") : std::to_string(d);
      };
      return "sector " + std::to_string(s) + " has depth " + show(depth_[s]) + ", a search finds " +
             show(expected[s]);
    }
  }
  return "";
}

}  // namespace quoralt
