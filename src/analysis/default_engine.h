// The engines by name, and the one place where a run's method is chosen:
// the default engine, with the budgets it chooses by.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/hand_over_plan.h"

namespace quoralt {

enum class EngineKind {
  kDefault,     // chooses per run, below
  kTree,        // dominator trees, for every k
  kSeparators,  // the separator family, for every k
  kReference,   // one search per set
};

// The search states the separator family may take for sets of k members
// in a universe of `sectorCount` sectors before the trees are left to
// write the whole report (0: no limit). On most centers of a full universe the
// family takes a small part of the budget, but a center with only two ways
// out lets nearly every region grow over the whole map. At k = 4 the
// budget costs less than the trees take; it grows with the square of the
// size in thousands of sectors, as an ordinary center's states grow about
// as the size and each costs more on a larger map, while the trees' work
// grows as its cube. At k = 5 the trees take hours, so the family always
// goes on. What the family and the trees take is measured in
// docs/benchmarks.md.
std::uint64_t FamilyBudget(int k, int sectorCount);

// The bytes the minimal sets found may take, with the separator family and
// the bundles they are combined from: at a low minimum they grow past any
// machine's memory. Past it the separators keep those of fewer
// than k members and find the k-member ones as their walk needs them;
// when those pass it too, the trees, which stream the same report in
// little, write the whole report. The trees write beside the preparation
// on every thread, each worker with its own trees (TreeWorkerBytes): what
// the workers past two hold is taken from the budget, down to a floor, so
// that the run's memory does not grow with its threads; not at k = 5,
// where the trees left to write the report would take hours.
std::uint64_t MinimalSetsBytes(int threads, int sectorCount, int k);

// The default engine: the trees for k = 1 and 2 (a few thousand trees at
// most, and a long report costs them little); for k = 3 to 5 the separator
// family, whose cost follows the map's small separators and the report
// rather than the number of sets (faster than the trees already at k = 3;
// docs/benchmarks.md). The separators are prepared beside the trees,
// which write the report from its start when the preparation takes more
// than half a second, and take the order over when ready (HandOverPlan);
// when the family passes its budget (at k = 4) or the minimal sets theirs
// (see MinimalSetsBytes), or the preparation takes more than its share of
// the trees' work (JudgePreparation), the trees write the whole report.
std::unique_ptr<BlockingSetEngine> MakeDefaultEngine();

std::unique_ptr<BlockingSetEngine> MakeEngine(EngineKind kind);

// Whether the minimal sets of a run on `engine` are taken from the
// separator family first (SearchMinimalSets falls back to the plain search
// of each size on `engine` when the family passes its budget): with the
// default and the separator engines at k = 3 to 5, where the family costs
// far less than the plain searches of every size.
bool MinimalSetsFromFamily(EngineKind engine, int k);

// The default engine's way from the trees to the separators, with the
// separators taking the order over at task `handOverAt` exactly (for
// k >= 3; HandOverPlan::kWhenReady: when ready, after `headStart`), and no
// budget but `minimalBytes` for the minimal sets (0: none): tests place
// the hand-over with it, make the preparation give up after the trees
// have begun, or run the trees and the preparation side by side.
std::unique_ptr<BlockingSetEngine> MakeHandOverEngine(
    std::size_t handOverAt, std::uint64_t minimalBytes = 0,
    std::chrono::milliseconds headStart = kHandOverHeadStart);

}  // namespace quoralt
