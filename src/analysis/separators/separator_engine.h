// The separator engine (--engine=separators): the same report as the
// reference engine, byte for byte, from the small separators instead of a
// search per set. Its plan (separator_plan.h) finds the separator family
// (separator_family.h: for each reached sector, its inclusion-minimal
// separators of at most k sectors, with what each cuts off), then the
// minimal protecting sets from it (minimal_sets.h). The reported k-sets
// are exactly the k-sets that contain a minimal protecting set; the walk
// (separator_walk.h) runs through the order entering only prefixes that
// can still be completed to one, and writes each line's sectors as the
// union of what the family's separators inside its set cut off. The tasks
// (separator_tasks.h) cut the order for the threads by the lines it holds.
// The work follows the family and the report, not the number of sets.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/separators/separator_plan.h"

namespace quoralt {

// When `fallback` is given and finding the family takes more than
// `familyBudget` search states, or the minimal sets found take, with the
// family and the bundles they are combined from, more than `minimalBudget`
// bytes (0: no limit), the search is planned by `fallback` instead
// (nothing has been written by then). Without a fallback the family and
// the minimal sets always go on.
std::unique_ptr<BlockingSetEngine> MakeSeparatorEngine(
    std::unique_ptr<BlockingSetEngine> fallback = nullptr, std::uint64_t familyBudget = 0,
    std::uint64_t minimalBudget = 0, const SeparatorOptions& options = SeparatorOptions{});

}  // namespace quoralt
