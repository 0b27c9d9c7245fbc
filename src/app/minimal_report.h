// The minimal blocking sets of at most k members: the sets S with
// 1 <= |S| <= k that cut off more than the minimum while no S minus one
// member does (and, since closing more never reaches more, no smaller subset
// does either). Every set of the plain report of size k contains one.
// Written smallest sets first, each size in the plain report's order.
#pragma once

#include <functional>
#include <memory>

#include "analysis/blocking_search.h"

namespace quoralt {

using EngineFactory = std::function<std::unique_ptr<BlockingSetEngine>()>;

// How the minimal sets are found.
struct MinimalMethod {
  // Runs the plain search of each size.
  EngineFactory makeEngine;
  // For k >= 4, take the sets from the separator family instead (with
  // `threads` threads; 0: every available one), unless the family is out of
  // its budget, as the default engine does; then the plain searches run.
  bool fromFamily = false;
  int threads = 0;
};

// Writes, through query.format (the text line when null), the minimal sets
// of 1 to query.k members. A negative minimum has none: the empty set
// already cuts off more than it. REQUIRES: as BlockingSetEngine::Search, and
// query.shardCount == 1.
void SearchMinimalSets(const MinimalMethod& method, const SectorDatabase& db,
                       const SearchQuery& query, const SectorSet& baseSet, int baseCount,
                       TextOutput& out);

}  // namespace quoralt
