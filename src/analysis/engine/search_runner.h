// The search runner: what every engine's search shares. From (database,
// query, base set) it makes the setup the engines read; it runs a plan's
// tasks on the query's threads, has each reported set written on the
// worker that found it (by the query's format, after its filter), passes
// the records on in chunks, writes them in the report's order on the
// calling thread, shows each set to the query's observers there, and
// reports progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/engine/set_order.h"
#include "analysis/engine/shard.h"
#include "analysis/engine/threads.h"
#include "analysis/graph/sector_bits.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/output/ordered_output.h"
#include "analysis/output/report_format.h"
#include "analysis/output/seal.h"

namespace quoralt {

// What every engine's plan and workers read, and nobody writes, during a
// search. The database and base set are the caller's, and outlive it.
struct SearchSetup {
  SearchSetup(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
              int baseCount);

  const SectorDatabase& db;
  const SectorSet& baseSet;  // baseSet[s]: the center reaches s with nothing closed
  int n = 0;                 // the sectors are 1..n
  int center = 0;
  int minimum = 0;
  int k = 0;
  int baseCount = 0;  // how many sectors the center reaches, itself included
  int threads = 1;    // the query's thread count, 0 resolved
  // The run's `threads` places to work: every thread that searches or
  // prepares holds one while it works (the runner's workers a task at a
  // time), so that the run keeps `threads` threads busy in all.
  std::unique_ptr<ThreadShare> share;
  WarpGraph graph;
  SectorBits base;  // baseSet as bits
  SetOrder order;  // the order of the sets tried
  ShardRange shard;
  // Whether a region is provisional on this map; made only when the query
  // keeps the sure sets alone and the center reaches an unexplored sector.
  // It reads `graph`, so a setup is never moved.
  std::unique_ptr<SealCheck> seal;

  // The most sectors any set can cut off: the center always stays reached,
  // and so does every sector a warp from it leads to (a member there is
  // reached, though not passed), so a set leaves the center and its exits
  // of the sectors the center reaches. With at least as many members as
  // exits, closing the exits cuts off all the rest.
  int MostProtected() const { return baseCount - 1 - graph.OutDegree(center); }
  bool NothingPasses() const { return minimum >= MostProtected(); }
  // How many sets of the shard lead with `first` and a second member in
  // secondLo..secondHi (for k >= 2; the whole shard for k = 1).
  std::uint64_t SetsLedBy(int first, int secondLo, int secondHi) const;
  // How many sets of the shard lead with `first` (k >= 2); at most two
  // first members are cut by the shard, and only theirs are counted set by
  // set.
  std::uint64_t SetsLedBy(int first) const;
  // How many sets of the shard lead with lead.first from `lead` on (k >= 3).
  std::uint64_t SetsFrom(const Lead& lead) const;
};

// The plan of an engine whose tasks are a list, each with the `sets` it
// tries, and whose workers are made as Worker(setup, tasks).
template <typename Task, typename Worker>
class TaskListPlan : public SearchPlan {
 public:
  TaskListPlan(const SearchSetup& setup, std::vector<Task> tasks)
      : setup_(setup), tasks_(std::move(tasks)) {}
  std::size_t TaskCount() const override { return tasks_.size(); }
  std::uint64_t SetsOf(std::size_t task) const override { return tasks_[task].sets; }
  std::unique_ptr<TaskWorker> MakeWorker() const override {
    return std::make_unique<Worker>(setup_, tasks_);
  }

 private:
  const SearchSetup& setup_;
  const std::vector<Task> tasks_;
};

// The workers a search runs on: the query's `threads`, no more than the
// plan's tasks, and no more than fit kWorkersBytes at `workerBytes` each
// (SearchPlan::WorkerBytes), but at least one while there is a task.
int RunnerThreads(int threads, std::size_t tasks, std::size_t workerBytes);

// How many chunks the lines waiting to be written may take, for `workers`
// workers (OrderedOutput's byte budget, in chunks): fewer per worker past a
// few, so that the report's storage does not grow with the thread count.
std::size_t WaitingChunks(std::size_t workers);

// Where a worker emits each reported set, in the report's order, on its own
// thread: the record is written (when the set is within the query's
// maximum, it is not provisional if the query asks for that, and the
// query's filter keeps it) into the worker's chunk, which goes to
// the writing thread when full. A set left out is still shown, as not
// written, to the observers that see such sets.
class SetEmitter {
 public:
  // REQUIRES: `members` and `protectedSectors` ascending.
  void Emit(std::span<const int> members, std::span<const int> protectedSectors) {
    const bool written = Within(members, protectedSectors) && Kept(members);
    if (written) format_.AppendRecord(chunk_->text, members, protectedSectors);
    if (observed_ && (written || seesUnwritten_)) Record(members, protectedSectors, written);
    Emitted(written);
  }
  // The same with the protected sectors as bits; returns how many there are.
  std::size_t Emit(std::span<const int> members, const SectorBits& protectedSectors) {
    bool written = Kept(members);
    std::size_t count = 0;
    bool counted = false;
    if (written && (bounded_ || seal_ != nullptr)) {
      count = static_cast<std::size_t>(protectedSectors.Count());
      counted = true;
      written = Within(members, count, protectedSectors);
    }
    if (written) {
      count = format_.AppendRecordOfBits(chunk_->text, members, protectedSectors.words);
    } else if (!counted) {
      count = static_cast<std::size_t>(protectedSectors.Count());
    }
    if (observed_ && (written || seesUnwritten_)) {
      if (seesProtected_) ListSectors(protectedSectors, list_);
      Record(members, list_, written);
    }
    Emitted(written);
    return count;
  }
  // How many records it has written so far, over every task it ran (a plan
  // that watches its tasks sees a task's as the difference over it).
  std::uint64_t LinesWritten() const { return linesPassed_ + lines_; }

 private:
  friend class SearchRun;
  SetEmitter(const SearchSetup& setup, const SearchQuery& query, const ReportFormat& format);

  bool Kept(std::span<const int> members) const {
    return filter_ == nullptr || filter_->Keep(members);
  }
  bool Within(std::span<const int> members, std::span<const int> protectedSectors) const {
    if (protectedSectors.size() > maximum_) return false;
    return seal_ == nullptr || !seal_->Provisional(members, protectedSectors);
  }
  bool Within(std::span<const int> members, std::size_t count,
              const SectorBits& protectedSectors) const {
    if (count > maximum_) return false;
    return seal_ == nullptr || !seal_->Provisional(members, protectedSectors);
  }
  void Emitted(bool written) {
    if (written) ++lines_;
    if (chunk_->size() >= chunkBytes_) PassChunk();
  }
  void Record(std::span<const int> members, std::span<const int> protectedSectors, bool written);
  void PassChunk();
  // Gives the chunk's text the storage of a full chunk and a record or two
  // past it, once: grown a record at a time, it would end at twice the
  // chunk's size.
  void Reserve() { chunk_->text.reserve(chunkBytes_ + chunkBytes_ / 8); }

  const ReportFormat& format_;
  const SetFilter* filter_;
  const std::size_t maximum_;  // the most protected sectors a written set has
  const bool bounded_;         // maximum_ leaves some sets out
  const SealCheck* seal_;      // not null: provisional sets are left out
  const bool observed_;
  bool seesUnwritten_ = false;
  bool seesProtected_ = false;
  const std::size_t chunkBytes_;
  std::vector<int> list_;  // protected sectors listed for the observers
  // Set by the runner for the task at hand.
  ReportChunk* chunk_ = nullptr;
  OrderedOutput* ordered_ = nullptr;
  std::size_t task_ = 0;
  std::uint64_t lines_ = 0;  // written into *chunk_
  std::uint64_t linesPassed_ = 0;  // written into the chunks passed on before *chunk_
};

}  // namespace quoralt
