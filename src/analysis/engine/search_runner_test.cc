#include "analysis/engine/search_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// Writes the members and protected sectors as "m..|p..;".
class PlainFormat : public ReportFormat {
 public:
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override {
    for (int m : members) out += std::to_string(m) + ' ';
    out += '|';
    for (int p : protectedSectors) out += ' ' + std::to_string(p);
    out += ';';
  }
};

// Task t emits the sets {t + 1, v} for v = 1..t % 7 * 40, v protecting
// {v, v + 1}; the odd ones as bits, the even ones as lists.
class ListingEngine : public BlockingSetEngine {
 public:
  static constexpr std::size_t kTasks = 30;
  static int SetsOfTask(std::size_t t) { return static_cast<int>(t % 7) * 40; }

  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    return std::make_unique<ListingPlan>(setup.n);
  }

 private:
  class ListingPlan : public SearchPlan {
   public:
    explicit ListingPlan(int n) : n_(n) {}
    std::size_t TaskCount() const override { return kTasks; }
    std::uint64_t SetsOf(std::size_t) const override { return 1; }
    std::unique_ptr<TaskWorker> MakeWorker() const override { return std::make_unique<Worker>(n_); }

   private:
    class Worker : public TaskWorker {
     public:
      explicit Worker(int n) : bits_(n) {}
      void Run(std::size_t task, SetEmitter& emit) override {
        for (int v = 1; v <= SetsOfTask(task); ++v) {
          const int members[] = {static_cast<int>(task) + 1, v};
          if (v % 2 == 1) {
            bits_.Clear();
            bits_.Set(v);
            bits_.Set(v + 1);
            EXPECT_EQ(emit.Emit(members, bits_), 2u);
          } else {
            const int region[] = {v, v + 1};
            emit.Emit(members, region);
          }
        }
      }

     private:
      SectorBits bits_;
    };
    int n_;
  };
};

// Keeps the sets whose second member is not a multiple of 3.
class SkipThirds : public SetFilter {
 public:
  bool Keep(std::span<const int> members) const override { return members[1] % 3 != 0; }
};

// Records what it sees as "m..|p..|written;", the protected sectors only
// when it asks for them.
class Recorder : public SetObserver {
 public:
  Recorder(bool unwritten, bool withProtected) : unwritten_(unwritten), protected_(withProtected) {}
  bool SeesUnwritten() const override { return unwritten_; }
  bool SeesProtected() const override { return protected_; }
  void Observe(std::span<const int> members, std::span<const int> protectedSectors,
               bool written) override {
    for (int m : members) seen += std::to_string(m) + ' ';
    seen += '|';
    if (protected_) {
      for (int p : protectedSectors) seen += ' ' + std::to_string(p);
    }
    seen += written ? "|w;" : "|-;";
  }
  std::string seen;

 private:
  bool unwritten_;
  bool protected_;
};

// Whatever the threads and chunk sizes, the records come in task order, the
// filter's sets are left out, and each observer sees the sets it asks for
// in that order, with what it asks for.
TEST(SearchRunnerTest, WritesAndShowsTheSetsInTaskOrder) {
  std::string written;
  std::string everySet;
  std::string writtenSets;
  for (std::size_t t = 0; t < ListingEngine::kTasks; ++t) {
    for (int v = 1; v <= ListingEngine::SetsOfTask(t); ++v) {
      std::string members = std::to_string(t + 1);
      members.append(" ").append(std::to_string(v)).append(" |");
      std::string region(1, ' ');
      region.append(std::to_string(v)).append(" ").append(std::to_string(v + 1));
      const bool kept = v % 3 != 0;
      everySet.append(members).append(kept ? "|w;" : "|-;");
      if (kept) {
        written.append(members).append(region).append(";");
        writtenSets.append(members).append(region).append("|w;");
      }
    }
  }
  auto db = RandomMap(1, 300);
  const PlainFormat format;
  const SkipThirds filter;
  for (int threads : {1, 2, 5}) {
    for (std::size_t chunkBytes : {std::size_t{1}, std::size_t{64}, kChunkBytes}) {
      Recorder all(true, false);
      Recorder kept(false, true);
      SearchQuery query = MakeQuery(300, 1, 0, 2);
      query.format = &format;
      query.filter = &filter;
      query.observers = {&all, &kept};
      query.threads = threads;
      query.chunkBytes = chunkBytes;
      SearchProgress last;
      query.progress = [&last](const SearchProgress& p) { last = p; };
      const std::string where =
          std::to_string(threads) + " threads, chunks of " + std::to_string(chunkBytes);
      // Compared as booleans: the texts run to thousands of sets.
      EXPECT_TRUE(RunEngine(ListingEngine(), *db, query) == written) << where;
      EXPECT_TRUE(all.seen == everySet) << where;
      EXPECT_TRUE(kept.seen == writtenSets) << where;
      EXPECT_EQ(last.linesWritten,
                static_cast<std::uint64_t>(std::count(written.begin(), written.end(), ';')))
          << where;
      EXPECT_EQ(last.setsTried, last.setsTotal) << where;
    }
  }
}

// A worker's failure ends the search with that failure, whatever the
// other threads are doing.
TEST(SearchRunnerTest, AWorkersFailureEndsTheSearch) {
  class Failing : public BlockingSetEngine {
    std::unique_ptr<SearchPlan> Plan(const SearchSetup&) const override {
      class FailingPlan : public SearchPlan {
        std::size_t TaskCount() const override { return 100; }
        std::uint64_t SetsOf(std::size_t) const override { return 1; }
        std::unique_ptr<TaskWorker> MakeWorker() const override {
          class Worker : public TaskWorker {
            void Run(std::size_t task, SetEmitter& emit) override {
              const int members[] = {1, 2};
              const int region[] = {3};
              emit.Emit(members, region);
              if (task == 37) throw std::logic_error("task 37 failed");
            }
          };
          return std::make_unique<Worker>();
        }
      };
      return std::make_unique<FailingPlan>();
    }
  };
  auto db = RandomMap(2, 50);
  SearchQuery query = MakeQuery(50, 1, 0, 2);
  query.threads = 4;
  EXPECT_THROW(RunEngine(Failing(), *db, query), std::logic_error);
}

// While a plan is made the progress hears that the search is being
// prepared, and not once the tasks run.
TEST(SearchRunnerTest, TellsOfThePreparationUntilThePlanIsMade) {
  std::atomic<bool> toldOfIt = false;
  class SlowToPlan : public ListingEngine {
   public:
    explicit SlowToPlan(const std::atomic<bool>& told) : told_(told) {}
    std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
      // Until the first tick; a failing test rather than a hung one.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!told_ && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return ListingEngine::Plan(setup);
    }

   private:
    const std::atomic<bool>& told_;
  };
  auto db = RandomMap(1, 300);
  const PlainFormat format;
  SearchQuery query = MakeQuery(300, 1, 0, 2);
  query.format = &format;
  std::vector<bool> preparing;
  query.progress = [&](const SearchProgress& p) {
    preparing.push_back(p.preparing);
    if (p.preparing) toldOfIt = true;
  };
  RunEngine(SlowToPlan(toldOfIt), *db, query);
  ASSERT_TRUE(toldOfIt);
  const auto firstTask = std::find(preparing.begin(), preparing.end(), false);
  EXPECT_NE(firstTask, preparing.begin());
  EXPECT_EQ(std::find(firstTask, preparing.end(), true), preparing.end());
}

// The report's storage does not grow with the threads: the chunks waiting
// and the two each worker may hold (its own, and its task's last past the
// budget) stay within 64 up to 24 workers, and never fewer than 16 may wait.
TEST(SearchRunnerTest, TheChunksInAllStayBoundedWhateverTheWorkers) {
  std::size_t most = 0;
  for (std::size_t workers = 1; workers <= 24; ++workers) {
    most = std::max(most, WaitingChunks(workers) + 2 * workers);
    EXPECT_GE(WaitingChunks(workers), 16u) << workers << " workers";
  }
  EXPECT_EQ(most, 64u);
  EXPECT_EQ(WaitingChunks(100), 16u);
}

// Workers with storage of their own are started only as many as fit the
// workers' budget, at least one; the tasks and the query's threads bound
// them too.
TEST(SearchRunnerTest, StartsNoMoreWorkersThanTheirStorageAllows) {
  struct Case {
    int threads;
    std::size_t tasks;
    std::size_t workerBytes;
    int workers;
  };
  const Case cases[] = {
      {15, 1000, 0, 15},                   // no storage to speak of
      {15, 4, 0, 4},                       // fewer tasks than threads
      {64, 1000, kWorkersBytes / 16, 16},  // the budget bounds them
      {8, 1000, kWorkersBytes / 16, 8},    // the threads do
      {4, 1000, 2 * kWorkersBytes, 1},     // one however large
      {4, 0, kWorkersBytes, 0},            // no task, no worker
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunnerThreads(c.threads, c.tasks, c.workerBytes), c.workers)
        << c.threads << " threads, " << c.tasks << " tasks, " << c.workerBytes << " bytes";
  }
}

}  // namespace
}  // namespace quoralt
