#include "analysis/output/ordered_output.h"

#include <cassert>

namespace quoralt {

OrderedOutput::OrderedOutput(std::size_t tasks, std::size_t window, std::size_t waitingBytes)
    : byteLimit_(waitingBytes), tasks_(tasks), slots_(window) {
  assert(window >= 1 && waitingBytes >= 1);
}

bool OrderedOutput::Claim(std::size_t& id) { return Claim(id, nullptr); }

bool OrderedOutput::Claim(std::size_t& id, const std::function<bool(std::size_t)>& makeTask) {
  std::unique_lock lock(mutex_);
  workerWake_.wait(lock, [&] {
    return stop_ || nextClaim_ >= tasks_ ||
           (nextClaim_ < nextWrite_ + slots_.size() && waitingBytes_ < byteLimit_);
  });
  if (stop_ || nextClaim_ >= tasks_) return false;
  // Runs under the lock, which keeps the calls in order; makeTask must not call back into this
  // object.
  if (makeTask && !makeTask(nextClaim_)) {
    tasks_ = nextClaim_;  // the tasks have ended
    workerWake_.notify_all();
    writerWake_.notify_one();
    return false;
  }
  id = nextClaim_++;
  return true;
}

void OrderedOutput::Pass(std::size_t id, ReportChunk& lines, std::uint64_t count, bool final) {
  Slot& slot = slots_[id % slots_.size()];
  // A task's last chunk that fills less than half its storage waits as a
  // copy of its own size, and the worker keeps the storage: a task with
  // little to report does not hold a whole chunk's storage until its turn.
  ReportChunk copy;
  const bool copied = final && 2 * lines.size() <= lines.capacity();
  if (copied) {
    copy.text = lines.text;  // a copy takes the storage it needs, no more
    copy.sets = lines.sets;
    lines.clear();
  }
  ReportChunk& passed = copied ? copy : lines;
  std::unique_lock lock(mutex_);
  if (!final) {
    workerWake_.wait(lock, [&] {
      return stop_ || (id == nextWrite_ ? slot.chunks.size() < 2 : waitingBytes_ < byteLimit_);
    });
  }
  if (stop_) throw Stopped();
  waitingBytes_ += passed.capacity();
  slot.chunks.push_back(std::move(passed));
  slot.lineCount += count;
  slot.final = final;
  if (!copied) lines = Spare();
  if (id == nextWrite_) writerWake_.notify_one();
}

ReportChunk OrderedOutput::Spare() {
  if (spare_.empty()) return {};
  ReportChunk spare = std::move(spare_.back());
  spare_.pop_back();
  return spare;
}

std::size_t OrderedOutput::WaitingBytes() {
  std::lock_guard lock(mutex_);
  return waitingBytes_;
}

void OrderedOutput::Fail(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  if (!failure_ && !stop_) failure_ = failure;
  stop_ = true;
  workerWake_.notify_all();
  writerWake_.notify_one();
}

void OrderedOutput::Stop() {
  std::lock_guard lock(mutex_);
  stop_ = true;
  workerWake_.notify_all();
}

}  // namespace quoralt
