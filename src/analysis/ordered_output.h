// Report lines from many worker threads written in one fixed order of
// numbered tasks, through a bounded window of finished tasks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "textio/text_output.h"

namespace quoralt {

// Tasks numbered 0, 1, ... are claimed by worker threads and their lines
// written by one thread in task order. A task may claim a number only while
// it lies within `window` of the next one to be written, and a task's lines
// wait in its slot until their turn; a worker whose task grows long hands
// its lines over in chunks, waiting for its turn first. So memory stays
// bounded by the window and the chunk size.
class OrderedOutput {
 public:
  OrderedOutput(std::size_t tasks, std::size_t window) : tasks_(tasks), slots_(window) {}

  // The next task number to work on; false when there is none left or the
  // search is stopping.
  bool Claim(std::size_t& id) {
    std::unique_lock lock(mutex_);
    workerWake_.wait(lock, [&] {
      return stop_ || nextClaim_ >= tasks_ || nextClaim_ < nextWrite_ + slots_.size();
    });
    if (stop_ || nextClaim_ >= tasks_) return false;
    id = nextClaim_++;
    return true;
  }

  // Hands over `lines` (`count` of them) of task `id`; `final` when the
  // task is done. `lines` comes back empty, with storage to reuse. A chunk
  // that is not final waits until the task is the next to be written.
  void Hand(std::size_t id, std::string& lines, std::uint64_t count, bool final) {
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

  // Writes every task's lines in order; after each hand-over calls
  // `written(task, lines, final)`, and also now and then while waiting.
  template <typename Written>
  void Write(TextOutput& out, Written written) {
    std::string lines;
    while (nextWrite_ < tasks_) {
      std::uint64_t count = 0;
      bool handed = false;
      bool final = false;
      std::size_t id = nextWrite_;
      {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[id % slots_.size()];
        handed = writerWake_.wait_for(lock, std::chrono::milliseconds(250),
                                      [&] { return failure_ || slot.full; });
        if (failure_) std::rethrow_exception(failure_);
        if (handed) {
          lines.swap(slot.lines);
          count = slot.lineCount;
          final = slot.final;
          slot.full = false;
          if (final) ++nextWrite_;
          workerWake_.notify_all();
        }
      }
      if (!lines.empty()) {
        out.WriteLines(lines);
        lines.clear();
      }
      written(id, count, handed && final);
    }
  }

  void Fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (!failure_ && !stop_) failure_ = failure;
    stop_ = true;
    workerWake_.notify_all();
    writerWake_.notify_one();
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    workerWake_.notify_all();
  }

 private:
  struct Stopped {};  // unwinds a worker when the search stops
  struct Slot {
    bool full = false;   // holds lines not yet written
    bool final = false;  // they are the task's last
    std::string lines;
    std::uint64_t lineCount = 0;
  };

  const std::size_t tasks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable workerWake_;
  std::condition_variable writerWake_;
  std::size_t nextClaim_ = 0;
  std::size_t nextWrite_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace quoralt
