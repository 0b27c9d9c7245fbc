#include "analysis/separators/separator_plan.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "analysis/separators/minimal_sets.h"
#include "analysis/separators/separator_family.h"
#include "analysis/separators/separator_problem.h"
#include "analysis/separators/separator_tasks.h"
#include "analysis/separators/separator_walk.h"

namespace quoralt {
namespace {

// The threads whose walks' calls may each hold the usual number of sets.
constexpr std::size_t kCallThreads = 4;

// The minimal sets from a complete family, and the tasks made from them
// as the threads claim them.
class SeparatorPlan : public LeadPlan {
 public:
  // The minimal sets may take `setsBytes`, and with the family and the
  // bundles they are combined from `totalBytes` (0: no limit). When the
  // search passes either, the plan has no tasks and outOfBudget() says so.
  SeparatorPlan(const SearchSetup& setup, SeparatorFamily family, std::uint64_t setsBytes,
                std::uint64_t totalBytes, const std::atomic<bool>* cancel,
                const SeparatorOptions& options)
      : p_(setup), fullSizeByFirst_(options.fullSizeByFirst) {
    p_.family = std::move(family);
    p_.checkLines = options.checkLines;
    // The walk's calls, one a thread, share the memory of a few: past
    // four threads each call holds fewer sets, so that the run's memory
    // does not grow with its threads.
    p_.callSets = std::min(p_.callSets, p_.callSets * kCallThreads /
                                            static_cast<std::size_t>(std::max(1, setup.threads)));
    if (options.callSets != 0) p_.callSets = options.callSets;
    budget_.bytes = setsBytes;
    budget_.totalBytes = totalBytes;
    budget_.heldBytes = p_.family.HeldBytes();
    budget_.cancel = cancel;
    FindMinimal(setup.threads);
    if (!budget_.exceeded) maker_ = std::make_unique<SeparatorTasks>(p_);
  }
  bool outOfBudget() const { return budget_.exceeded; }
  // Whether the minimal sets of k members are found as the walk needs them.
  bool FullSizeByFirst() const { return fullSizeByFirst_ && p_.k >= 2; }
  SeparatorFamily TakeFamily() { return std::move(p_.family); }
  std::unique_ptr<TaskWorker> MakeWorker() const override { return MakeSeparatorWalk(p_); }
  bool MakeTask(std::size_t, TaskWorker& worker, TaskPart& part) override {
    SetRange task;
    if (!maker_->Next(task, part.work)) return false;
    part.sets = task.sets;
    static_cast<SeparatorWalk&>(worker).Assign(task);
    return true;
  }
  // It only ever takes the order over.
  Lead NextLead() override { return {}; }
  void StartAt(Lead lead, double workDone) override { maker_->StartAt(lead, workDone); }

 private:
  void FindMinimal(int threads);

  SeparatorProblem p_;
  const bool fullSizeByFirst_;
  std::unique_ptr<MinimalSetFinder> fullSize_;  // p_.fullSize
  MinimalSetsBudget budget_;
  std::unique_ptr<SeparatorTasks> maker_;  // advanced by MakeTask
};

void SeparatorPlan::FindMinimal(int threads) {
  SeparatorProblem& p = p_;
  p.emptySetPasses = p.minimum < 0;
  p.bySmallest.at.assign(p.n + 2, 0);
  if (p.emptySetPasses) return;
  // Where the minimal sets of k members are the most, the walk needs only
  // those of a few second members at a time.
  // Their bundles are held while the walk lasts.
  const bool byFirst = FullSizeByFirst();
  if (byFirst) {
    fullSize_ = std::make_unique<MinimalSetFinder>(p.family, p.n, p.minimum, p.k, threads);
    p.fullSize = fullSize_.get();
    budget_.heldBytes += fullSize_->HeldBytes();
  }
  p.minimal = FindMinimalSets(p.graph, p.family, p.minimum, byFirst ? p.k - 1 : p.k, threads,
                              budget_, MinimalSetsOrder::kBySmallestMember);
  if (budget_.exceeded) return;
  std::vector<int> fewest(p.n + 1, MaxCutVertices + 1);  // the smallest size with smallest member s
  for (const PackedSet& m : p.minimal) {
    ++p.bySmallest.at[m[0] + 1];
    fewest[m[0]] = std::min(fewest[m[0]], static_cast<int>(m.size()));
  }
  for (int s = 1; s <= p.n + 1; ++s) p.bySmallest.at[s] += p.bySmallest.at[s - 1];
  for (int s = 1; s <= p.n; ++s) {
    for (int b = fewest[s]; b <= MaxCutVertices; ++b) {
      p.largestSmallest[b] = s;
      p.starts[b].push_back(s);
    }
  }
}

// All the minimal sets of up to k members are tried first within this
// many bytes. At k = 5 those of five members are by far the most at a low
// minimum, and the walk finds them as it needs them at little cost, so
// the budget is small. Below k = 5 it is large: finding the k-member sets
// as the walk needs them costs more there, though holding them all costs
// more time than it saves past some tens of millions of sets. The values
// are tuned (docs/design.md, "The tuned budgets").
constexpr std::uint64_t kAllMinimalSetsAtFiveBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t kAllMinimalSetsBytes = std::uint64_t{224} << 20;

}  // namespace

// The family, then the plan from its minimal sets. When they pass the
// first try's budget (above), the plan holds those of fewer than k
// members, and the walk finds the k-member ones as it needs them.
std::unique_ptr<LeadPlan> PrepareSeparatorPlan(const SearchSetup& setup, std::uint64_t familyBudget,
                                               std::uint64_t minimalBudget,
                                               const std::atomic<bool>& cancel,
                                               const SeparatorOptions& options) {
  SeparatorFamily family =
      FindSeparatorFamily(setup.graph, setup.center, setup.k, setup.threads, familyBudget, &cancel);
  if (!family.complete || cancel) return nullptr;
  const std::uint64_t allBytes = options.fullSizeByFirst      ? 0
                                 : setup.k == MaxCutVertices ? kAllMinimalSetsAtFiveBytes
                                                             : kAllMinimalSetsBytes;
  auto plan = std::make_unique<SeparatorPlan>(setup, std::move(family), allBytes, minimalBudget,
                                              &cancel, options);
  if (plan->outOfBudget() && !plan->FullSizeByFirst() && !cancel) {
    // Those of k members are the most: the walk finds them as it needs them.
    family = plan->TakeFamily();
    plan.reset();
    SeparatorOptions byFirst = options;
    byFirst.fullSizeByFirst = true;
    plan = std::make_unique<SeparatorPlan>(setup, std::move(family), 0, minimalBudget, &cancel,
                                           byFirst);
  }
  if (plan->outOfBudget() || cancel) return nullptr;
  return plan;
}

}  // namespace quoralt
