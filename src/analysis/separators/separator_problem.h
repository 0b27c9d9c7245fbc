// What the separator engine's walk and its tasks read: the setup, the
// separator family and the minimal protecting sets found from it, indexed
// by smallest member. The plan (separator_plan.h) fills it in once; then it
// is constant while the search runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/separators/minimal_sets.h"
#include "analysis/separators/separator_family.h"

namespace quoralt {

// The ids of the minimal sets by their smallest member s: the sets are in
// order of it, so those of s are ids at[s] .. at[s + 1] - 1, smallest sets
// first.
struct IdsBySmallest {
  // The ids first .. last - 1, for a range-for.
  struct Range {
    struct Id {
      int id;
      int operator*() const { return id; }
      Id& operator++() { return ++id, *this; }
      bool operator!=(const Id& o) const { return id != o.id; }
    };
    int first;
    int last;
    Id begin() const { return {first}; }
    Id end() const { return {last}; }
  };

  std::vector<std::uint32_t> at;  // n + 2 entries, from sector 0
  Range operator[](int s) const { return {static_cast<int>(at[s]), static_cast<int>(at[s + 1])}; }
};

// What the walk's workers and the tasks read, and nobody writes during the
// search: the setup's, and what the family and the minimal sets make of it
// (the plan fills those in before any task is made).
struct SeparatorProblem {
  explicit SeparatorProblem(const SearchSetup& setup)
      : graph(setup.graph),
        n(setup.n),
        center(setup.center),
        minimum(setup.minimum),
        k(setup.k),
        baseBits(setup.base),
        shard(setup.shard),
        setup(setup) {}

  const WarpGraph& graph;
  const int n;
  const int center;
  const int minimum;
  const int k;
  const SectorBits& baseBits;  // what the center reaches, nothing closed
  const ShardRange& shard;
  const SearchSetup& setup;  // for its order of the sets
  SeparatorFamily family;
  // The minimal protecting sets, by smallest member (then smaller sets
  // first); none when the empty set passes already (a negative minimum),
  // and then every set is reported.
  PackedSets minimal;
  // The minimal sets whose smallest member is s, smallest sets first.
  IdsBySmallest bySmallest;
  // largestSmallest[b]: the largest smallest member of a nonempty minimal
  // set of at most b sectors (0: none).
  int largestSmallest[MaxCutVertices + 1] = {};
  // starts[b]: the smallest members of the minimal sets of at most b
  // sectors, ascending, each once.
  std::vector<int> starts[MaxCutVertices + 1];
  bool emptySetPasses = false;
  bool checkLines = false;  // each line's sectors also found by a search
  std::size_t callSets = MinimalSetFinder::Calls::kCallSets;  // for `fullSize`, below
  // Where the minimal sets of k members are too many to hold (at k = 4
  // and 5 at a low minimum): `minimal` holds those of fewer, and this
  // finds the k-member ones, a few second members at a time as each
  // task's walk needs them.
  const MinimalSetFinder* fullSize = nullptr;
};

}  // namespace quoralt
