// The separator engine's plan: the separator family found for the run,
// the minimal protecting sets found from it within their budgets, and the
// walk's tasks (separator_tasks.h) made from them as the threads claim
// them, each run by a walk (separator_walk.h).
//
// The budgets: the family's search may take a number of search states, and
// the minimal sets, with the family and the bundles they are combined from,
// a number of bytes; past either, no plan is made and the caller plans
// another way (nothing has been written by then). Apart from the caller's
// budget, all the minimal sets are first tried within a fixed number of
// bytes (separator_plan.cc says why); past it the plan holds those of fewer
// than k members and the walk finds the k-member ones as it needs them, a
// few first and second members at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/engine/search_runner.h"
#include "analysis/separators/cut_search.h"

namespace quoralt {

// How the separator engine works, where tests choose.
struct SeparatorOptions {
  // The minimal sets of k members found a few first and second members at
  // a time as the tasks need them, as at k = 5, at every k.
  bool fullSizeByFirst = false;
  // Each line's sectors also found by a search with its set closed, or by
  // one dominator tree for every last member (see kCheckLinesBySearch).
  bool checkLines = kCheckLinesBySearch;
  // How many of those sets a call had best find (0: the usual); a few, and
  // the calls narrow their range of second members often.
  std::size_t callSets = 0;
};

// The separator engine's plan for `setup`, prepared within the budgets
// (0: none) of states of the family's search and of bytes of the minimal
// sets (with the family and the bundles, as above); null when it passes
// one, or when `cancel` is set meanwhile. The plan only takes the order
// over (LeadPlan::StartAt) or runs it from the start. `setup` outlives it.
std::unique_ptr<LeadPlan> PrepareSeparatorPlan(
    const SearchSetup& setup, std::uint64_t familyBudget, std::uint64_t minimalBudget,
    const std::atomic<bool>& cancel, const SeparatorOptions& options = SeparatorOptions{});

}  // namespace quoralt
