// The minimal protecting sets: the sets S of 1 to k sectors that cut off
// more than the minimum while every S without one of its members cuts off
// no more than the minimum. Every reported k-set contains one of them, and
// every k-set that contains one is reported.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/separator_family.h"
#include "database/sector_database.h"

namespace quoralt {

// A set of 1 to MaxCutVertices sectors, ascending, in 12 bytes: a search
// at a low minimum finds tens of millions of minimal sets, and they are
// held until the report is written. The slots past size() hold 0, so two
// sets are equal exactly when their bytes are.
class PackedSet {
 public:
  PackedSet() = default;
  // REQUIRES: `set` ascending, of at most MaxCutVertices sectors.
  explicit PackedSet(std::span<const std::uint16_t> set);

  std::size_t size() const { return size_; }
  std::uint16_t operator[](std::size_t i) const { return sectors_[i]; }
  const std::uint16_t* begin() const { return sectors_; }
  const std::uint16_t* end() const { return sectors_ + size_; }
  bool operator==(const PackedSet&) const = default;
  // Smaller sets first, sets of one size in lexicographic order.
  friend bool operator<(const PackedSet& a, const PackedSet& b) {
    return a.HighKey() != b.HighKey() ? a.HighKey() < b.HighKey() : a.LowKey() < b.LowKey();
  }

 private:
  // The size and the members as one 96-bit number, most significant first.
  std::uint64_t HighKey() const {
    return std::uint64_t{size_} << 48 | std::uint64_t{sectors_[0]} << 32 |
           std::uint64_t{sectors_[1]} << 16 | sectors_[2];
  }
  std::uint64_t LowKey() const { return std::uint64_t{sectors_[3]} << 16 | sectors_[4]; }

  std::uint16_t sectors_[MaxCutVertices] = {};
  std::uint16_t size_ = 0;
};
static_assert(MaxCutVertices == 5 && sizeof(PackedSet) == 12);

// Every minimal protecting set of at most query.k sectors for query.center
// and query.minimum, smallest sets first, sets of one size in lexicographic
// order. A negative minimum gives none: the empty set passes it already.
// `threads`: how many threads share the work (0: every available hardware thread).
// REQUIRES: query.sectorCount, center and k as for BlockingSetEngine::Search;
// no sector of `db` blocked.
std::vector<PackedSet> FindMinimalSets(const SectorDatabase& db, const SearchQuery& query,
                                       int threads = 0);

// How far a search for the minimal sets may go: the most bytes that the
// sets found may take, those of every thread together, counted as they are
// held (0: no limit). Past it the search gives up and says so in `exceeded`.
struct MinimalSetsBudget {
  std::uint64_t bytes = 0;
  bool exceeded = false;
};

// The same on a prepared map and its complete separator family of size at
// least maxSize.
std::vector<PackedSet> FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family,
                                       int minimum, int maxSize, int threads = 1);
// The same within `budget`; none when the search passes it.
std::vector<PackedSet> FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family,
                                       int minimum, int maxSize, int threads,
                                       MinimalSetsBudget& budget);

}  // namespace quoralt
