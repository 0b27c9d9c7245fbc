#include "analysis/hand_over_plan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "analysis/engine/search_runner.h"

namespace quoralt {

PreparationCall JudgePreparation(const HandOverFigures& figures) {
  if (figures.firstTasks < kJudgedAfterTasks || figures.firstSeconds < kJudgedAfterSeconds ||
      figures.firstWork <= 0) {
    return PreparationCall::kShare;
  }
  const double whole = figures.firstSeconds / std::min(figures.firstWork, 1.0);
  const double allowed = std::max(kGiveUpShare * whole, kGiveUpAfter * figures.places);
  if (figures.preparingSeconds > allowed) return PreparationCall::kGiveUp;
  if (!figures.firstWrote && whole > kFirstAbove) return PreparationCall::kFirst;
  return PreparationCall::kShare;
}

// A worker of each plan; the second made when the prepared plan takes over.
// The first plan's tasks are timed for the judgement.
class HandOverPlan::Worker : public TaskWorker {
 public:
  Worker(const HandOverPlan& plan, std::unique_ptr<TaskWorker> first)
      : plan_(plan), first_(std::move(first)) {}
  void Run(std::size_t task, SetEmitter& emit) override {
    if (current_ != first_.get()) return current_->Run(task, emit);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t lines = emit.LinesWritten();
    current_->Run(task, emit);
    plan_.FirstTaskEnded(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), work_,
        emit.LinesWritten() != lines);
  }

 private:
  friend class HandOverPlan;
  const HandOverPlan& plan_;
  std::unique_ptr<TaskWorker> first_;
  std::unique_ptr<TaskWorker> second_;
  TaskWorker* current_ = nullptr;  // the one of the task made last
  double work_ = 0;                // its share of the work
};

HandOverPlan::HandOverPlan(std::unique_ptr<LeadPlan> first, Prepare prepare, std::size_t handOverAt,
                           Waiting waiting)
    : first_(std::move(first)),
      handOverAt_(handOverAt),
      waiting_(waiting),
      made_(std::chrono::steady_clock::now()) {
  ThreadShare* const share = waiting.share;
  preparing_ = std::thread([this, prepare = std::move(prepare), share] {
    try {
      std::optional<SharedThread> place;
      if (share != nullptr) place.emplace(*share, true);
      prepared_ = prepare(cancel_);
    } catch (...) {
      failure_ = std::current_exception();
    }
    if (share != nullptr) {
      const std::lock_guard lock(preferMutex_);
      preparationEnded_ = true;
      share->Prefer(false);  // the trees may wait for it
    }
    std::lock_guard lock(readyMutex_);
    ready_ = true;
    readyWake_.notify_all();
  });
  // The head start, here rather than in MakeTask, which runs under the
  // lock of the search's output.
  std::unique_lock lock(readyMutex_);
  if (handOverAt_ == kWhenReady) {
    readyWake_.wait_for(lock, waiting.headStart, [this] { return ready_.load(); });
  } else {
    readyWake_.wait(lock, [this] { return ready_.load(); });
  }
}

HandOverPlan::~HandOverPlan() {
  cancel_ = true;
  if (preparing_.joinable()) preparing_.join();
}

std::unique_ptr<TaskWorker> HandOverPlan::MakeWorker() const {
  return std::make_unique<Worker>(*this, first_->MakeWorker());
}

void HandOverPlan::FirstTaskEnded(double seconds, double work, bool wrote) const {
  const std::lock_guard lock(figuresMutex_);
  figures_.firstSeconds += seconds;
  figures_.firstWork += work;
  ++figures_.firstTasks;
  figures_.firstWrote = figures_.firstWrote || wrote;
}

void HandOverPlan::Judge() {
  ThreadShare* const share = waiting_.share;
  if (share == nullptr || (!waiting_.mayGiveUp && !waiting_.mayGoFirst)) return;
  HandOverFigures figures;
  {
    const std::lock_guard lock(figuresMutex_);
    figures = figures_;
  }
  figures.preparingSeconds = std::chrono::duration<double>(share->PreferredHeld()).count();
  figures.places = share->slots();
  const PreparationCall call = JudgePreparation(figures);
  if (call == PreparationCall::kGiveUp && waiting_.mayGiveUp) {
    // The first plan runs on; the preparation sees the flag at its next
    // check-in and ends, its places back to the first plan.
    cancel_ = true;
    decided_ = true;
    return;
  }
  // Once on, the first plan's workers wait until the preparation has ended
  // (and turned it off) or its time is up, so it is never turned on again:
  // the share keeps the end it was first given.
  const std::lock_guard lock(preferMutex_);
  if (preparationEnded_) return;
  const auto until = waiting_.firstFor == std::chrono::milliseconds::max()
                         ? std::chrono::steady_clock::time_point::max()
                         : made_ + waiting_.firstFor;
  share->Prefer(call == PreparationCall::kFirst && waiting_.mayGoFirst, until);
}

void HandOverPlan::Decide(std::size_t id) {
  if (decided_) return;
  if (handOverAt_ == kWhenReady && !ready_.load()) Judge();
  if (decided_) return;
  if (handOverAt_ == kWhenReady ? !ready_.load() : id < handOverAt_) return;
  decided_ = true;
  // ready_ is set (at handOverAt_, since the constructor), so prepared_ and
  // failure_ are written; the thread is joined by the destructor.
  if (failure_) std::rethrow_exception(failure_);
  const Lead lead = first_->NextLead();
  // A cancelled preparation hands nothing over, whatever it made.
  if (prepared_ == nullptr || cancel_ || lead.first == 0) return;  // the first plan runs on
  next_ = std::move(prepared_);
  next_->StartAt(lead, std::min(firstWork_, 1.0));
}

bool HandOverPlan::MakeTask(std::size_t id, TaskWorker& worker, TaskPart& part) {
  Decide(id);
  Worker& w = static_cast<Worker&>(worker);
  if (next_ == nullptr) {
    w.current_ = w.first_.get();
    if (!first_->MakeTask(id, *w.first_, part)) return false;
    w.work_ = part.work;
    firstWork_ += part.work;
    // Until the preparation has ended, the first plan may be taken over;
    // once it gives up, the first plan runs on to the end, a stage of its own.
    part.stage = decided_ ? 1 : 0;
    part.interim = !decided_;
    return true;
  }
  if (w.second_ == nullptr) {
    w.first_.reset();  // its storage is not needed again
    w.second_ = next_->MakeWorker();
  }
  w.current_ = w.second_.get();
  if (!next_->MakeTask(id, *w.second_, part)) return false;
  part.stage = 1;
  part.interim = false;
  return true;
}

}  // namespace quoralt
