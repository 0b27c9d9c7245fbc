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

// Runs the plain search for each size r = 1..query.k with engines made by
// `makeEngine`, and writes, through query.format (the text line when null),
// the reported sets of which no (r-1)-subset was reported. REQUIRES: as
// BlockingSetEngine::Search, and query.shardCount == 1.
void SearchMinimalSets(const EngineFactory& makeEngine, SectorDatabase& db,
                       const SearchQuery& query, const SectorSet& baseSet, int baseCount,
                       TextOutput& out);

}  // namespace quoralt
