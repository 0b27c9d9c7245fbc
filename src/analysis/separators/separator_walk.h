// The separator engine's walk: one thread's search state, which walks the
// lexicographic order of k-sets within the tasks it is given, entering only
// prefixes that can still be completed to a superset of a minimal
// protecting set (the reported k-sets are exactly those supersets), and
// writes each such set with its sectors: the union of what the family's
// separators inside the set cut off. Where lines are checked
// (SeparatorProblem::checkLines), each line's sectors are also found by a
// search with the set closed (64 sets at a time, in one search that follows
// them all) or, when every last member completes a reported set, by one
// dominator tree of the other members; a disagreement stops the search with
// an internal error rather than print a wrong line.
#pragma once

#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/engine/set_order.h"
#include "analysis/separators/separator_problem.h"

namespace quoralt {

class SeparatorWalk : public TaskWorker {
 public:
  // The task that Run runs next: Run emits every reported set of the shard
  // in it, in the order.
  virtual void Assign(const SetRange& task) = 0;
};

// A walk over `problem`, which outlives it.
std::unique_ptr<SeparatorWalk> MakeSeparatorWalk(const SeparatorProblem& problem);

}  // namespace quoralt
