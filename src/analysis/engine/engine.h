// The blocking-set search as every engine runs it: every set of k sectors
// without the center, tried in lexicographic order of its ascending members,
// and a report record for each set that cuts more than `minimum` sectors off
// from the center.
//
// A reported set's protected sectors are those of the base set that the
// center no longer reaches. Engines differ only in how they find the sets:
// an engine plans the order as numbered tasks and gives each thread a worker
// that emits the sets of a task in order; the search runner
// (search_runner.h) does everything else, so every engine writes the same
// bytes for the same question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "analysis/engine/set_order.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/output/report_format.h"
#include "database/sector_database.h"
#include "textio/text_output.h"

namespace quoralt {

// SearchQuery::maximum when there is none.
inline constexpr int kNoMaximum = std::numeric_limits<int>::max();

// How much report a worker holds before it passes its lines on, in bytes.
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// What the workers' own storage (SearchPlan::WorkerBytes) may take, all of
// them together: the search runs on no more workers than fit, at least one.
inline constexpr std::size_t kWorkersBytes = std::size_t{272} << 20;

// How far a search has come; reported from the thread that writes output.
// The sets tried say how much of the order is behind, not how much work:
// the engines pass over most sets by bounds. The work is the plan's own
// measure (SearchPlan::MakeTask): the share of it that the tasks run so
// far stand for.
struct SearchProgress {
  SetTally setsTried = 0;  // of the tasks run so far; exact: C(29999, 5) passes 2^64
  SetTally setsTotal = 0;
  double workDone = 0;  // the share of the plan's work done, 0 to 1; 1 once the search ends
  // Whether the plan weighs its tasks by what they cost, so that the rate
  // of the work done so far can tell the time left; false when it only
  // counts them.
  bool weighed = true;
  // How many times another plan has taken the order over (HandOverPlan):
  // the work's rate before that says nothing of the rate after it.
  int stage = 0;
  // Whether the stage's plan may yet be taken over (TaskPart::interim).
  bool interim = false;
  // Whether the search is still being prepared (its plan made: the
  // separators found, say): no task has run, and nothing else is known.
  bool preparing = false;
  std::uint64_t linesWritten = 0;
};
using ProgressCallback = std::function<void(const SearchProgress&)>;

// Decides on a worker's thread whether a reported set is written. Several
// threads call it at once, so it changes no shared state.
class SetFilter {
 public:
  virtual ~SetFilter() = default;
  virtual bool Keep(std::span<const int> members) const = 0;
};

// Sees every reported set in the report's order, on the thread that writes
// the report, after the record's bytes have gone to the output.
class SetObserver {
 public:
  virtual ~SetObserver() = default;
  // Whether it is shown the sets the filter leaves out too (written false).
  virtual bool SeesUnwritten() const { return false; }
  // Whether it needs the protected sectors (else they may come empty).
  virtual bool SeesProtected() const { return true; }
  virtual void Observe(std::span<const int> members, std::span<const int> protectedSectors,
                       bool written) = 0;
};

struct SearchQuery {
  // Sectors 1..sectorCount are tried and listed: the universe loaded, which
  // every caller sets (there is no default universe to fall back on).
  int sectorCount = 0;
  int center = 1;             // 1..sectorCount
  int minimum = 0;            // a set is reported when it cuts off more
  int k = 1;                  // 1..MaxCutVertices
  ProgressCallback progress;  // called now and then while the search runs; may be empty
  // How each reported set is written; null: the console's report line with
  // the map's field width.
  const ReportFormat* format = nullptr;
  const SetFilter* filter = nullptr;  // null: every reported set is written
  // A reported set that protects more than `maximum` sectors is not
  // written, nor is a provisional one (SealCheck) when `exploredOnly`;
  // observers that see unwritten sets still
  // see them (so the minimal sets stay minimal among all passing sets).
  int maximum = kNoMaximum;
  bool exploredOnly = false;
  std::vector<SetObserver*> observers;  // each sees the sets in order
  // Only the shardIndex-th of shardCount contiguous parts of the order is
  // searched (see shard.h); 1 of 1 is the whole search.
  int shardIndex = 1;
  int shardCount = 1;
  // The threads that search at once, in all (SearchSetup::share); 0: the
  // CPUs the process may run on (AvailableThreads).
  int threads = 0;
  std::size_t chunkBytes = kChunkBytes;
};

struct SearchSetup;
class SetEmitter;

// One thread's search state: runs tasks of its engine's plan one after
// another, emitting each task's reported sets in the report's order.
class TaskWorker {
 public:
  virtual ~TaskWorker() = default;
  virtual void Run(std::size_t task, SetEmitter& emit) = 0;
};

// TaskCount() of a plan whose tasks are too many to hold: it makes each
// task as a worker claims it (SearchPlan::MakeTask).
inline constexpr std::size_t kTasksMadeInOrder = std::numeric_limits<std::size_t>::max();

// A task as its plan makes it, for the progress: how many sets of the
// shard it tries, and its share of the plan's work, as the plan weighs
// its tasks (the shares of all its tasks add up to 1).
struct TaskPart {
  std::uint64_t sets = 0;
  double work = 0;
  int stage = 0;  // SearchProgress::stage once the task has run
  // Made while another plan is being prepared to take the order over: the
  // rate of such tasks says nothing of the time the rest will take.
  bool interim = false;
};

// An engine's work for one run: the shard's part of the order cut into
// tasks, numbered in the report's order.
//
// Thread safety: what the plan holds is constant once it is made, and the
// const calls (TaskCount, SetsOf, MakeWorker) may run on every worker
// thread at once; the workers read the plan's data and write only their
// own. MakeTask is the one call that changes the plan (where the tasks
// have come): the runner makes it one call at a time, under the lock of
// the ordered output (OrderedOutput::Claim), which every other worker
// then waits for. So MakeTask must not block: no waiting for another
// thread, no join.
class SearchPlan {
 public:
  virtual ~SearchPlan() = default;
  virtual std::size_t TaskCount() const = 0;
  // How many sets of the shard task `task` tries (for the progress).
  virtual std::uint64_t SetsOf(std::size_t task) const = 0;
  // What task `task` costs, in a unit of the plan's choice (for the
  // progress): by default its sets, each one search.
  virtual double WorkOf(std::size_t task) const { return static_cast<double>(SetsOf(task)); }
  // Whether its tasks' work follows what they cost (SearchProgress::weighed).
  virtual bool Weighed() const { return true; }
  virtual std::unique_ptr<TaskWorker> MakeWorker() const = 0;
  // About what one worker's own storage takes, at most, in bytes; 0 when it
  // is small beside the report's chunks.
  virtual std::size_t WorkerBytes() const { return 0; }
  // Makes task `id` for `worker`, one of this plan's, to run next, with its
  // sets and its share of the work in `part`; false when there is no task
  // `id`, which ends the tasks. Called for id = 0, 1, ... in order, one call
  // at a time (see above). A plan that lists its tasks need not make them:
  // the task is its id, its sets SetsOf(id), and its share of the work
  // WorkOf(id) out of the whole list's (each task alike when that is 0).
  virtual bool MakeTask(std::size_t id, TaskWorker& worker, TaskPart& part);

 private:
  double listWork_ = -1;  // the list's WorkOf added up by MakeTask; -1: not yet
};

// The first members of the sets a task begins with (k >= 3): from the
// set led by first, second and third (0: the first third member there is)
// on, in the order.
struct Lead {
  int first = 0;  // 0: no task
  int second = 0;
  int third = 0;
};

// A plan whose tasks are made in order and can hand the rest of the order
// over to another at the lead of its next task: the plan that gives it up
// stops making tasks, and the one that takes it starts there, so no set is
// tried twice or left out.
class LeadPlan : public SearchPlan {
 public:
  std::size_t TaskCount() const override { return kTasksMadeInOrder; }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  // Where its next task would begin; first 0 when it has no task left.
  // Called between MakeTask calls, by the caller of MakeTask. Not const: a
  // plan may make its next task here, and the next MakeTask returns it.
  virtual Lead NextLead() = 0;
  // Makes its tasks from the sets led by `lead` on, those of the lead first,
  // the share `workDone` of the work being done already: its tasks' shares
  // then add up to the rest, 1 - workDone, weighed as its own (when any
  // set of the shard is left from the lead on).
  // REQUIRES: k >= 3; no task made yet; 0 <= workDone <= 1.
  virtual void StartAt(Lead lead, double workDone) = 0;
};

class BlockingSetEngine {
 public:
  virtual ~BlockingSetEngine() = default;

  // The plan for the search `setup` describes. Never called when no set
  // can pass (setup.NothingPasses()).
  virtual std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const = 0;

  // Whether a search may answer from the center's regions instead of the
  // engine's plan where the minimum is near the universe
  // (center_regions.h); the reference, the plain method, never does.
  virtual bool TakesShortcuts() const { return true; }

  // Runs the search and writes its records to `out`.
  // REQUIRES: query.k in 1..MaxCutVertices; no sector carries BlockedFlag;
  // baseSet and baseCount are what the center reaches with nothing blocked.
  void Search(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
              int baseCount, TextOutput& out) const;
};

}  // namespace quoralt
