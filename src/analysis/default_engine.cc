#include "analysis/default_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "analysis/engine/search_runner.h"
#include "analysis/hand_over_plan.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/separators/separator_engine.h"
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

// The trees from the start, and the separators prepared beside them, which
// take the order over when ready (or at task `handOverAt`); `quickTrees`:
// at k = 3 on a small universe, a short head start.
std::unique_ptr<SearchPlan> TreesThenSeparators(const SearchSetup& setup,
                                                std::uint64_t familyBudget,
                                                std::uint64_t minimalBudget,
                                                std::size_t handOverAt, bool quickTrees,
                                                std::chrono::milliseconds headStart) {
  HandOverPlan::Waiting waiting;
  waiting.share = setup.share.get();
  waiting.headStart = headStart;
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
                               HandOverPlan::kWhenReady, true, kHandOverHeadStart);
  }
};

// --engine=separators: the separators within the default engine's budgets
// and, for k = 3 to 5, with its hand-over from the trees, so that it too
// writes its first line soon and stays within the run's memory; for k = 1
// and 2 the separators alone, whose preparation is short there, and the
// trees when it passes a budget.
class SeparatorsFirstEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    const std::uint64_t familyBudget = FamilyBudget(setup.k, setup.n);
    if (setup.k >= 3) {
      return TreesThenSeparators(setup, familyBudget,
                                 MinimalSetsBytes(setup.threads, setup.n, setup.k),
                                 HandOverPlan::kWhenReady, false, kHandOverHeadStart);
    }
    static const std::atomic<bool> never{false};  // nothing runs beside it
    std::unique_ptr<SearchPlan> plan =
        PrepareSeparatorPlan(setup, familyBudget, kMinimalSetsBytes, never);
    return plan ? std::move(plan) : MakeTreePlan(setup);
  }
};

class HandOverEngine : public BlockingSetEngine {
 public:
  HandOverEngine(std::size_t handOverAt, std::uint64_t minimalBytes,
                 std::chrono::milliseconds headStart)
      : handOverAt_(handOverAt), minimalBytes_(minimalBytes), headStart_(headStart) {}
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    if (setup.k <= 2) return MakeTreePlan(setup);
    return TreesThenSeparators(setup, 0, minimalBytes_, handOverAt_, false, headStart_);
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
      return MakeTreeEngine();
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
