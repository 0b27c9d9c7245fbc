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

// How far a search has come; reported from the thread that writes output.
struct SearchProgress {
  SetTally setsTried = 0;  // exact: C(29999, 5) passes 2^64
  SetTally setsTotal = 0;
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
  virtual std::unique_ptr<TaskWorker> MakeWorker() const = 0;
  // Makes task `id` for `worker`, one of this plan's, to run next, with how
  // many sets of the shard it tries in `sets`; false when there is no task
  // `id`, which ends the tasks. Called for id = 0, 1, ... in order, one call
  // at a time (see above). A plan that lists its tasks need not make them:
  // the task is its id, and `sets` is SetsOf(id).
  virtual bool MakeTask(std::size_t id, TaskWorker& worker, std::uint64_t& sets);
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
  // Makes its tasks from the sets led by `lead` on, those of the lead first.
  // REQUIRES: k >= 3; no task made yet.
  virtual void StartAt(Lead lead) = 0;
};

class BlockingSetEngine {
 public:
  virtual ~BlockingSetEngine() = default;

  // The plan for the search `setup` describes. Never called when no set
  // can pass (setup.NothingPasses()).
  virtual std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const = 0;

  // Runs the search and writes its records to `out`.
  // REQUIRES: query.k in 1..MaxCutVertices; no sector carries BlockedFlag;
  // baseSet and baseCount are what the center reaches with nothing blocked.
  void Search(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
              int baseCount, TextOutput& out) const;
};

}  // namespace quoralt
