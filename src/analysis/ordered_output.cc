/*
 * Lets workers finish tasks in any order while one writer takes them in sequence, with all shared
 * state under one mutex. Workers loop over Claim and Hand, and Write frees slots and advances
 * nextWrite_.
 */
#include "analysis/ordered_output.h"

#include <cassert>

namespace quoralt {

OrderedOutput::OrderedOutput(std::size_t tasks, std::size_t window)
    : tasks_(tasks), slots_(window) {
  assert(window >= 1);
}

bool OrderedOutput::Claim(std::size_t& id) {
  std::unique_lock lock(mutex_);
  workerWake_.wait(lock, [&] {
    // Keeps two open tasks out of one slot: with 4 slots and nextWrite_ 3, task 7 would share slot
    // 3 with task 3, so claims end at 6.
    return stop_ || nextClaim_ >= tasks_ || nextClaim_ < nextWrite_ + slots_.size();
  });
  if (stop_ || nextClaim_ >= tasks_) return false;
  id = nextClaim_++;
  return true;
}

void OrderedOutput::Hand(std::size_t id, std::string& lines, std::uint64_t count, bool final) {
  Slot& slot = slots_[id % slots_.size()];
  std::unique_lock lock(mutex_);
  // The slot may still hold the task's previous chunk.
  workerWake_.wait(lock, [&] { return stop_ || (!slot.full && (final || nextWrite_ == id)); });
  if (stop_) throw Stopped();
  slot.lines.swap(lines);
  slot.lineCount = count;
  slot.full = true;
  slot.final = final;
  lines.clear();
  writerWake_.notify_one();
}

void OrderedOutput::Fail(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  // Stopped exceptions from released workers arrive after stop_ is set and are dropped here.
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
