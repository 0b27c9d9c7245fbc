// The writer of a search that runs on several threads: tasks numbered 0, 1,
// ... are claimed by worker threads, and their report lines are written by
// one thread in task order, whatever order the tasks finish in.
//
// A task may claim a number only while it lies within `window` of the next
// one to be written, and a task's lines wait in its slot until their turn; a
// worker whose task grows long hands its lines over in chunks, waiting for
// its turn first. So memory stays bounded by the window and the chunk size.
// A worker's failure (Fail) stops the others and is rethrown by Write.
// RunTasksInOrder puts the pieces together for an engine.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "textio/text_output.h"

namespace quoralt {

class OrderedOutput {
 public:
  // REQUIRES: window >= 1.
  OrderedOutput(std::size_t tasks, std::size_t window);

  // The next task number to work on; false when there is none left or the
  // search is stopping. Waits while the next number lies a whole window
  // ahead of the next task to be written.
  bool Claim(std::size_t& id);

  // Hands over `lines` (`count` of them) of task `id`; `final` when the
  // task is done. `lines` comes back empty, with storage to reuse. A chunk
  // that is not final waits until the task is the next to be written. When
  // the search stops meanwhile, throws an exception of a private type that
  // the worker's catch-all passes to Fail, where it is ignored.
  void Hand(std::size_t id, std::string& lines, std::uint64_t count, bool final);

  // Writes every task's lines in order, on the calling thread; after each
  // hand-over calls `written(task, lines, final)`, and also now and then
  // while waiting. Rethrows the first failure a worker reported.
  template <typename Written>
  void Write(TextOutput& out, Written written);

  // Records the first failure (unless the search was stopped before) and
  // stops the search.
  void Fail(std::exception_ptr failure);
  // Stops the search: every Claim returns false and every waiting Hand
  // throws.
  void Stop();

 private:
  struct Stopped {};  // unwinds a worker when the search stops
  struct Slot {
    bool full = false;   // holds lines not yet written
    bool final = false;  // they are the task's last
    std::string lines;
    std::uint64_t lineCount = 0;
  };

  const std::size_t tasks_;
  std::vector<Slot> slots_;  // task id's lines wait in slots_[id % window]
  std::mutex mutex_;
  std::condition_variable workerWake_;
  std::condition_variable writerWake_;
  std::size_t nextClaim_ = 0;
  std::size_t nextWrite_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

template <typename Written>
void OrderedOutput::Write(TextOutput& out, Written written) {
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

// Runs tasks 0 .. tasks-1 on `threads` worker threads (at least 1) and
// writes their lines in task order on the calling thread. Each thread makes
// its own worker with makeWorker(), which must offer
//   SetChunkHandler(std::string& lines, std::size_t chunkBytes,
//                   std::function<void(std::uint64_t count)> hand):
//     the worker appends report lines to `lines`, and once they pass
//     chunkBytes calls hand with the number of lines in them;
// and runTask(worker, id) runs task id, returning the number of lines in
// `lines` since the last hand-over. `written` is called as in Write. The
// first failure of a worker stops the others and is rethrown here, once
// every thread has ended.
template <typename MakeWorker, typename RunTask, typename Written>
void RunTasksInOrder(std::size_t tasks, int threads, std::size_t chunkBytes, TextOutput& out,
                     MakeWorker makeWorker, RunTask runTask, Written written) {
  OrderedOutput ordered(tasks, 4 * static_cast<std::size_t>(threads) + 4);
  auto work = [&] {
    try {
      auto worker = makeWorker();
      std::string lines;
      std::size_t id = 0;
      // A long task goes out in chunks, once its turn has come.
      worker.SetChunkHandler(lines, chunkBytes,
                             [&](std::uint64_t count) { ordered.Hand(id, lines, count, false); });
      while (ordered.Claim(id)) {
        lines.clear();
        const std::uint64_t count = runTask(worker, id);
        ordered.Hand(id, lines, count, true);
      }
    } catch (...) {
      ordered.Fail(std::current_exception());
    }
  };
  std::vector<std::thread> pool;
  auto finish = [&] {
    ordered.Stop();
    for (std::thread& t : pool) t.join();
  };
  try {
    for (int i = 0; i < threads; ++i) pool.emplace_back(work);
    ordered.Write(out, written);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace quoralt
