#include "analysis/engine/search_runner.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "analysis/engine/center_regions.h"
#include "analysis/engine/threads.h"

namespace quoralt {

SearchSetup::SearchSetup(const SectorDatabase& db, const SearchQuery& query,
                         const SectorSet& baseSet, int baseCount)
    : db(db),
      baseSet(baseSet),
      n(query.sectorCount),
      center(query.center),
      minimum(query.minimum),
      k(query.k),
      baseCount(baseCount),
      threads(query.threads > 0 ? query.threads : AvailableThreads()),
      share(std::make_unique<ThreadShare>(threads)),
      graph(BuildWarpGraph(db.sectors, query.sectorCount)),
      base(query.sectorCount),
      order(query.sectorCount, query.center, query.k),
      shard(order, query.shardIndex, query.shardCount) {
  assert(n >= 1 && n <= MaxUniverse && center >= 1 && center <= n);
  for (int s = 1; s <= n; ++s) {
    if (baseSet[s]) base.Set(s);
  }
  if (query.exploredOnly) {
    seal = std::make_unique<SealCheck>(db, graph, center);
    if (seal->AlwaysSure()) seal.reset();
  }
}

std::uint64_t SearchSetup::SetsLedBy(int first, int secondLo, int secondHi) const {
  if (k == 1) return shard.Contains(0, 0) ? order.Sets(0, 0) : 0;
  if (k == 2) return shard.Contains(first, 0) ? order.Sets(first, 1) : 0;
  std::uint64_t sets = 0;
  for (int b = secondLo; b <= secondHi && b <= order.LastAt(1); ++b) {
    if (b != center && shard.Contains(first, b)) sets += order.Sets(b, 2);
  }
  return sets;
}

std::uint64_t SearchSetup::SetsLedBy(int first) const {
  if (first == center || first > order.LastAt(0) || shard.Misses(first)) return 0;
  if (k == 2) return order.Sets(first, 1);
  if (shard.Holds(first, first + 1, order.LastAt(1))) return order.Sets(first, 1);
  return SetsLedBy(first, first + 1, n);
}

std::uint64_t SearchSetup::SetsFrom(const Lead& lead) const {
  assert(k >= 3);
  if (lead.first == center || lead.first > order.LastAt(0)) return 0;
  if (lead.third == 0) return SetsLedBy(lead.first, lead.second, n);
  std::uint64_t sets = SetsLedBy(lead.first, lead.second + 1, n);
  if (lead.second == center || !shard.Contains(lead.first, lead.second)) return sets;
  for (int c = lead.third; c <= order.LastAt(2); ++c) {
    if (c != center) sets += order.Sets(c, 3);
  }
  return sets;
}

SetEmitter::SetEmitter(const SearchSetup& setup, const SearchQuery& query,
                       const ReportFormat& format)
    : format_(format),
      filter_(query.filter),
      maximum_(query.maximum < 0 ? 0 : static_cast<std::size_t>(query.maximum)),
      bounded_(query.maximum < setup.n),
      seal_(setup.seal.get()),
      observed_(!query.observers.empty()),
      chunkBytes_(query.chunkBytes) {
  for (const SetObserver* observer : query.observers) {
    seesUnwritten_ = seesUnwritten_ || observer->SeesUnwritten();
    seesProtected_ = seesProtected_ || observer->SeesProtected();
  }
}

void SetEmitter::Record(std::span<const int> members, std::span<const int> protectedSectors,
                        bool written) {
  std::vector<int>& sets = chunk_->sets;
  sets.push_back(static_cast<int>(members.size()));
  sets.insert(sets.end(), members.begin(), members.end());
  if (seesProtected_) {
    sets.push_back(static_cast<int>(protectedSectors.size()));
    sets.insert(sets.end(), protectedSectors.begin(), protectedSectors.end());
  } else {
    sets.push_back(0);
  }
  sets.push_back(written ? 1 : 0);
}

void SetEmitter::PassChunk() {
  ordered_->Pass(task_, *chunk_, lines_, false);
  linesPassed_ += lines_;
  lines_ = 0;
  Reserve();
}

// A place of the run's share, held for one task. Not a SharedThread: a
// worker never gives its place up within a task, where another could take
// it and wait on the output behind this task.
class Place {
 public:
  explicit Place(ThreadShare& share) : share_(share) { share_.Acquire(); }
  ~Place() { share_.Release(); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  ThreadShare& share_;
};

namespace {

// Tells `progress`, a few times a second while it lives, that the search
// is being prepared: making a plan can take seconds, and the progress line
// would otherwise stand still.
std::optional<PeriodicCall> TellOfPreparation(const ProgressCallback& progress, SetTally sets) {
  if (!progress) return std::nullopt;
  SearchProgress preparing;
  preparing.setsTotal = sets;
  preparing.preparing = true;
  return std::optional<PeriodicCall>(std::in_place, std::chrono::milliseconds(0),
                                     std::chrono::milliseconds(200),
                                     [&progress, preparing] { progress(preparing); });
}

}  // namespace

// One run of a plan: the threads, the ordered output and the observers.
class SearchRun {
 public:
  SearchRun(const SearchSetup& setup, const SearchQuery& query, SearchPlan& plan)
      : setup_(setup), query_(query), plan_(plan) {}

  void Run(TextOutput& out) {
    const TextReportFormat ownFormat(setup_.n, SectorFieldWidth(setup_.n));
    const ReportFormat& format = query_.format != nullptr ? *query_.format : ownFormat;
    SearchProgress progress;
    progress.setsTotal = setup_.shard.sets();
    progress.weighed = plan_.Weighed();
    const std::size_t tasks = plan_.TaskCount();
    const int threads = RunnerThreads(setup_.threads, tasks, plan_.WorkerBytes());
    if (threads > 0) {
      const std::size_t workers = static_cast<std::size_t>(threads);
      OrderedOutput ordered(tasks, 64 * workers + 64, WaitingChunks(workers) * query_.chunkBytes);
      // The sets of the tasks run so far (a count past 2^64) and their
      // work: under a lock, taken once a task, rather than atomic.
      std::mutex triedMutex;
      SetTally setsTried = 0;
      double workDone = 0;
      int stage = 0;
      bool interim = false;  // a task of `stage` was interim
      auto work = [&] {
        try {
          const std::unique_ptr<TaskWorker> worker = plan_.MakeWorker();
          SetEmitter emit(setup_, query_, format);
          ReportChunk chunk;
          emit.chunk_ = &chunk;
          emit.ordered_ = &ordered;
          TaskPart part;
          const std::function<bool(std::size_t)> make = [&](std::size_t id) {
            part = TaskPart{};
            return plan_.MakeTask(id, *worker, part);
          };
          // A place is taken before a task is claimed and kept until it is
          // passed on whole: a thread waiting for a place holds no task, so
          // the task being written always runs.
          for (;;) {
            const Place place(*setup_.share);
            if (!ordered.Claim(emit.task_, make)) break;
            chunk.clear();
            emit.Reserve();
            emit.lines_ = 0;
            worker->Run(emit.task_, emit);
            {
              const std::lock_guard lock(triedMutex);
              setsTried += part.sets;
              workDone += part.work;
              if (part.stage > stage) interim = false;
              stage = std::max(stage, part.stage);
              if (part.stage == stage) interim = interim || part.interim;
            }
            ordered.Pass(emit.task_, chunk, emit.lines_, true);
            emit.linesPassed_ += emit.lines_;
          }
        } catch (...) {
          ordered.Fail(std::current_exception());
        }
      };
      std::vector<std::thread> pool;
      auto finish = [&] {
        ordered.Stop();
        // A worker waiting for a place while a preparation goes first
        // need not wait for it to end once the run stops.
        setup_.share->Prefer(false);
        for (std::thread& t : pool) t.join();
      };
      try {
        for (int i = 0; i < threads; ++i) pool.emplace_back(work);
        ordered.Write(
            out, [&](const ReportChunk& chunk) { Observe(chunk); },
            [&](std::size_t, std::uint64_t lines, bool final) {
              progress.linesWritten += lines;
              if (final) {
                const std::lock_guard lock(triedMutex);
                progress.setsTried = setsTried;
                progress.workDone = std::min(workDone, 1.0);
                progress.stage = stage;
                progress.interim = interim;
              }
              if (query_.progress) query_.progress(progress);
            });
      } catch (...) {
        finish();
        throw;
      }
      finish();
    }
    progress.setsTried = progress.setsTotal;
    progress.workDone = 1;
    progress.interim = false;
    if (query_.progress) query_.progress(progress);
  }

 private:
  // Shows the observers the sets of a chunk, in order.
  void Observe(const ReportChunk& chunk) {
    const int* next = chunk.sets.data();
    const int* const end = next + chunk.sets.size();
    while (next < end) {
      const std::span<const int> members(next + 1, static_cast<std::size_t>(next[0]));
      next += 1 + next[0];
      const std::span<const int> protectedSectors(next + 1, static_cast<std::size_t>(next[0]));
      next += 1 + next[0];
      const bool written = *next++ != 0;
      for (SetObserver* observer : query_.observers) {
        if (written || observer->SeesUnwritten()) {
          observer->Observe(members, protectedSectors, written);
        }
      }
    }
  }

  const SearchSetup& setup_;
  const SearchQuery& query_;
  SearchPlan& plan_;
};

int RunnerThreads(int threads, std::size_t tasks, std::size_t workerBytes) {
  std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads), tasks);
  if (workerBytes > 0) {
    workers = std::min(workers, std::max<std::size_t>(1, kWorkersBytes / workerBytes));
  }
  return static_cast<int>(workers);
}

std::size_t WaitingChunks(std::size_t workers) {
  // 32 chunks and 4 per worker, up to 48: enough for the workers to run
  // well ahead of a long task. Past 8 workers, 2 fewer for each: every
  // worker also holds a chunk of its own and may pass its task's last one
  // past the budget, so the chunks in all stay within 64 up to 24 workers.
  const std::size_t ahead = std::min<std::size_t>(4 * workers + 32, 48);
  const std::size_t own = workers > 8 ? 2 * (workers - 8) : 0;
  return ahead > own + 16 ? ahead - own : 16;
}

bool SearchPlan::MakeTask(std::size_t id, TaskWorker&, TaskPart& part) {
  const std::size_t tasks = TaskCount();
  if (id >= tasks) return false;
  if (listWork_ < 0) {
    listWork_ = 0;
    for (std::size_t t = 0; t < tasks; ++t) listWork_ += WorkOf(t);
  }
  part.sets = SetsOf(id);
  part.work = listWork_ > 0 ? WorkOf(id) / listWork_ : 1.0 / static_cast<double>(tasks);
  return true;
}

void BlockingSetEngine::Search(const SectorDatabase& db, const SearchQuery& query,
                               const SectorSet& baseSet, int baseCount, TextOutput& out) const {
  assert(query.k >= 1 && query.k <= MaxCutVertices);
  const SearchSetup setup(db, query, baseSet, baseCount);
  if (setup.NothingPasses()) {
    if (query.progress) {
      SearchProgress done;
      done.setsTotal = done.setsTried = setup.shard.sets();
      done.workDone = 1;
      query.progress(done);
    }
    return;
  }
  std::unique_ptr<SearchPlan> plan;
  {
    const std::optional<PeriodicCall> ticker = TellOfPreparation(query.progress, setup.shard.sets());
    if (TakesShortcuts()) plan = PlanFromCenterRegions(setup, kCenterRegionBudget);
    if (plan == nullptr) plan = Plan(setup);
  }
  SearchRun(setup, query, *plan).Run(out);
}

}  // namespace quoralt
