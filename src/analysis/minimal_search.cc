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
// passed its budget), found and written one size and smallest member at a
// time, and within that a few second members at a time, so that a report
// of millions of sets streams in its order and only a few of them are
// held. Where the sets are few, they are all found at once first and
// written from that list: each call for a smallest member begins again
// from that member's bundles, which costs far more than one list of few
// sets (docs/benchmarks.md, "Minimal sets").
// Each set's sectors are those its separators cut off; where asserts run
// they are also found by a search with it closed (64 sets to a search),
// which must agree.
class FamilyMinimalPlan : public SearchPlan {
 public:
  // The most the list of all sets may take, and the work it may cost (see
  // MinimalSetsBudget): a bound in work as well as bytes, since where the
  // sets are many, finding even a few MiB of them takes minutes, and the
  // calls a smallest member at a time stream them instead.
  static constexpr std::uint64_t kListBytes = std::uint64_t{8} << 20;
  static constexpr std::uint64_t kListWork = 4'000'000;

  // `listFew`: whether to try the list first. It writes the sets of
  // `fromSize` to setup.k members.
  FamilyMinimalPlan(const SearchSetup& setup, SeparatorFamily family, int fromSize, bool listFew)
      : setup_(setup),
        fromSize_(fromSize),
        family_(std::move(family)),
        finder_(family_, setup.n, setup.minimum, setup.k, setup.threads) {
    if (!family_.complete || !listFew) return;
    MinimalSetsBudget budget;
    budget.bytes = kListBytes;
    budget.work = kListWork;
    listed_ = finder_.All(setup.threads, budget);
    if (budget.exceeded) return;
    // The sets of a task lie together in the list, in the tasks' order,
    // after the smaller sets, which are not written.
    listedFrom_.assign(TaskCount() + 1, 0);
    for (const PackedSet& set : listed_) {
      if (static_cast<int>(set.size()) < fromSize_) {
        ++listedFrom_[0];
      } else {
        ++listedFrom_[TaskOf(set.size(), set[0]) + 1];
      }
    }
    for (std::size_t t = 1; t < listedFrom_.size(); ++t) listedFrom_[t] += listedFrom_[t - 1];
  }
  // Task t: the sets of fromSize + t / n members whose smallest is t % n + 1.
  std::size_t TaskOf(std::size_t size, int smallest) const {
    return (size - static_cast<std::size_t>(fromSize_)) * static_cast<std::size_t>(setup_.n) +
           static_cast<std::size_t>(smallest - 1);
  }
  std::size_t TaskCount() const override {
    return family_.complete ? static_cast<std::size_t>(setup_.k - fromSize_ + 1) * setup_.n : 0;
  }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  // Where the sets are listed, a task costs about its sets; where they are
  // found a smallest member at a time, nothing tells a task's cost before
  // it runs, and the tasks are only counted.
  double WorkOf(std::size_t task) const override {
    if (listedFrom_.empty()) return 0;
    return static_cast<double>(listedFrom_[task + 1] - listedFrom_[task]);
  }
  bool Weighed() const override { return !listedFrom_.empty(); }
  std::unique_ptr<TaskWorker> MakeWorker() const override {
    return std::make_unique<Worker>(*this);
  }

 private:
  class Worker : public TaskWorker {
   public:
    explicit Worker(const FamilyMinimalPlan& plan)
        : plan_(plan),
          led_(plan.finder_),
          waiting_(plan.setup_.graph, plan.setup_.center),
          cutOf_(plan.family_, plan.setup_.n) {}
    void Run(std::size_t task, SetEmitter& emit) override {
      const int n = plan_.setup_.n;
      const int size = static_cast<int>(task) / n + plan_.fromSize_;
      const int smallest = static_cast<int>(task) % n + 1;
      if (smallest == plan_.setup_.center) return;
      auto write = [&](std::span<const SectorNumber> set, const auto& cut) {
        members_.assign(set.begin(), set.end());
        emit.Emit(members_, cut);
      };
      auto found = [&](int, std::span<const SectorNumber> set, const SectorBits& cut) {
        cutOf_.Of(set, familyCut_);
        if (cut.words != familyCut_.words) {
          throw std::logic_error("separator family disagrees with a search");
        }
        write(set, cut);
      };
      auto take = [&](const PackedSet& set) {
        const std::span<const SectorNumber> members(set.begin(), set.end());
        if (kCheckLinesBySearch) {
          waiting_.Add(members, found);
        } else {
          cutOf_.Of(members, listed_);
          write(members, listed_);
        }
      };
      if (!plan_.listedFrom_.empty()) {
        for (std::size_t i = plan_.listedFrom_[task]; i < plan_.listedFrom_[task + 1]; ++i) {
          take(plan_.listed_[i]);
        }
      } else if (plan_.finder_.Leads(smallest)) {
        const int last = size == 1 ? smallest + 1 : n;
        for (int lo = smallest + 1; lo <= last;) {
          int hi = std::min(last, lo + led_.width() - 1);
          for (const PackedSet& set : led_.LedBy(size, smallest, lo, hi)) take(set);  // may narrow hi
          lo = hi + 1;
        }
      }
      waiting_.Flush(found);
    }

   private:
    const FamilyMinimalPlan& plan_;
    MinimalSetFinder::Calls led_;
    WaitingSets waiting_;  // where sets are checked: their sectors, 64 sets to a search
    FamilyCut cutOf_;
    std::vector<int> members_;
    std::vector<int> listed_;  // a set's sectors, by the family
    SectorBits familyCut_;     // the same, where sets are checked
  };

  const SearchSetup& setup_;
  const int fromSize_;
  const SeparatorFamily family_;
  const MinimalSetFinder finder_;
  PackedSets listed_;                    // all the sets, when they were few
  std::vector<std::size_t> listedFrom_;  // task t's are listed_[listedFrom_[t] ..[t + 1]); or empty
};

// Plans the minimal sets from the separator family; when the family passes
// its budget, the plan is empty and outOfBudget() tells.
class FamilyMinimalEngine : public BlockingSetEngine {
 public:
  // `givesUp`: the family is taken to pass its budget (tests).
  FamilyMinimalEngine(int fromSize, bool listFew, bool givesUp)
      : fromSize_(fromSize), listFew_(listFew), givesUp_(givesUp) {}
  // Its report is the minimal sets of every size, not the k-sets.
  bool TakesShortcuts() const override { return false; }
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    SeparatorFamily family;
    family.complete = false;
    if (!givesUp_) {
      family = FindSeparatorFamily(setup.graph, setup.center, setup.k, setup.threads,
                                   FamilyBudget(setup.k, setup.n));
    }
    outOfBudget_ = !family.complete;
    return std::make_unique<FamilyMinimalPlan>(setup, std::move(family), fromSize_, listFew_);
  }
  bool outOfBudget() const { return outOfBudget_; }

 private:
  int fromSize_;
  bool listFew_;
  bool givesUp_;
  mutable bool outOfBudget_ = false;
};

// Drops every byte: where a search only gathers the passing sets.
class NoBytes : public ByteSink {
 public:
  void Write(const char*, std::size_t) override {}
};

// The plain search of each size from `from` to query.k on `engine`, each
// size's sets kept when no passing set of one member fewer (`smaller`, the
// passing sets of size from - 1) lies in them.
void SearchEachSize(const BlockingSetEngine& engine, const SectorDatabase& db,
                    const SearchQuery& query, const SectorSet& baseSet, int baseCount,
                    TextOutput& out, int from, SetKeys smaller) {
  for (int r = from; r <= query.k && r <= MaxCutVertices; ++r) {
    const MinimalFilter filter(smaller);
    PassingSets passing;
    SearchQuery level = query;
    level.k = r;
    level.filter = &filter;
    if (r < query.k) level.observers.push_back(&passing);
    engine.Search(db, level, baseSet, baseCount, out);
    smaller.swap(passing.passing);
  }
}

}  // namespace

void SearchMinimalSets(EngineKind engine, const SectorDatabase& db, const SearchQuery& query,
                       const SectorSet& baseSet, int baseCount, TextOutput& out, bool listFew,
                       int familyUpTo) {
  assert(query.shardCount == 1);
  if (query.minimum < 0) return;
  const std::unique_ptr<BlockingSetEngine> search = MakeEngine(engine);
  if (!MinimalSetsFromFamily(engine, query.k)) {
    SearchEachSize(*search, db, query, baseSet, baseCount, out, 1, {});
    return;
  }
  // The family of the largest sets takes by far the longest at a center
  // with few ways out (a region grows over nearly the whole map), and a
  // family of at most r members holds every separator that a minimal set
  // of r members is made from. So each size comes from the family of its
  // own size, the sizes up to two from one of two: the first sets are
  // written while the larger families are still to be found.
  for (int r = 2; r <= query.k; ++r) {
    SearchQuery level = query;
    level.k = r;
    const int from = r == 2 ? 1 : r;  // the smallest size this family writes
    const FamilyMinimalEngine family(from, listFew, r > familyUpTo);
    family.Search(db, level, baseSet, baseCount, out);
    if (!family.outOfBudget()) {
      out.Flush();  // the next family may take long: these lines are not held back
      continue;
    }
    // The plain searches go on from that size, given the passing sets of
    // one member fewer, gathered by a search that writes nothing.
    PassingSets passing;
    if (from > 1) {
      SearchQuery gather = query;
      gather.k = from - 1;
      gather.progress = nullptr;
      gather.observers = {&passing};
      TextOutput nowhere(std::make_unique<NoBytes>(), false);
      SearchEachSize(*search, db, gather, baseSet, baseCount, nowhere, from - 1, {});
    }
    SearchEachSize(*search, db, query, baseSet, baseCount, out, from, std::move(passing.passing));
    return;
  }
}

}  // namespace quoralt
