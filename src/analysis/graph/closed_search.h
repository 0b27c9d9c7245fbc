// What closing a set of sectors cuts off from the center, found by
// searches: one with the set closed (CutSearch, and MarkReached under it),
// or one that follows 64 sets at once (BatchCutSearch).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/graph/sector_bits.h"
#include "analysis/graph/warp_graph.h"

namespace quoralt {

// Marks in `reached` (size n + 1) the sectors the center reaches when the
// sectors with closed[s] != 0 may be entered but not left; returns how many.
// `queue` is scratch space of at least n + 1 entries.
int MarkReached(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                std::vector<std::uint8_t>& reached, std::vector<SectorNumber>& queue);

// What closing a set cuts off, found by a search with the set closed: the
// sectors of `base` (those the center reaches with nothing closed) that the
// center no longer reaches. One per thread; `base` must outlive it.
class CutSearch {
 public:
  CutSearch(const WarpGraph& g, int center, const std::vector<std::uint8_t>& base)
      : g_(g),
        center_(center),
        base_(base),
        closed_(g.sectorCount + 1, 0),
        reached_(g.sectorCount + 1, 0),
        queue_(g.sectorCount + 1) {}

  // Sets `cut` to the sectors, ascending, that closing the members of `set`
  // cuts off.
  template <typename Set, typename Sector>
  void Of(const Set& set, std::vector<Sector>& cut) {
    for (auto s : set) closed_[s] = 1;
    MarkReached(g_, center_, closed_, reached_, queue_);
    for (auto s : set) closed_[s] = 0;
    cut.clear();
    for (int s = 1; s <= g_.sectorCount; ++s) {
      if (base_[s] && !reached_[s]) cut.push_back(static_cast<Sector>(s));
    }
  }

 private:
  const WarpGraph& g_;
  int center_;
  const std::vector<std::uint8_t>& base_;
  std::vector<std::uint8_t> closed_;
  std::vector<std::uint8_t> reached_;
  std::vector<SectorNumber> queue_;
};

// What closing each of up to 64 sets cuts off, found by one search that
// follows them all at once: bit j of a sector's mask says the center
// reaches it with set j closed. A sector is searched from again whenever
// its mask grows, so the result is exactly that of 64 separate searches,
// for the work of a few.
//
// The search starts from a tree of ways from the center (breadth-first,
// nothing closed): a sector whose way in the tree passes no member of set
// j is reached with set j closed. Only the sectors with a member of some
// set on their way, a few hundred of a thousand in a batch of 64 with
// members in common, are searched from their warps in. One per thread.
class BatchCutSearch {
 public:
  static constexpr int kBatch = 64;

  BatchCutSearch(const WarpGraph& g, int center);

  // REQUIRES: 1 <= count <= kBatch; sets[j] holds the members of set j.
  // Sets cuts[j] (sized for the map) to the sectors that closing set j
  // cuts off.
  void Of(std::span<const std::span<const SectorNumber>> sets, SectorBits* cuts);
  // The same as ascending lists.
  void Of(std::span<const std::span<const SectorNumber>> sets, std::vector<SectorNumber>* cuts);

 private:
  const WarpGraph& g_;
  int center_;
  // The tree: the reached sectors, the center first and each after its
  // parent, and each sector's parent.
  std::vector<SectorNumber> order_;
  std::vector<SectorNumber> parent_;
  std::vector<std::uint64_t> closedMask_;   // bit j: the sector is in set j
  std::vector<std::uint64_t> reachedMask_;  // bit j: the center reaches it with set j closed
  std::vector<std::uint64_t> onWay_;        // bit j: a member of set j is on the sector's way
  std::vector<SectorNumber> searched_;      // the sectors with some bit in onWay_
  std::vector<std::uint8_t> queued_;
  std::vector<SectorNumber> queue_;   // a ring: each sector is in it at most once
  SectorBits bits_[kBatch];           // for the lists
};

// Sets of at most MaxCutVertices members that wait, in order, for one
// batched search of what each cuts off: a report's lines, written when
// their batch is searched.
class WaitingSets {
 public:
  WaitingSets(const WarpGraph& g, int center) : search_(g, center) {}

  // How many sets wait; the next one added gets this number in its batch.
  int size() const { return count_; }
  // Adds `set`; when the batch is full, searches it (Flush).
  template <typename Found>
  void Add(std::span<const SectorNumber> set, Found found) {
    std::copy(set.begin(), set.end(), waiting_[count_]);
    sizes_[count_] = static_cast<std::uint8_t>(set.size());
    if (++count_ == BatchCutSearch::kBatch) Flush(found);
  }
  // Searches the waiting sets and calls found(j, set, cut) for each, in the
  // order added (j its number in the batch); none wait after.
  template <typename Found>
  void Flush(Found found) {
    if (count_ == 0) return;
    std::span<const SectorNumber> sets[BatchCutSearch::kBatch];
    for (int j = 0; j < count_; ++j) sets[j] = {waiting_[j], sizes_[j]};
    const int count = count_;
    count_ = 0;
    search_.Of(std::span(sets, count), cuts_);
    for (int j = 0; j < count; ++j) found(j, sets[j], cuts_[j]);
  }

 private:
  BatchCutSearch search_;
  SectorNumber waiting_[BatchCutSearch::kBatch][MaxCutVertices] = {};
  std::uint8_t sizes_[BatchCutSearch::kBatch] = {};
  int count_ = 0;
  SectorBits cuts_[BatchCutSearch::kBatch];
};

}  // namespace quoralt
