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
// The order is cut into tasks by first member, and where a first member
// has many lines by second and third member too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/engine/search_runner.h"
#include "analysis/separators/cut_search.h"

namespace quoralt {

// When `fallback` is given and finding the family takes more than
// `familyBudget` search states, or the minimal sets found take, with the
// family and the blocks they are combined from, more than `minimalBudget`
// bytes (0: no limit), the search is planned by `fallback` instead
// (nothing has been written by then). Without a fallback the family and
// the minimal sets always go on.
// How the separator engine works, where tests choose.
struct SeparatorOptions {
  // The minimal sets of k members found a few first and second members at
  // a time as the tasks need them, as at k = 5, at every k.
  bool largestByFirst = false;
  // Each line's sectors also found by a search with its set closed, or by
  // one dominator tree for every last member (see kCheckLinesBySearch).
  bool checkLines = kCheckLinesBySearch;
  // How many of those sets a call had best find (0: the usual); a few, and
  // the calls narrow their range of second members often.
  std::size_t callSets = 0;
};
std::unique_ptr<BlockingSetEngine> MakeSeparatorEngine(
    std::unique_ptr<BlockingSetEngine> fallback = nullptr, std::uint64_t familyBudget = 0,
    std::uint64_t minimalBudget = 0, const SeparatorOptions& options = SeparatorOptions{});

// The separator engine's plan, prepared within the budgets (0: none) of
// states of the family's search and of bytes of the minimal sets (with
// the family and the blocks, as above);
// null when it passes one, or when `cancel` is set meanwhile. The plan
// only takes the order over (LeadPlan::StartAt) or runs it from the start.
std::unique_ptr<LeadPlan> PrepareSeparatorPlan(const SearchSetup& setup, std::uint64_t familyBudget,
                                               std::uint64_t minimalBudget,
                                               const std::atomic<bool>& cancel);

}  // namespace quoralt
