// The minimal protecting sets: the sets S of 1 to k sectors that cut off
// more than the minimum while every S without one of its members cuts off
// no more than the minimum. Every reported k-set contains one of them, and
// every k-set that contains one is reported.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/separator_family.h"
#include "database/sector_database.h"

namespace quoralt {

struct MinimalSet {
  std::vector<std::uint16_t> members;           // ascending
  std::vector<std::uint16_t> protectedSectors;  // what the set cuts off, ascending
};

// Every minimal protecting set of at most query.k sectors for query.center
// and query.minimum, smallest sets first, sets of one size in lexicographic
// order. A negative minimum gives none: the empty set passes it already.
// `threads`: how many threads share the work (0: every available hardware thread).
// REQUIRES: query.sectorCount, center and k as for BlockingSetEngine::Search;
// no sector of `db` blocked.
std::vector<MinimalSet> FindMinimalSets(const SectorDatabase& db, const SearchQuery& query,
                                        int threads = 0);

// How far a search for the minimal sets may go: the most distinct
// combinations of blocks it may try, which is what its memory grows with
// (0: no limit). Past it the search gives up and says so in `exceeded`.
struct MinimalSetsBudget {
  std::uint64_t combinations = 0;
  bool exceeded = false;
  const std::atomic<bool>* cancel = nullptr;  // when set meanwhile, the search gives up too
};

// The same on a prepared map and its complete separator family of size at
// least maxSize; without `withProtected` the protected sectors are left empty.
std::vector<MinimalSet> FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family,
                                        int minimum, int maxSize, bool withProtected = true,
                                        int threads = 1);
// The same within `budget`; none when the search passes it.
std::vector<MinimalSet> FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family,
                                        int minimum, int maxSize, bool withProtected, int threads,
                                        MinimalSetsBudget& budget);

}  // namespace quoralt
