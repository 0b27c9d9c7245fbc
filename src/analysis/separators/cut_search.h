// What closing a set of sectors cuts off from the center, read from the
// separator family without a search (FamilyCut). Where asserts run, the
// engines check it against the searches of analysis/graph/closed_search.h.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "analysis/graph/closed_search.h"
#include "analysis/graph/sector_bits.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/separator_family.h"

namespace quoralt {

// A line's sectors are the union of what the family's separators inside
// its set cut off (FamilyCut). Where asserts run, the engines also find
// them another way, by a search with the set closed, and a disagreement
// stops the run with an internal error.
#ifdef NDEBUG
inline constexpr bool kCheckLinesBySearch = false;
#else
inline constexpr bool kCheckLinesBySearch = true;
#endif

// What a set of at most the family's maxSize sectors cuts off, read from
// the family: the union of what its separators inside the set cut off.
// The separators inside are found among those whose largest sector is in
// the set.
class FamilyCut {
 public:
  FamilyCut(const SeparatorFamily& family, int sectorCount);
  // REQUIRES: `set` ascending, of at most family.maxSize sectors. Fills
  // `cut` with the sectors cut off, ascending.
  void Of(std::span<const SectorNumber> set, std::vector<SectorNumber>& cut);
  void Of(std::span<const SectorNumber> set, std::vector<int>& cut);
  // The same as a bit set, sized for the map.
  void Of(std::span<const SectorNumber> set, SectorBits& cut);
  // How many sectors the set cuts off.
  int CountOf(std::span<const SectorNumber> set);
  // Whether `set` without one of its members cuts off more than `minimum`,
  // for some member: CountOf of each such subset, with the separators
  // inside the set found once for all of them.
  bool SomeOneFewerCutsMore(std::span<const SectorNumber> set, int minimum);

  // For many sets that share all members but the last: SetPrefix takes the
  // shared members (ascending, fewer than family.maxSize) and gathers what
  // they cut off once (prefixCut, and listed prefixList), in time that
  // follows what they cut off; WithLast then sets `cut` to what the
  // prefix and `last` cut off, ascending, adding only the separators whose
  // largest sector is `last` to `prefixList`, the sectors of prefixCut()
  // listed (only the words those separators cut off in are read, not every
  // word of the map), and returns true; or, when `last` adds none, returns
  // false and leaves `cut` as it was: the set cuts off prefixCut().
  // REQUIRES: `last` above every member of the prefix.
  void SetPrefix(std::span<const SectorNumber> prefix);
  const SectorBits& prefixCut() const { return prefixCut_; }
  // prefixCut()'s sectors, ascending.
  const std::vector<int>& prefixList() const { return prefixList_; }
  bool WithLast(int last, std::span<const int> prefixList, std::vector<int>& cut);

 private:
  // Calls visit(id) for every separator of the family inside `set`.
  template <typename Visit>
  void ForEachSeparatorInside(std::span<const SectorNumber> set, Visit visit) const;
  // Calls visit(id) for every separator of the family inside the prefix
  // and `last` whose largest sector is `last`.
  template <typename Visit>
  void ForEachAddedBy(int last, Visit visit) const;
  // Adds to bits_ what separator `id` cuts off, noting in touched_ the
  // words it sets first.
  void Add(int id);
  // Gathers in bits_ what `set` cuts off, its words in touched_.
  void Gather(std::span<const SectorNumber> set);
  // Of, listed.
  template <typename Sector>
  void Listed(std::span<const SectorNumber> set, std::vector<Sector>& cut);
  // Lists the sectors of bits_'s word `w` onto `cut` and clears the word.
  template <typename Sector>
  void TakeWord(std::uint32_t w, std::vector<Sector>& cut);

  const SeparatorFamily& family_;
  std::vector<std::uint64_t> bits_;     // the union being gathered, clear between calls
  std::vector<std::uint32_t> touched_;  // the words of bits_ that are set
  // SomeOneFewerCutsMore's separators inside the set: id, and bit i set
  // when it holds the set's member i.
  std::vector<std::pair<int, unsigned>> inside_;
  std::vector<SectorNumber> prefix_;
  std::uint64_t prefixSigns_ = 0;  // bit s % 64 for every member s of the prefix
  SectorBits prefixCut_;           // what the prefix cuts off
  std::vector<std::uint32_t> prefixWords_;  // the words of prefixCut_ that may be set
  std::vector<int> prefixList_;             // prefixCut_ listed
};

}  // namespace quoralt
