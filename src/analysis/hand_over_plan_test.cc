#include "analysis/hand_over_plan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// Which plan made each task, in the order made.
struct Log {
  std::vector<std::string> tasks;
  std::vector<int> startedAt;  // the leads' first members given to StartAt
};

// A plan of `count` tasks, task i led by first member i + 1.
class CountingPlan : public LeadPlan {
 public:
  CountingPlan(std::string name, int count, Log& log)
      : name_(std::move(name)), count_(count), log_(log) {}
  std::unique_ptr<TaskWorker> MakeWorker() const override { return std::make_unique<Idle>(); }
  bool MakeTask(std::size_t id, TaskWorker&, TaskPart& part) override {
    if (next_ >= count_) return false;
    log_.tasks.push_back(name_ + " " + std::to_string(id));
    part.sets = 1;
    part.work = perTask_;
    ++next_;
    return true;
  }
  Lead NextLead() override { return {next_ < count_ ? next_ + 1 : 0, 0, 0}; }
  void StartAt(Lead lead, double workDone) override {
    log_.startedAt.push_back(lead.first);
    next_ = lead.first - 1;
    perTask_ = (1 - workDone) / (count_ - next_);
  }

 private:
  struct Idle : TaskWorker {
    void Run(std::size_t, SetEmitter&) override {}
  };
  const std::string name_;
  const int count_;
  Log& log_;
  int next_ = 0;
  double perTask_ = 1.0 / count_;  // each task's share of the work
};

// Makes tasks until the plan says there are none; `before` is called
// before each.
template <typename Before>
std::vector<TaskPart> MakeAll(HandOverPlan& plan, Before before) {
  const std::unique_ptr<TaskWorker> worker = plan.MakeWorker();
  std::vector<TaskPart> parts;
  TaskPart part;
  for (std::size_t id = 0; before(id), plan.MakeTask(id, *worker, part); ++id) {
    parts.push_back(part);
  }
  return parts;
}

// A plan of `tasks` "first" tasks whose preparation makes as many
// "second" ones, or none unless `prepared`.
std::unique_ptr<HandOverPlan> CountingHandOver(Log& log, int tasks, bool prepared,
                                               std::size_t handOverAt) {
  return std::make_unique<HandOverPlan>(
      std::make_unique<CountingPlan>("first", tasks, log),
      [&log, tasks, prepared](const std::atomic<bool>&) -> std::unique_ptr<LeadPlan> {
        if (!prepared) return nullptr;
        return std::make_unique<CountingPlan>("second", tasks, log);
      },
      handOverAt);
}

// The preparation ended, or not, within the head start, or placed at a
// task: the prepared plan takes the order over at the first plan's next
// lead, so every task is made once, by one plan or the other.
TEST(HandOverPlanTest, TheOrderPassesOnceAtTheNextLead) {
  struct Case {
    const char* name;
    std::size_t handOverAt;
    bool prepared;  // else the preparation makes no plan
    std::vector<std::string> tasks;
    std::vector<int> startedAt;
  };
  const Case cases[] = {
      {"ready at once", HandOverPlan::kWhenReady, true, {"second 0", "second 1", "second 2"}, {1}},
      {"placed at task 2", 2, true, {"first 0", "first 1", "second 2"}, {3}},
      {"placed past the end", 5, true, {"first 0", "first 1", "first 2"}, {}},
      {"no plan made", HandOverPlan::kWhenReady, false, {"first 0", "first 1", "first 2"}, {}},
  };
  for (const Case& c : cases) {
    Log log;
    const std::unique_ptr<HandOverPlan> plan = CountingHandOver(log, 3, c.prepared, c.handOverAt);
    MakeAll(*plan, [](std::size_t) {});
    EXPECT_EQ(log.tasks, c.tasks) << c.name;
    EXPECT_EQ(log.startedAt, c.startedAt) << c.name;
  }
}

// The first plan's tasks are interim until the preparation has ended; the
// tasks after it, the prepared plan's or the first plan's running on, are
// the next stage, and the shares of the work add up to all of it.
TEST(HandOverPlanTest, TheStagesShareTheWork) {
  struct Case {
    const char* name;
    std::size_t handOverAt;
    bool prepared;
    std::vector<std::string> stages;  // each task's stage, "i" when interim
  };
  const Case cases[] = {
      {"placed at task 2", 2, true, {"0i", "0i", "1", "1"}},
      {"placed at task 0", 0, true, {"1", "1", "1", "1"}},
      {"no plan made", HandOverPlan::kWhenReady, false, {"1", "1", "1", "1"}},
  };
  for (const Case& c : cases) {
    Log log;
    const std::unique_ptr<HandOverPlan> plan = CountingHandOver(log, 4, c.prepared, c.handOverAt);
    double work = 0;
    std::vector<std::string> stages;
    for (const TaskPart& part : MakeAll(*plan, [](std::size_t) {})) {
      work += part.work;
      stages.push_back(std::to_string(part.stage) + (part.interim ? "i" : ""));
    }
    EXPECT_DOUBLE_EQ(work, 1) << c.name;
    EXPECT_EQ(stages, c.stages) << c.name;
  }
}

// A preparation that outlasts the head start: MakeTask never waits for it
// (it is still held back while the first tasks are made), and once it has
// ended a later task is the prepared plan's, from the first plan's next
// lead on.
TEST(HandOverPlanTest, MakeTaskNeverWaitsForThePreparation) {
  Log log;
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  HandOverPlan plan(std::make_unique<CountingPlan>("first", 1000, log),
                    [&](const std::atomic<bool>&) -> std::unique_ptr<LeadPlan> {
                      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      auto second = std::make_unique<CountingPlan>("second", 1000, log);
                      ended = true;
                      return second;
                    });
  MakeAll(plan, [&](std::size_t id) {
    if (id == 3) {
      release = true;
      while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Slow enough that the hand-over comes within the 1000 tasks.
    if (id >= 3 && log.startedAt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_EQ(log.tasks.size(), 1000u);
  ASSERT_EQ(log.startedAt.size(), 1u);
  const std::size_t handedAt = static_cast<std::size_t>(log.startedAt[0]) - 1;
  EXPECT_GE(handedAt, 3u);
  for (std::size_t id = 0; id < log.tasks.size(); ++id) {
    EXPECT_EQ(log.tasks[id], (id < handedAt ? "first " : "second ") + std::to_string(id));
  }
}

// A preparation's failure comes out of the MakeTask that would hand over.
TEST(HandOverPlanTest, APreparationsFailureIsRethrown) {
  Log log;
  HandOverPlan plan(std::make_unique<CountingPlan>("first", 3, log),
                    [](const std::atomic<bool>&) -> std::unique_ptr<LeadPlan> {
                      throw std::runtime_error("out of memory");
                    });
  const std::unique_ptr<TaskWorker> worker = plan.MakeWorker();
  TaskPart part;
  EXPECT_THROW(plan.MakeTask(0, *worker, part), std::runtime_error);
  EXPECT_TRUE(log.tasks.empty());
}

// The judgement from the first plan's figures: nothing before enough of
// its tasks have ended; past its share of the first plan's whole work (on
// a short run, past its seconds a place) the preparation is given up,
// whatever else; first while the first plan's whole work is hours and has
// written nothing.
TEST(HandOverPlanTest, ThePreparationIsJudgedByTheFirstPlansWholeWork) {
  struct Case {
    const char* name;
    // firstSeconds, firstWork, firstTasks, firstWrote, preparingSeconds, places
    HandOverFigures figures;
    PreparationCall call;
  };
  // A whole work of 40 seconds, 0.4 on a short run, hours with work 0.1.
  const double share = 40 * kGiveUpShare;
  const double floor = 2 * kGiveUpAfter;
  const Case cases[] = {
      {"within its share", {10, 0.25, 10, true, share - 0.1, 2}, PreparationCall::kShare},
      {"past its share", {10, 0.25, 10, true, share + 0.1, 2}, PreparationCall::kGiveUp},
      {"short, within its time", {0.2, 0.5, 10, true, floor - 0.05, 2}, PreparationCall::kShare},
      {"short, past its time", {0.2, 0.5, 10, true, floor + 0.05, 2}, PreparationCall::kGiveUp},
      {"short, more places", {0.2, 0.5, 10, true, floor + 0.05, 4}, PreparationCall::kShare},
      {"too few tasks", {10, 0.25, 3, true, 100, 2}, PreparationCall::kShare},
      {"too short", {0.01, 0.001, 10, true, 100, 2}, PreparationCall::kShare},
      {"no work weighed", {10, 0, 10, true, 100, 2}, PreparationCall::kShare},
      {"hours, nothing written", {kFirstAbove, 0.1, 10, false, 60, 2}, PreparationCall::kFirst},
      {"hours, a record written", {kFirstAbove, 0.1, 10, true, 60, 2}, PreparationCall::kShare},
      {"under the hours", {kFirstAbove, 1, 10, false, 1, 2}, PreparationCall::kShare},
      {"hours, past its share", {kFirstAbove, 0.1, 10, false, 2 * kFirstAbove, 2},
       PreparationCall::kGiveUp},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgePreparation(c.figures), c.call) << c.name;
}

// A first plan of `count` tasks that each take a millisecond and write
// nothing, and count how many have ended.
class SlowPlan : public LeadPlan {
 public:
  SlowPlan(int count, std::atomic<int>& ended) : count_(count), ended_(ended) {}
  std::unique_ptr<TaskWorker> MakeWorker() const override {
    return std::make_unique<Sleeper>(ended_);
  }
  bool MakeTask(std::size_t, TaskWorker&, TaskPart& part) override {
    if (next_ >= count_) return false;
    part.work = 1.0 / count_;
    ++next_;
    return true;
  }
  Lead NextLead() override { return {next_ < count_ ? next_ + 1 : 0, 0, 0}; }
  void StartAt(Lead, double) override {}

 private:
  struct Sleeper : TaskWorker {
    explicit Sleeper(std::atomic<int>& ended) : ended(ended) {}
    void Run(std::size_t, SetEmitter&) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++ended;
    }
    std::atomic<int>& ended;
  };
  const int count_;
  std::atomic<int>& ended_;
  int next_ = 0;
};

// Through the runner, with the run's share of one place: a preparation
// that would never end is given up once it has taken its time (long before
// the first plan's last task), and only when the plan may.
TEST(HandOverPlanTest, APreparationPastItsShareIsGivenUp) {
  static constexpr int kTasks = 300;
  struct Engine : BlockingSetEngine {
    bool mayGiveUp = false;
    mutable std::atomic<int> ended{0};
    mutable std::atomic<int> endedAtCancel{-1};
    std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
      HandOverWaiting waiting;
      waiting.share = setup.share.get();
      waiting.headStart = std::chrono::milliseconds(0);
      waiting.mayGiveUp = mayGiveUp;
      return std::make_unique<HandOverPlan>(
          std::make_unique<SlowPlan>(kTasks, ended),
          [this](const std::atomic<bool>& cancel) -> std::unique_ptr<LeadPlan> {
            while (!CheckIn(&cancel)) std::this_thread::sleep_for(std::chrono::microseconds(100));
            endedAtCancel = ended.load();
            return nullptr;
          },
          HandOverPlan::kWhenReady, waiting);
    }
    bool TakesShortcuts() const override { return false; }
  };
  const auto db = MakeMap({{1, {2}}, {2, {3}}, {3, {1}}});
  SearchQuery query = MakeQuery(3, 1, 0, 3);
  query.threads = 1;
  for (const bool mayGiveUp : {true, false}) {
    Engine engine;
    engine.mayGiveUp = mayGiveUp;
    EXPECT_EQ(RunEngine(engine, *db, query), "");
    EXPECT_EQ(engine.ended, kTasks);
    if (mayGiveUp) {
      EXPECT_LT(engine.endedAtCancel, kTasks / 2) << engine.endedAtCancel;
    } else {
      EXPECT_EQ(engine.endedAtCancel, kTasks);  // cancelled only once the search ended
    }
  }
}

}  // namespace
}  // namespace quoralt
