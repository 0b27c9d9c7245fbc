// The blocking-set search from the separator family: the same report as the
// reference engine, byte for byte, without trying the sets one by one.
//
// The reported k-sets are exactly the k-sets that contain a minimal
// protecting set (see minimal_sets.h). The engine finds those, then walks
// the lexicographic order of k-sets, entering only prefixes that can still
// be completed to a superset of one, and writes each such set with the
// sectors a search with the whole set closed finds (64 sets at a time, in
// one search that follows them all) or, when every last member completes a
// reported set, one dominator tree of the other members gives; the
// family's count for the set must agree, or the search stops with an
// internal error.
//
// The order is cut into tasks (by first member, and where a first member
// has many lines by second and third member too), shared out among threads
// and written in order, as the fast engine does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "analysis/blocking_search.h"

namespace quoralt {

// The search states the separator family may take for sets of k members in
// a universe of `sectorCount` sectors before the dominator trees are the
// better method (0: no limit). On full universes of 1000 sectors the family
// takes 0.15 to 1 million states at k = 4 and 5 for most centers, but a
// center with only two ways out lets nearly every region grow over the
// whole map (4 million and far more). The limit at k = 4 is 4 million
// states up to 1000 sectors, about a minute and a half of one core, less
// than the trees take. It grows with the square of the size: the states
// of an ordinary center grow about as the size (about 4 to 8 million at
// 30,000 sectors) and each costs more on a larger map, while the trees'
// updates grow as its cube. At k = 5 the trees take hours, so the family
// always goes on.
std::uint64_t FamilyBudget(int k, int sectorCount);

// `threads`: worker threads; 0 means one per available hardware thread.
// `chunkBytes`: how much report a thread holds before it hands the lines over.
// When `fallback` is given and finding the family takes more than
// `familyBudget` search states, the search is handed to the engine
// `fallback` makes instead (nothing has been written by then).
std::unique_ptr<BlockingSetEngine> MakeSeparatorEngine(
    int threads = 0, std::size_t chunkBytes = 1 << 20,
    std::function<std::unique_ptr<BlockingSetEngine>()> fallback = {},
    std::uint64_t familyBudget = 0);

}  // namespace quoralt
