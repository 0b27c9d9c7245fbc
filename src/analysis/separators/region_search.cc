#include "analysis/separators/region_search.h"

#include <algorithm>
#include <cassert>

#include "analysis/engine/threads.h"

namespace quoralt {

RegionSearch::RegionSearch(const WarpGraph& g, int center, int maxSize)
    : g_(g),
      center_(center),
      maxSize_(maxSize),
      warpFromCenter_(g.sectorCount + 1, 0),
      state_(g.sectorCount),
      depths_(g, center, state_),
      flow_(g, center, state_, depths_),
      counted_(g.sectorCount + 1, 0) {
  for (const int t : g.succ[center]) warpFromCenter_[t] = 1;
}

void RegionSearch::FindFor(int x, std::vector<Separator>& found) {
  assert(x != center_);
  stack_.clear();
  JoinRegion(x);
  auto push = [&](int v) { stack_.push_back({v, 0, 0, Here()}); };
  if (int v = Examine(found)) push(v);
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.applied != 0) {
      Undo(f.before);
      assert(Consistent());
    }
    f.applied = 0;
    if (f.next == 0) {
      f.next = 1;
      if (static_cast<int>(state_.separator().size()) < maxSize_) {
        f.applied = 1;
        JoinSeparator(f.sector);
        if (int v = Examine(found)) push(v);
        continue;
      }
    }
    if (f.next == 1) {
      f.next = 2;
      f.applied = 2;
      JoinRegion(f.sector);
      if (int v = Examine(found)) push(v);
      continue;
    }
    stack_.pop_back();
  }
  Undo(Mark{});
  assert(Consistent());
}

void RegionSearch::JoinSeparator(int s) {
  state_.JoinSeparator(s);
  depths_.Disconnect(s, false);
  flow_.CutWays(s, true);
}

void RegionSearch::JoinRegion(int s) {
  state_.JoinRegion(s);
  // Where the center warps into the region, Examine stops at once, and the
  // depths need not be right.
  if (!warpFromCenter_[s]) depths_.Disconnect(s, true);
  flow_.CutWays(s, false);
}

int RegionSearch::Examine(std::vector<Separator>& found) {
  // One sector's search may take seconds: it lets the run's other threads
  // have their turn now and then (threads.h).
  if ((++examined_ & 255) == 0) CheckIn(nullptr);
  const std::vector<int>& region = state_.region();
  if (warpFromCenter_[region.back()]) return 0;
  assert(Consistent());
  // A minimal separator's members are all reached (a way to one through
  // the region would reach x), so an unreached member is a dead end and an
  // unreached undecided sector belongs to the region: it joins it at once,
  // and so may the sectors with warps into it (they keep every depth).
  for (int s : state_.separator()) {
    if (depths_.depth(s) == UndoableDepths::Unreached) return 0;
  }
  // Undecided sectors: the one the center reaches soonest is decided next
  // (deciding near the center first keeps the search small); they are
  // counted (each at most once) to skip the flow count when they all fit
  // in the separator anyway.
  countEpoch_.Advance([&] { std::fill(counted_.begin(), counted_.end(), 0); });
  const std::uint32_t counted = countEpoch_.value();
  int first = 0;
  int undecided = 0;
  for (std::size_t r = 0; r < region.size(); ++r) {
    const int z = region[r];
    for (const int p : g_.pred[z]) {
      if (state_.InRegion(p) || state_.InSeparator(p) || counted_[p] == counted) continue;
      if (depths_.depth(p) == UndoableDepths::Unreached) {
        state_.JoinRegion(p);
        flow_.CutWays(p, false);  // no way from the center passes p; a cycle may
        continue;
      }
      counted_[p] = counted;
      if (first == 0 || depths_.depth(p) < depths_.depth(first)) first = p;
      ++undecided;
    }
  }
  const int room = maxSize_ - static_cast<int>(state_.separator().size());
  if (first != 0) {
    if (undecided > room) {
      const int ways = flow_.DisjointWays(room + 1);
      assert(ways > room || flow_.Check(true).empty());
      if (ways > room) return 0;
    }
    return first;
  }
  // Complete: every sector with a warp into the region is a member, and
  // the center reaches each member, so each one is needed.
  Report(found);
  return 0;
}

void RegionSearch::Report(std::vector<Separator>& found) const {
  const std::vector<int>& separator = state_.separator();
  if (separator.empty()) return;
  Separator sep;
  sep.size = static_cast<int>(separator.size());
  for (int i = 0; i < sep.size; ++i) sep.sectors[i] = static_cast<SectorNumber>(separator[i]);
  if (closed_ != nullptr) {
    for (const int c : *closed_) {
      const auto warps = mapGraph_->succ[c];
      if (std::none_of(warps.begin(), warps.end(), [&](int t) { return state_.InRegion(t); })) {
        return;
      }
      assert(sep.size < MaxCutVertices);
      sep.sectors[sep.size++] = static_cast<SectorNumber>(c);
    }
  }
  for (int i = 1; i < sep.size; ++i) {  // insertion sort of at most five
    for (int j = i; j > 0 && sep.sectors[j - 1] > sep.sectors[j]; --j) {
      std::swap(sep.sectors[j - 1], sep.sectors[j]);
    }
  }
  found.push_back(sep);
}

bool RegionSearch::Consistent() const { return depths_.Check().empty() && flow_.Check().empty(); }

}  // namespace quoralt
