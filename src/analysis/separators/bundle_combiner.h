// One thread's combinations of disjoint bundles (bundle_list.h) into the
// minimal protecting sets, largest cut first, with the budget the threads
// share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "analysis/separators/bundle_list.h"
#include "analysis/separators/cut_search.h"
#include "analysis/separators/packed_sets.h"
#include "analysis/separators/separator_family.h"

namespace quoralt {

// What the threads share of a budget: the bytes their found sets hold
// (each thread adds a slab's before it makes it), and whether the search
// has given up. The limits and `besides` are set before the threads start
// and constant while they run; the atomics are what the threads change,
// each on its own without a lock.
struct SharedBudget {
  std::uint64_t limit = 0;       // on what the sets hold; 0: none
  std::uint64_t totalLimit = 0;  // on that and `besides` together; 0: none
  std::uint64_t besides = 0;     // what the bundles and the caller hold
  std::uint64_t workLimit = 0;   // on `work`; 0: none
  std::atomic<std::uint64_t> held{0};
  std::atomic<std::uint64_t> work{0};
  std::atomic<bool> exceeded{false};
  const std::atomic<bool>* cancel = nullptr;  // not null: gives up when set

  // Counts `bytes` more as held; false, and the search gives up, when that
  // passes a limit.
  bool Take(std::uint64_t bytes) {
    const std::uint64_t now = held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if ((limit != 0 && now > limit) || (totalLimit != 0 && besides + now > totalLimit)) {
      exceeded = true;
      return false;
    }
    return true;
  }
  // The same for `units` more of work.
  void TakeWork(std::uint64_t units) {
    if (work.fetch_add(units, std::memory_order_relaxed) + units > workLimit) exceeded = true;
  }
};

// One thread's combinations of bundles: the bundles are read by every
// thread's combiner at once and written by none; the rest is its own.
class Combiner {
 public:
  Combiner(const Bundles& bundles, const SeparatorFamily& family, int sectorCount, int minimum,
           int maxSize, SharedBudget& budget)
      : bundles_(bundles),
        minimum_(minimum),
        maxSize_(maxSize),
        budget_(budget),
        cutOf_(family, sectorCount),
        cover_(sectorCount + 1, 0),
        used_(sectorCount + 1, 0) {}

  // Every combination whose first bundle is the one of `rank`.
  void CombineFrom(int rank) {
    Choose(rank, static_cast<int>(bundles_.sectors[rank].size()), maxSize_);
  }

  // Every combination of exactly `size` sectors whose smallest member is
  // `smallest` and whose second lies in [secondLo, secondHi]: a bundle B
  // that begins with `smallest`, then
  // - when B's second sector lies in the range, bundles from secondLo up;
  // - else a bundle that begins in the range, the one after B with the
  //   smallest first sector, and bundles above it.
  // So each combination is made once, and only those of the range.
  // With `limit`, it gives up (overflowed()) past that many sets found.
  void CombineLedBy(int smallest, int size, int secondLo, int secondHi, std::size_t limit) {
    exactSize_ = size;
    limit_ = limit;
    overflowed_ = false;
    secondLo = std::max(secondLo, smallest + 1);
    for (const int rank : bundles_.ranksBySmallest[smallest]) {
      if (overflowed_) break;
      std::span<const SectorNumber> lead = bundles_.sectors[rank];
      const int leadSize = static_cast<int>(lead.size());
      const int second = leadSize >= 2 ? lead[1] : std::numeric_limits<int>::max();
      if (leadSize > size || second < secondLo) continue;
      if (leadSize == size && size >= 2 && second > secondHi) continue;
      AddBundle(rank, 1);
      chosen_.push_back(rank);
      if (covered_ > minimum_) {
        Consider();  // the bundle alone: a larger set would not be minimal
      } else if (size > leadSize && second <= secondHi) {
        floor_ = secondLo - 1;
        CombineBundles(-1, size - leadSize);
      } else if (size > leadSize) {
        ChooseSecond(secondLo, secondHi, size - leadSize);
      }
      chosen_.pop_back();
      AddBundle(rank, -1);
    }
    exactSize_ = 0;
    floor_ = 0;
    limit_ = 0;
  }
  bool overflowed() const { return overflowed_; }
  // Counts in the budget the work not counted yet.
  void CountWork() {
    if (budget_.workLimit != 0) budget_.TakeWork(std::exchange(work_, 0));
  }

  PackedSets& found() { return found_; }

 private:
  void Choose(int rank, int size, int room);
  void CombineBundles(int lastRank, int room);
  void ChooseSecond(int secondLo, int secondHi, int room);
  void AddBundle(int rank, int delta);
  void Consider();

  const Bundles& bundles_;
  const int minimum_;
  const int maxSize_;
  SharedBudget& budget_;
  // For CombineLedBy: the size a combination must have (0: any), and the
  // member every bundle after the first must lie above (0: none).
  int exactSize_ = 0;
  int floor_ = 0;
  std::size_t limit_ = 0;  // the most sets to find (0: any number)
  bool overflowed_ = false;
  FamilyCut cutOf_;
  // The combination being built.
  std::vector<int> chosen_;
  std::vector<int> cover_;          // how many chosen bundles cut sector x off
  int covered_ = 0;                 // sectors with cover_ > 0
  std::vector<std::uint8_t> used_;  // sector belongs to a chosen bundle
  PackedSets found_;  // the minimal sets, in the order found
  // Work not yet counted in the budget, which takes it this much at a time.
  static constexpr std::uint64_t kWorkShare = 1 << 16;
  std::uint64_t work_ = 0;
};

}  // namespace quoralt
