#include "analysis/default_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "analysis/engine/search_runner.h"
#include "analysis/hand_over_plan.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/separators/minimal_sets.h"
#include "analysis/separators/separator_engine.h"
#include "analysis/separators/separator_family.h"
#include "analysis/trees/dominator_tree.h"
#include "analysis/trees/tree_engine.h"

namespace quoralt {
namespace {

// The family's budget at k = 4 on universes of up to 1000 sectors.
constexpr std::uint64_t kFamilyStatesAtK4 = 4'000'000;
// What the minimal sets found may take, the threads' together (12 bytes a
// set), with the separator family and the bundles they are combined from.
// It leaves room for the trees, writing while the separators are
// prepared, and for the walk, so that a run stays under 512 MB; what each
// takes is measured in docs/benchmarks.md ("Every minimum").
constexpr std::uint64_t kMinimalSetsBytes = std::uint64_t{288} << 20;
// The least the minimal sets may take however many trees write beside them.
constexpr std::uint64_t kLeastMinimalSetsBytes = std::uint64_t{64} << 20;

// At k = 3 the trees' work grows with the cube of the sectors the center
// reaches; up to this many a short report is theirs within a second, so
// the separators' head start is short (kHeadStartAtThree): the trees write
// the first lines at once while the preparation goes on beside them. The
// ordinary centers' preparations end within it. Measured in
// docs/benchmarks.md ("Every engine bounded").
constexpr int kTreesQuickAtThree = 2000;
constexpr std::chrono::milliseconds kHeadStartAtThree{80};

// How long the preparation may go first at most (HandOverWaiting::
// firstFor): a quarter of a millisecond a sector the center reaches, from
// 0.5 s to 7.5 s. Where the trees would write after all (a center with
// few exits, whose preparation is long), they then write within 1 s on
// 1000 sectors and 10 s on 30,000; the preparation that goes first at
// 30,000 sectors and k = 5 ends within it on two threads.
std::chrono::milliseconds FirstAtMost(int reached) {
  return std::chrono::milliseconds(std::clamp(reached / 4, 500, 7500));
}

// The trees from the start, and the separators prepared beside them, which
// take the order over when ready (or at task `handOverAt`); `quickTrees`:
// at k = 3 on a small universe, a short head start; `judged`: the
// preparation is given up, or goes first, by the trees' work
// (JudgePreparation).
std::unique_ptr<SearchPlan> TreesThenSeparators(const SearchSetup& setup,
                                                std::uint64_t familyBudget,
                                                std::uint64_t minimalBudget,
                                                std::size_t handOverAt, bool quickTrees,
                                                std::chrono::milliseconds headStart,
                                                bool judged) {
  HandOverPlan::Waiting waiting;
  waiting.share = setup.share.get();
  waiting.headStart = headStart;
  waiting.mayGiveUp = judged;
  waiting.mayGoFirst = judged;
  waiting.firstFor = FirstAtMost(setup.baseCount);
  if (quickTrees && setup.k == 3 && setup.baseCount <= kTreesQuickAtThree) {
    waiting.headStart = kHeadStartAtThree;
  }
  return std::make_unique<HandOverPlan>(
      MakeTreePlan(setup),
      [&setup, familyBudget, minimalBudget](const std::atomic<bool>& cancel) {
        return PrepareSeparatorPlan(setup, familyBudget, minimalBudget, cancel);
      },
      handOverAt, waiting);
}

class DefaultEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    if (setup.k <= 2) return MakeTreePlan(setup);
    return TreesThenSeparators(setup, FamilyBudget(setup.k, setup.n),
                               MinimalSetsBytes(setup.threads, setup.n, setup.k),
                               HandOverPlan::kWhenReady, true, kHandOverHeadStart, true);
  }
};

// --engine=separators: the separators within the default engine's budgets
// and, for k = 3 to 5, with its hand-over from the trees, so that it too
// writes its first line soon and stays within the run's memory, but never
// given up for the trees' work; for k = 1 and 2 the separators alone,
// whose preparation is short there, and the trees when it passes a budget.
class SeparatorsFirstEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    const std::uint64_t familyBudget = FamilyBudget(setup.k, setup.n);
    if (setup.k >= 3) {
      return TreesThenSeparators(setup, familyBudget,
                                 MinimalSetsBytes(setup.threads, setup.n, setup.k),
                                 HandOverPlan::kWhenReady, false, kHandOverHeadStart, false);
    }
    static const std::atomic<bool> never{false};  // nothing runs beside it
    std::unique_ptr<SearchPlan> plan =
        PrepareSeparatorPlan(setup, familyBudget, kMinimalSetsBytes, never);
    return plan ? std::move(plan) : MakeTreePlan(setup);
  }
};

// How long the trees wait for the separators' proof that nothing passes:
// a tenth of a millisecond a sector, from 0.3 s to 3 s.
std::chrono::milliseconds EmptyProofTime(int sectors) {
  return std::chrono::milliseconds(std::clamp(sectors / 10, 300, 3000));
}
// What the minimal sets may take before the proof gives up: any set found
// already says that something passes.
constexpr std::uint64_t kEmptyProofBytes = std::uint64_t{1} << 20;

// Whether the separators show within `time` that no set of up to k
// members passes: the family is complete and no minimal set is found.
// REQUIRES: minimum >= 0 (below, the empty set passes, and has no minimal
// sets to find).
bool SeparatorsShowNothingPasses(const SearchSetup& setup, std::chrono::milliseconds time) {
  std::atomic<bool> cancel{false};
  const PeriodicCall deadline(time, time, [&cancel] { cancel = true; });
  const SeparatorFamily family =
      FindSeparatorFamily(setup.graph, setup.center, setup.k, setup.threads, 0, &cancel);
  if (!family.complete || cancel) return false;
  MinimalSetsBudget budget;
  budget.bytes = kEmptyProofBytes;
  budget.cancel = &cancel;
  const PackedSets sets =
      FindMinimalSets(setup.graph, family, setup.minimum, setup.k, setup.threads, budget);
  return !budget.exceeded && !cancel && sets.empty();
}

// A plan with no task: a report proven empty.
class NoTasks : public SearchPlan {
 public:
  std::size_t TaskCount() const override { return 0; }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  std::unique_ptr<TaskWorker> MakeWorker() const override { return nullptr; }
};

// Whether some set passes for certain: the center's exits, when k sectors
// can close them all, cut off every other sector it reaches (fillers
// among them); or a sector that alone cuts off more than the minimum and
// k - 1 more sectors, whatever the other members.
bool SomeSetPasses(const SearchSetup& setup) {
  if (setup.graph.OutDegree(setup.center) <= setup.k &&
      setup.baseCount - 1 - setup.k > setup.minimum) {
    return true;
  }
  DominatorTree tree(setup.n);
  tree.Build(setup.graph, setup.center, std::vector<std::uint8_t>(setup.n + 1, 0));
  return tree.largestSubtree() - 1 - (setup.k - 1) > setup.minimum;
}

// --engine=tree: the trees, for every k. At k >= 3 they have no bound that
// ends a search where no set passes, and can run for hours without a line;
// where no set passes for certain, the separators, given a short
// time first, prove that at once where they can.
class TreesEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    if (setup.k >= 3 && setup.minimum >= 0 && !SomeSetPasses(setup) &&
        SeparatorsShowNothingPasses(setup, EmptyProofTime(setup.n))) {
      return std::make_unique<NoTasks>();
    }
    return MakeTreePlan(setup);
  }
};

class HandOverEngine : public BlockingSetEngine {
 public:
  HandOverEngine(std::size_t handOverAt, std::uint64_t minimalBytes,
                 std::chrono::milliseconds headStart)
      : handOverAt_(handOverAt), minimalBytes_(minimalBytes), headStart_(headStart) {}
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    if (setup.k <= 2) return MakeTreePlan(setup);
    return TreesThenSeparators(setup, 0, minimalBytes_, handOverAt_, false, headStart_, false);
  }

 private:
  std::size_t handOverAt_;
  std::uint64_t minimalBytes_;
  std::chrono::milliseconds headStart_;
};

}  // namespace

std::uint64_t FamilyBudget(int k, int sectorCount) {
  if (k != 4) return 0;
  const std::uint64_t thousands = static_cast<std::uint64_t>(std::max(1, sectorCount / 1000));
  return kFamilyStatesAtK4 * thousands * thousands;
}

std::uint64_t MinimalSetsBytes(int threads, int sectorCount, int k) {
  // At k = 5 the trees take hours: a budget they would be left to keeps
  // its whole size.
  if (k == MaxCutVertices) return kMinimalSetsBytes;
  const std::uint64_t past = static_cast<std::uint64_t>(std::max(0, threads - 2));
  const std::uint64_t trees = past * TreeWorkerBytes(sectorCount, k);
  if (trees >= kMinimalSetsBytes - kLeastMinimalSetsBytes) return kLeastMinimalSetsBytes;
  return kMinimalSetsBytes - trees;
}

std::unique_ptr<BlockingSetEngine> MakeDefaultEngine() { return std::make_unique<DefaultEngine>(); }

std::unique_ptr<BlockingSetEngine> MakeHandOverEngine(std::size_t handOverAt,
                                                      std::uint64_t minimalBytes,
                                                      std::chrono::milliseconds headStart) {
  return std::make_unique<HandOverEngine>(handOverAt, minimalBytes, headStart);
}

std::unique_ptr<BlockingSetEngine> MakeEngine(EngineKind kind) {
  switch (kind) {
    case EngineKind::kDefault:
      return MakeDefaultEngine();
    case EngineKind::kTree:
      return std::make_unique<TreesEngine>();
    case EngineKind::kSeparators:
      return std::make_unique<SeparatorsFirstEngine>();
    case EngineKind::kReference:
      return MakeReferenceEngine();
  }
  return MakeDefaultEngine();
}

bool MinimalSetsFromFamily(EngineKind engine, int k) {
  return (engine == EngineKind::kDefault || engine == EngineKind::kSeparators) && k >= 3;
}

}  // namespace quoralt
