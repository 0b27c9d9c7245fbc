#include "analysis/minimal_search.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/separators/cut_search.h"
#include "analysis/separators/minimal_sets.h"
#include "analysis/separators/separator_family.h"

namespace quoralt {
namespace {

using SetKeys = std::unordered_set<std::uint64_t>;

// A set of at most four sectors (each below 65536) packed into one number;
// the member at `skip` is left out (none when skip is past the end).
std::uint64_t PackSet(std::span<const int> members, std::size_t skip) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i != skip) key = key << 16 | static_cast<std::uint64_t>(members[i]);
  }
  return key;
}

// Keeps a passing set of one size when none of its subsets of one member
// fewer passed. `smaller` is only read while the search runs.
class MinimalFilter : public SetFilter {
 public:
  explicit MinimalFilter(const SetKeys& smaller) : smaller_(smaller) {}
  bool Keep(std::span<const int> members) const override {
    if (members.size() < 2) return true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (smaller_.count(PackSet(members, i)) != 0) return false;
    }
    return true;
  }

 private:
  const SetKeys& smaller_;
};

// Gathers every passing set of one size, minimal or not, for the next.
class PassingSets : public SetObserver {
 public:
  bool SeesUnwritten() const override { return true; }
  bool SeesProtected() const override { return false; }
  void Observe(std::span<const int> members, std::span<const int>, bool) override {
    passing.insert(PackSet(members, members.size()));
  }
  SetKeys passing;
};

// The minimal sets from a complete separator family (none from one that
// passed its budget), in tasks of kSetsPerTask, each set's sectors found by
// a search with it closed and checked against the family. The family, kept
// for that, takes far less than the sets' sectors would.
class FamilyMinimalPlan : public SearchPlan {
 public:
  static constexpr std::size_t kSetsPerTask = 1024;

  FamilyMinimalPlan(const SearchSetup& setup, SeparatorFamily family)
      : setup_(setup),
        family_(std::move(family)),
        sets_(family_.complete
                  ? FindMinimalSets(setup.graph, family_, setup.minimum, setup.k, setup.threads)
                  : PackedSets()) {
    base_.assign(setup.n + 1, 0);
    for (int s = 1; s <= setup.n; ++s) base_[s] = setup.baseSet[s] ? 1 : 0;
  }
  std::size_t TaskCount() const override {
    return (sets_.size() + kSetsPerTask - 1) / kSetsPerTask;
  }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  std::unique_ptr<TaskWorker> MakeWorker() const override {
    return std::make_unique<Worker>(*this);
  }

 private:
  class Worker : public TaskWorker {
   public:
    explicit Worker(const FamilyMinimalPlan& plan)
        : plan_(plan),
          search_(plan.setup_.graph, plan.setup_.center, plan.base_),
          cutOf_(plan.family_, plan.setup_.n) {}
    void Run(std::size_t task, SetEmitter& emit) override {
      const PackedSets& sets = plan_.sets_;
      const std::size_t end = std::min(sets.size(), (task + 1) * kSetsPerTask);
      for (std::size_t i = task * kSetsPerTask; i < end; ++i) {
        members_.assign(sets[i].begin(), sets[i].end());
        search_.Of(members_, cut_);
        cutOf_.Of(std::span<const std::uint16_t>(sets[i].begin(), sets[i].end()), familyCut_);
        if (!std::equal(cut_.begin(), cut_.end(), familyCut_.begin(), familyCut_.end())) {
          throw std::logic_error("separator family disagrees with a search");
        }
        emit.Emit(members_, cut_);
      }
    }

   private:
    const FamilyMinimalPlan& plan_;
    CutSearch search_;
    FamilyCut cutOf_;
    std::vector<int> members_;
    std::vector<int> cut_;
    std::vector<std::uint16_t> familyCut_;
  };

  const SearchSetup& setup_;
  std::vector<std::uint8_t> base_;
  const SeparatorFamily family_;
  const PackedSets sets_;
};

// Plans the minimal sets from the separator family; when the family passes
// its budget, the plan is empty and outOfBudget() tells.
class FamilyMinimalEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    SeparatorFamily family = FindSeparatorFamily(setup.graph, setup.center, setup.k, setup.threads,
                                                 FamilyBudget(setup.k, setup.n));
    outOfBudget_ = !family.complete;
    return std::make_unique<FamilyMinimalPlan>(setup, std::move(family));
  }
  bool outOfBudget() const { return outOfBudget_; }

 private:
  mutable bool outOfBudget_ = false;
};

}  // namespace

void SearchMinimalSets(EngineKind engine, const SectorDatabase& db, const SearchQuery& query,
                       const SectorSet& baseSet, int baseCount, TextOutput& out) {
  assert(query.shardCount == 1);
  if (query.minimum < 0) return;
  const bool fromFamily = engine == EngineKind::kDefault || engine == EngineKind::kSeparators;
  if (fromFamily && query.k >= 4) {
    const FamilyMinimalEngine family;
    family.Search(db, query, baseSet, baseCount, out);
    if (!family.outOfBudget()) return;
  }
  const std::unique_ptr<BlockingSetEngine> search = MakeEngine(engine);
  SetKeys smaller;  // the passing sets of one member fewer
  for (int r = 1; r <= query.k && r <= MaxCutVertices; ++r) {
    const MinimalFilter filter(smaller);
    PassingSets passing;
    SearchQuery level = query;
    level.k = r;
    level.filter = &filter;
    if (r < query.k) level.observers.push_back(&passing);
    search->Search(db, level, baseSet, baseCount, out);
    smaller.swap(passing.passing);
  }
}

}  // namespace quoralt
