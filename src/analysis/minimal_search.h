// The minimal blocking sets of at most k members: the sets S with
// 1 <= |S| <= k that cut off more than the minimum while no S minus one
// member does (and, since closing more never reaches more, no smaller subset
// does either). Every set of the plain report of size k contains one.
// Written smallest sets first, each size in the plain report's order.
#pragma once

#include "analysis/default_engine.h"
#include "analysis/engine/engine.h"

namespace quoralt {

// Writes the minimal sets of 1 to query.k members through the search
// runner, so query.format, threads and observers apply as to a plain
// search. For k >= 3 the default and separator engines take them from the
// separator family, unless the family passes its budget; otherwise (and
// then) the plain search of each size runs on `engine`, keeping the sets
// none of whose subsets of one member fewer passed. A negative minimum has
// none: the empty set already cuts off more than it. From the family, the
// sets are first tried all at once, where they are few (`listFew`; tests
// turn it off to have them found a smallest member at a time).
// REQUIRES: as BlockingSetEngine::Search, and query.shardCount == 1.
void SearchMinimalSets(EngineKind engine, const SectorDatabase& db, const SearchQuery& query,
                       const SectorSet& baseSet, int baseCount, TextOutput& out,
                       bool listFew = true);

}  // namespace quoralt
