#include "analysis/hand_over_plan.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quoralt {

// A worker of each plan; the second made when the prepared plan takes over.
class HandOverPlan::Worker : public TaskWorker {
 public:
  explicit Worker(std::unique_ptr<TaskWorker> first) : first_(std::move(first)) {}
  void Run(std::size_t task, SetEmitter& emit) override { current_->Run(task, emit); }

 private:
  friend class HandOverPlan;
  std::unique_ptr<TaskWorker> first_;
  std::unique_ptr<TaskWorker> second_;
  TaskWorker* current_ = nullptr;  // the one of the task made last
};

HandOverPlan::HandOverPlan(std::unique_ptr<LeadPlan> first, Prepare prepare, std::size_t handOverAt,
                           Waiting waiting)
    : first_(std::move(first)), handOverAt_(handOverAt) {
  ThreadShare* const share = waiting.share;
  preparing_ = std::thread([this, prepare = std::move(prepare), share] {
    try {
      std::optional<SharedThread> place;
      if (share != nullptr) place.emplace(*share);
      prepared_ = prepare(cancel_);
    } catch (...) {
      failure_ = std::current_exception();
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
  return std::make_unique<Worker>(first_->MakeWorker());
}

void HandOverPlan::Decide(std::size_t id) {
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
