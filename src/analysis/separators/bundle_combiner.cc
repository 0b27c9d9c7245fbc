#include "analysis/separators/bundle_combiner.h"

#include <algorithm>
#include <span>

#include "analysis/engine/threads.h"

namespace quoralt {

void Combiner::AddBundle(int rank, int delta) {
  for (SectorNumber s : bundles_.sectors[rank]) used_[s] = delta > 0;
  const std::span<const SectorNumber> cut = bundles_.Cut(rank);
  for (SectorNumber x : cut) {
    if (delta > 0 ? cover_[x]++ == 0 : --cover_[x] == 0) covered_ += delta;
  }
  if (delta > 0 && budget_.workLimit != 0) {
    work_ += bundles_.sectors[rank].size() + cut.size();
    if (work_ >= kWorkShare) {
      budget_.TakeWork(work_);
      work_ = 0;
    }
  }
}

// Adds the bundle of `rank` (`size` sectors, `room` left before it) to the
// combination and goes on from there.
void Combiner::Choose(int rank, int size, int room) {
  if (overflowed_ || budget_.exceeded.load(std::memory_order_relaxed)) return;
  AddBundle(rank, 1);
  chosen_.push_back(rank);
  if (covered_ > minimum_) {
    Consider();  // a larger set would not be minimal
  } else if (room > size) {
    CombineBundles(rank, room - size);
  }
  chosen_.pop_back();
  AddBundle(rank, -1);
}

// Adds a bundle that begins in [secondLo, secondHi], disjoint from those
// chosen, and goes on with bundles above its first sector, of any rank.
void Combiner::ChooseSecond(int secondLo, int secondHi, int room) {
  for (int second = secondLo; second <= secondHi && !overflowed_; ++second) {
    for (const int rank : bundles_.ranksBySmallest[second]) {
      std::span<const SectorNumber> bundle = bundles_.sectors[rank];
      const int size = static_cast<int>(bundle.size());
      if (size > room) continue;
      bool disjoint = true;
      for (SectorNumber s : bundle) disjoint = disjoint && !used_[s];
      if (!disjoint) continue;
      AddBundle(rank, 1);
      chosen_.push_back(rank);
      if (covered_ > minimum_) {
        Consider();
      } else if (room > size) {
        floor_ = second;
        CombineBundles(-1, room - size);
      }
      chosen_.pop_back();
      AddBundle(rank, -1);
    }
  }
}

// Chooses further bundles, ranked after lastRank, with `room` sectors left.
void Combiner::CombineBundles(int lastRank, int room) {
  for (int size = 1; size <= room && !overflowed_; ++size) {
    const std::vector<int>& ranks = bundles_.ranksBySize[size];
    auto at = std::upper_bound(ranks.begin(), ranks.end(), lastRank);
    for (; at != ranks.end(); ++at) {
      const int rank = *at;
      const int cut = bundles_.cutSize[rank];
      // This bundle and at most room - size more, none cutting more than it.
      if (covered_ + cut * (1 + room - size) <= minimum_) break;
      if (bundles_.sectors[rank][0] <= floor_) continue;
      bool disjoint = true;
      for (SectorNumber s : bundles_.sectors[rank]) disjoint = disjoint && !used_[s];
      if (disjoint) Choose(rank, size, room);
    }
  }
}

void Combiner::Consider() {
  SectorNumber set[MaxCutVertices];
  std::size_t size = 0;
  for (int rank : chosen_) {
    for (SectorNumber s : bundles_.sectors[rank]) {
      std::size_t at = size++;  // sorted as it is gathered
      for (; at > 0 && set[at - 1] > s; --at) set[at] = set[at - 1];
      set[at] = s;
    }
  }
  if (CheckIn(budget_.cancel)) budget_.exceeded = true;
  if (exactSize_ != 0 && static_cast<int>(size) != exactSize_) return;
  if (cutOf_.SomeOneFewerCutsMore(std::span<const SectorNumber>(set, size), minimum_)) return;
  if (found_.size() == found_.capacity() && !budget_.Take(PackedSets::kSlabBytes)) return;
  found_.push_back(PackedSet(std::span<const SectorNumber>(set, size)));
  if (limit_ != 0 && found_.size() > limit_) overflowed_ = true;
}

}  // namespace quoralt
