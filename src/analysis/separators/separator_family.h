// The separator family of a map: for every sector x the center reaches,
// the inclusion-minimal sets N of at most k sectors that separate x from the
// center (every way from the center to x passes through a member of N
// before x; members may be entered but not left). The center is never a
// member and x never belongs to its own separators.
//
// What a set S of at most k sectors cuts off is the union of what the
// separators of the family inside S cut off: a sector x that S cuts off is
// separated by S, hence by an inclusion-minimal subset of S, which lies in
// the family; the other direction holds because closing more never reaches
// more. So the family decides every count of sets of size up to k.
//
// Found per sector by branching (region of sectors that reach x, grown
// one entering sector at a time: the sector joins the separator or the
// region), pruned by the number of sector-disjoint ways from the center
// into the region, which no separator of the region can be smaller than
// (RegionSearch, in region_search.h). From a center with few exits that
// count never passes the room left, so such a center's separators may be
// searched in parts, each with some exits held and the others joined to
// the center (center_split.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/graph/warp_graph.h"

namespace quoralt {

// Sets of sectors stored end to end: set i is items[start[i] .. start[i+1]),
// in ascending order.
struct SectorLists {
  std::vector<std::uint32_t> start{0};
  std::vector<SectorNumber> items;

  int Count() const { return static_cast<int>(start.size()) - 1; }
  std::span<const SectorNumber> operator[](int i) const {
    return {items.data() + start[i], items.data() + start[i + 1]};
  }
  void Add(std::span<const SectorNumber> set) {
    items.insert(items.end(), set.begin(), set.end());
    start.push_back(static_cast<std::uint32_t>(items.size()));
  }
  std::uint64_t HeldBytes() const {
    return start.capacity() * sizeof(std::uint32_t) + items.capacity() * sizeof(SectorNumber);
  }
};

struct SeparatorFamily {
  int maxSize = 0;
  bool complete = true;    // false: the search ran out of its budget; the lists are empty
  SectorLists separators;  // separator i, in ascending order of (size, sectors)
  SectorLists cut;         // what separator i cuts off, ascending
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
  // Ascending by size, so that a reader who needs only the smaller ones
  // stops at the first too large.
  struct Ending {
    std::uint64_t others;
    int id;
    int size;
  };
  std::vector<std::vector<Ending>> byLargest;

  // The bytes all this takes.
  std::uint64_t HeldBytes() const {
    std::uint64_t bytes = separators.HeldBytes() + cut.HeldBytes() +
                          cutStart.capacity() * sizeof(std::uint32_t) +
                          cutWords.capacity() * sizeof(CutWord);
    for (const std::vector<Ending>& endings : byLargest) {
      bytes += sizeof(endings) + endings.capacity() * sizeof(Ending);
    }
    return bytes;
  }
};

// Bit s % 64 for every sector s of the set: a set can lie inside another
// only when its signs do.
inline std::uint64_t SectorSigns(std::span<const SectorNumber> set) {
  std::uint64_t signs = 0;
  for (SectorNumber s : set) signs |= std::uint64_t{1} << (s & 63);
  return signs;
}

// REQUIRES: 1 <= center <= g.sectorCount, 1 <= maxSize <= 5. `threads`
// share the sectors to search from (0: every available hardware thread).
// `budget`: when not 0, the most search states to examine; beyond it the
// search gives up and returns an incomplete family. The work grows when
// the center itself has few ways out (most regions can then grow over the
// whole map), which the budget lets a caller notice in time.
// A `cancel` set meanwhile makes it give up too.
// A center with no more exits than maxSize is searched in parts
// (center_split.h) when a trial on a few sectors finds that they examine
// fewer states than the map as one part; `parts` can fix the choice (the
// family is the same either way; tests use both).
enum class CenterParts { kWhenTheyPay, kAlways, kNever };
SeparatorFamily FindSeparatorFamily(const WarpGraph& g, int center, int maxSize, int threads = 1,
                                    std::uint64_t budget = 0,
                                    const std::atomic<bool>* cancel = nullptr,
                                    CenterParts parts = CenterParts::kWhenTheyPay);

}  // namespace quoralt
