// A search that starts at once with one plan while a faster one is
// prepared beside it: the first plan's tasks run until the prepared plan
// is ready, and the prepared plan takes the order over at the lead of the
// first plan's next task. Both write the same bytes, so the report reads
// as if one plan had run; when the preparation gives up (a budget) the
// first plan runs to the end. A preparation that ends within
// kPreparationHeadStart runs alone: the first plan's tasks in flight at a
// hand-over must still end, and a long one would hold the report up. With
// the run's share, the preparation is judged as the first plan's tasks are
// made (JudgePreparation): given up where it costs more than it can spare,
// or given the places first where the first plan would take hours.
//
// The work: the first plan's tasks count as it weighs them; at a hand-over
// the prepared plan weighs the rest of the order as its own, in the share
// of the work that the first plan's tasks leave (LeadPlan::StartAt), so
// the work done never goes back and adds up to 1. The first plan's tasks
// are interim while the preparation runs (TaskPart::interim); once it has
// ended, the tasks of the plan that runs on count in the next stage
// (SearchProgress::stage).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "analysis/engine/engine.h"
#include "analysis/engine/threads.h"

namespace quoralt {

inline constexpr std::chrono::milliseconds kHandOverHeadStart{500};

// What the first plan and the preparation have done so far, in seconds of
// a place of the run's share held (threads.h).
struct HandOverFigures {
  double firstSeconds = 0;     // by the first plan's tasks that have ended
  double firstWork = 0;        // those tasks' share of its work
  std::size_t firstTasks = 0;  // how many they are
  bool firstWrote = false;     // whether they have written a record
  double preparingSeconds = 0;
  int places = 1;  // the share's
};

// What becomes of a preparation still running, judged by the first plan's
// whole work as its tasks so far tell it (firstSeconds / firstWork).
enum class PreparationCall {
  kShare,   // it shares the places with the first plan, as they come
  kFirst,   // it gets the places first (ThreadShare::Prefer)
  kGiveUp,  // it is cancelled and the first plan runs on to the end
};

// A preparation that has taken more than kGiveUpShare of the first plan's
// whole work is given up: a run then costs at most that much more than the
// first plan alone, and a preparation that takes longer seldom pays. On a
// short run it may take kGiveUpAfter seconds a place all the same: the
// first plan's early tasks tell its whole work only roughly, and a
// preparation of a few tenths of a second can spare most of a short run.
// Where the first plan's whole work is over kFirstAbove seconds and its
// tasks have written nothing yet, the preparation goes first: its plan
// writes the first record long before the first plan could, and a tenth
// of such work is more than any preparation takes. Nothing is judged
// before kJudgedAfterTasks tasks and kJudgedAfterSeconds of the first plan.
inline constexpr double kGiveUpShare = 0.1;
inline constexpr double kGiveUpAfter = 0.25;
inline constexpr double kFirstAbove = 3600;
inline constexpr std::size_t kJudgedAfterTasks = 4;
inline constexpr double kJudgedAfterSeconds = 0.02;
PreparationCall JudgePreparation(const HandOverFigures& figures);

// How a HandOverPlan waits for its preparation (when it hands over when ready).
struct HandOverWaiting {
  // With a share, the preparation works in places of the run's share
  // (threads.h), which the first plan's tasks take too, so that both keep
  // the run's threads busy between them and no more.
  ThreadShare* share = nullptr;
  std::chrono::milliseconds headStart = kHandOverHeadStart;
  // With a share, whether the preparation is judged (JudgePreparation) as
  // the first plan's tasks are made: given up, or only put first.
  bool mayGiveUp = false;
  bool mayGoFirst = false;
  // How long from the plan's making the preparation may go first at most:
  // the first plan's workers wait no longer, so that where the first plan
  // writes soon after all its first lines are not held back for long.
  std::chrono::milliseconds firstFor = std::chrono::milliseconds::max();
};

class HandOverPlan : public SearchPlan {
 public:
  // Makes the plan that takes over, or null when it cannot be made; it
  // gives up soon once `cancel` is set.
  using Prepare = std::function<std::unique_ptr<LeadPlan>(const std::atomic<bool>& cancel)>;
  // `handOverAt` when the plan is taken over as soon as it is ready.
  static constexpr std::size_t kWhenReady = std::numeric_limits<std::size_t>::max();
  static constexpr std::chrono::milliseconds kPreparationHeadStart = kHandOverHeadStart;

  // Prepares on a thread of its own, and blocks until the preparation has
  // ended or kPreparationHeadStart has passed: the plan is made before
  // the search runs, where no lock is held, so MakeTask never waits. With
  // `handOverAt` given, it blocks until the preparation has ended, and the
  // prepared plan takes over at that task exactly, which tests use to
  // place the hand-over.
  using Waiting = HandOverWaiting;
  HandOverPlan(std::unique_ptr<LeadPlan> first, Prepare prepare,
               std::size_t handOverAt = kWhenReady, Waiting waiting = Waiting());
  // Cancels the preparation when it is still running, and joins it.
  ~HandOverPlan() override;

  std::size_t TaskCount() const override { return kTasksMadeInOrder; }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  std::unique_ptr<TaskWorker> MakeWorker() const override;
  // The first plan's: a worker holds the prepared plan's worker only once
  // it has let the first plan's go.
  std::size_t WorkerBytes() const override { return first_->WorkerBytes(); }
  // Never blocks: the prepared plan takes over at the first call that
  // finds the preparation ended (or at handOverAt), else the first plan
  // makes the task. Rethrows a failure of the preparation.
  bool MakeTask(std::size_t id, TaskWorker& worker, TaskPart& part) override;

 private:
  class Worker;
  // Takes the prepared plan over, once, when it has ended or it is time;
  // until then judges the preparation (Judge).
  void Decide(std::size_t id);
  // Gives the preparation up, or puts it first, as JudgePreparation says.
  void Judge();
  // A task of first_ that has ended: `seconds` in its place, `work` its share.
  void FirstTaskEnded(double seconds, double work, bool wrote) const;

  // Constant after construction.
  const std::unique_ptr<LeadPlan> first_;
  const std::size_t handOverAt_;
  const Waiting waiting_;
  const std::chrono::steady_clock::time_point made_;  // when the plan was made

  // The first plan's tasks that have ended, written by the workers.
  mutable std::mutex figuresMutex_;
  mutable HandOverFigures figures_;  // guarded by figuresMutex_; preparingSeconds unused

  // Shared with the preparing thread, which writes prepared_ and failure_
  // and then sets ready_ (under readyMutex_, for the constructor's wait on
  // readyWake_); the others read them only once they see ready_ set.
  std::atomic<bool> cancel_{false};
  std::atomic<bool> ready_{false};  // the preparation has ended
  std::mutex readyMutex_;
  std::condition_variable readyWake_;
  std::unique_ptr<LeadPlan> prepared_;
  std::exception_ptr failure_;
  std::thread preparing_;  // joined by the destructor, where no lock of the search is held
  // Whether the preparation has ended, for the share's preference, which
  // the preparing thread turns off as it ends and Judge never turns on
  // after that.
  std::mutex preferMutex_;
  bool preparationEnded_ = false;  // guarded by preferMutex_

  // MakeTask's, one call at a time (SearchPlan): where it has come.
  bool decided_ = false;            // whether to hand over is decided
  double firstWork_ = 0;            // the share of the work of first_'s tasks
  std::unique_ptr<LeadPlan> next_;  // the plan that took over; null: first_ runs
};

}  // namespace quoralt
