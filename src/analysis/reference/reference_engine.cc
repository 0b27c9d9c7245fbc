#include "analysis/reference/reference_engine.h"

#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/graph/reachability.h"

namespace quoralt {
namespace {

// A task is every set with first member `first` (0 for k = 1: all sets).
struct Task {
  int first = 0;
  std::uint64_t sets = 0;
};

// One thread's search: the members are blocked in its own copy of the
// database, so the caller's stays as it is.
class Worker : public TaskWorker {
 public:
  Worker(const SearchSetup& setup, const std::vector<Task>& tasks)
      : setup_(setup),
        tasks_(tasks),
        db_(std::make_unique<SectorDatabase>(setup.db)),
        console_(MakeStringSink(messages_), false) {}

  void Run(std::size_t task, SetEmitter& emit) override {
    emit_ = &emit;
    const int first = tasks_[task].first;
    if (first == 0) {
      RunLevel(1, 1);
      return;
    }
    first_ = first;
    candidate_[first] = true;
    RunLevel(2, first + 1);
    candidate_[first] = false;
  }

 private:
  // Level `depth` counts from `first` up to n - k + depth; deeper levels
  // start above the value of the level that runs them.
  void RunLevel(int depth, int first) {
    const int last = setup_.n - setup_.k + depth;
    for (int v = first; v <= last; ++v) {
      if (v == setup_.center) continue;
      // A shard holds the sets that lead with given members (shard.h).
      if (setup_.k >= 3 && depth == 2 && !setup_.shard.Contains(first_, v)) continue;
      candidate_[v] = true;
      if (depth == setup_.k) {
        Evaluate();
      } else {
        RunLevel(depth + 1, v + 1);
      }
      candidate_[v] = false;
    }
  }

  void Evaluate() {
    const int n = setup_.n;
    MarkBlocked(*db_, candidate_, n);
    const int reached = CountReachable(db_->sectors, setup_.center, reached_, console_, n);
    ClearBlocked(*db_, n);
    if (setup_.baseCount - reached <= setup_.minimum) return;
    members_.clear();
    protected_.clear();
    for (int s = 1; s <= n; ++s) {
      if (candidate_[s]) members_.push_back(s);
      if (setup_.baseSet[s] && !reached_[s]) protected_.push_back(s);
    }
    emit_->Emit(members_, protected_);
  }

  const SearchSetup& setup_;
  const std::vector<Task>& tasks_;
  std::unique_ptr<SectorDatabase> db_;
  std::string messages_;  // the queue's messages, which a search never causes
  TextOutput console_;
  SetEmitter* emit_ = nullptr;
  int first_ = 0;  // the first member, while deeper levels run
  SectorSet candidate_{};
  SectorSet reached_{};
  std::vector<int> members_;
  std::vector<int> protected_;
};

// One task per first member, or one for k = 1.
std::vector<Task> PlanTasks(const SearchSetup& setup) {
  std::vector<Task> tasks;
  if (setup.k == 1) {
    if (setup.shard.Contains(0, 0)) tasks.push_back({0, setup.SetsLedBy(0, 0, 0)});
    return tasks;
  }
  for (int a = 1; a <= setup.n - setup.k + 1; ++a) {
    if (a == setup.center) continue;
    const std::uint64_t sets = setup.SetsLedBy(a, a + 1, setup.n);
    if (sets != 0) tasks.push_back({a, sets});
  }
  return tasks;
}

class ReferenceEngine : public BlockingSetEngine {
 public:
  bool TakesShortcuts() const override { return false; }
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    return std::make_unique<TaskListPlan<Task, Worker>>(setup, PlanTasks(setup));
  }
};

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeReferenceEngine() {
  return std::make_unique<ReferenceEngine>();
}

}  // namespace quoralt
