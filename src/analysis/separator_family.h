// The separator family of a map: for every sector x the center reaches,
// the inclusion-minimal sets N of at most k sectors that separate x from the
// center (every way from the center to x passes through a member of N
// before x; members may be entered but not left). The center is never a
// member and x never belongs to its own separators.
//
// What a set S of at most k sectors cuts off is the union of what the
// members of the family inside S cut off: a sector x that S cuts off is
// separated by S, hence by an inclusion-minimal subset of S, which lies in
// the family; the other direction holds because closing more never reaches
// more. So the family decides every count of sets of size up to k.
//
// Found per sector by branching (region of sectors that reach x, grown
// one entering sector at a time: the sector joins the separator or the
// region), pruned by the number of sector-disjoint ways from the center
// into the region, which no separator of the region can be smaller than.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/warp_graph.h"

namespace quoralt {

// Sets of sectors stored end to end: set i is items[start[i] .. start[i+1]),
// in ascending order.
struct SectorLists {
  std::vector<std::uint32_t> start{0};
  std::vector<std::uint16_t> items;

  int Count() const { return static_cast<int>(start.size()) - 1; }
  std::span<const std::uint16_t> operator[](int i) const {
    return {items.data() + start[i], items.data() + start[i + 1]};
  }
  void Add(std::span<const std::uint16_t> set) {
    items.insert(items.end(), set.begin(), set.end());
    start.push_back(static_cast<std::uint32_t>(items.size()));
  }
};

struct SeparatorFamily {
  int maxSize = 0;
  bool complete = true;  // false: the search ran out of its budget; the lists are empty
  SectorLists members;   // separator i, in ascending order of (size, members)
  SectorLists cut;       // what separator i cuts off, ascending
  // The same as the nonzero 64-bit words of a bit set, for uniting cuts a
  // word at a time: separator i's are cutWords[cutStart[i] .. cutStart[i+1]),
  // ascending by index.
  struct CutWord {
    std::uint32_t index;
    std::uint64_t bits;
  };
  std::vector<std::uint32_t> cutStart{0};
  std::vector<CutWord> cutWords;
  // The separators whose largest member is s: byLargest[s], each with a
  // quick test of inclusion: bit t % 64 set for every other member t.
  struct Ending {
    std::uint64_t others;
    int id;
  };
  std::vector<std::vector<Ending>> byLargest;
};

// What a set of at most the family's maxSize sectors cuts off, read from
// the family: the union of what its members inside the set cut off. The
// members inside are found among those whose largest sector is in the set.
class FamilyCut {
 public:
  FamilyCut(const SeparatorFamily& family, int sectorCount);
  // REQUIRES: `set` ascending, of at most family.maxSize sectors. Fills
  // `cut` with the sectors cut off, ascending.
  void Of(std::span<const std::uint16_t> set, std::vector<std::uint16_t>& cut);
  // The same as a bit set, sized for the map.
  void Of(std::span<const std::uint16_t> set, SectorBits& cut);

  // For many sets that share all members but the last: SetPrefix takes the
  // shared members (ascending, fewer than family.maxSize) and gathers what
  // they cut off once; WithLast then sets `cut` (sized for the map) to what
  // the prefix and `last` cut off, adding only the members whose largest
  // sector is `last`. REQUIRES: `last` above every member of the prefix.
  void SetPrefix(std::span<const std::uint16_t> prefix);
  void WithLast(int last, SectorBits& cut);

 private:
  // Calls visit(id) for every member inside `set`.
  template <typename Visit>
  void ForEachMemberInside(std::span<const std::uint16_t> set, Visit visit) const;

  const SeparatorFamily& family_;
  std::vector<std::uint64_t> bits_;  // the union being gathered, one bit per sector
  std::vector<std::uint16_t> prefix_;
  std::uint64_t prefixSigns_ = 0;  // bit s % 64 for every member s of the prefix
  SectorBits prefixCut_;           // what the prefix cuts off
};

// REQUIRES: 1 <= center <= g.sectorCount, 1 <= maxSize <= 5. `threads`
// share the sectors to search from (0: every available hardware thread).
// `budget`: when not 0, the most search states to examine; beyond it the
// search gives up and returns an incomplete family. The work grows when
// the center itself has few ways out (most regions can then grow over the
// whole map), which the budget lets a caller notice in time.
SeparatorFamily FindSeparatorFamily(const WarpGraph& g, int center, int maxSize, int threads = 1,
                                    std::uint64_t budget = 0);

// Marks in `reached` (size n + 1) the sectors the center reaches when the
// sectors with closed[s] != 0 may be entered but not left; returns how many.
// `queue` is scratch space of at least n + 1 entries.
int MarkReached(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                std::vector<std::uint8_t>& reached, std::vector<std::uint16_t>& queue);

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
  std::vector<std::uint16_t> queue_;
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
  void Of(std::span<const std::span<const std::uint16_t>> sets, SectorBits* cuts);
  // The same as ascending lists.
  void Of(std::span<const std::span<const std::uint16_t>> sets, std::vector<std::uint16_t>* cuts);

 private:
  const WarpGraph& g_;
  int center_;
  // The tree: the reached sectors, the center first and each after its
  // parent, and each sector's parent.
  std::vector<std::uint16_t> order_;
  std::vector<std::uint16_t> parent_;
  std::vector<std::uint64_t> closedMask_;   // bit j: the sector is in set j
  std::vector<std::uint64_t> reachedMask_;  // bit j: the center reaches it with set j closed
  std::vector<std::uint64_t> onWay_;        // bit j: a member of set j is on the sector's way
  std::vector<std::uint16_t> searched_;     // the sectors with some bit in onWay_
  std::vector<std::uint8_t> queued_;
  std::vector<std::uint16_t> queue_;  // a ring: each sector is in it at most once
  SectorBits bits_[kBatch];           // for the lists
};

}  // namespace quoralt
