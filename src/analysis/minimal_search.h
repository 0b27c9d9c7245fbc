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
// separator family, each size from the family of its size (the sizes up to
// two from that of two), so that the first sets come while the larger
// families are still to be found; when a family passes its budget, and
// for the other engines, the plain search of each size left runs on
// `engine`, keeping the sets none of whose subsets of one member fewer
// passed. A negative minimum has none: the empty set already cuts off more
// than it. From the family, the sets are first tried all at once, where
// they are few (`listFew`; tests turn it off to have them found a smallest
// member at a time). Tests make the families above `familyUpTo` members
// pass their budgets.
// REQUIRES: as BlockingSetEngine::Search, and query.shardCount == 1.
void SearchMinimalSets(EngineKind engine, const SectorDatabase& db, const SearchQuery& query,
                       const SectorSet& baseSet, int baseCount, TextOutput& out,
                       bool listFew = true, int familyUpTo = MaxCutVertices);

}  // namespace quoralt
