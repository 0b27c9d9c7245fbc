// The writer of a search that runs on several threads: tasks numbered 0, 1,
// ... are claimed by worker threads, and their report lines are written by
// one thread in task order, whatever order the tasks finish in.
//
// A task may claim a number only while it lies within `window` of the next
// one to be written, and a task's lines wait in its slot until their turn.
// A worker whose task grows long passes its lines on in chunks; the task
// next to be written may have two chunks waiting. All the strings waiting
// may take `waitingBytes` of storage; beyond that no task is claimed, and
// a worker with a chunk that is not its task's last waits (the next task
// excepted, so the writing never stops). So memory stays bounded by that
// budget and a few chunks per worker, while a long task does not hold up
// the tasks after it. Written chunks come back to the workers to reuse.
// A worker's failure (Fail) stops the others and is rethrown by Write.
// The tasks are either counted in advance or made one by one as they are
// claimed, for a search whose tasks are too many to hold.
// The search runner (analysis/engine/search_runner.h) puts the pieces
// together for every engine.
//
// Thread safety: Claim and Pass are called by the workers, several at
// once; Write by one thread, the writing one; Fail and Stop by any.
// Claim, Pass (a chunk that is not final) and Write wait for one
// another; Fail and Stop never do. A Claim's makeTask runs under the
// lock, so it must not wait either: the other workers and the writer
// wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "textio/text_output.h"

namespace quoralt {

// A piece of one task's report as a worker passes it on: the records'
// bytes and, for the observers of the sets, the sets they hold, each as
// its member count, members, protected count, protected sectors and 1 when
// its record is written (0 when the filter left it out).
struct ReportChunk {
  std::string text;
  std::vector<int> sets;

  bool empty() const { return text.empty() && sets.empty(); }
  void clear() {
    text.clear();
    sets.clear();
  }
  std::size_t size() const { return text.size() + sets.size() * sizeof(int); }
  std::size_t capacity() const { return text.capacity() + sets.capacity() * sizeof(int); }
};

class OrderedOutput {
 public:
  // `tasks`: how many, or the largest size_t when they are made as they
  // are claimed (Claim's makeTask).
  // REQUIRES: window >= 1, waitingBytes >= 1.
  OrderedOutput(std::size_t tasks, std::size_t window,
                std::size_t waitingBytes = std::numeric_limits<std::size_t>::max());

  // The next task number to work on; false when there is none left or the
  // search is stopping. Waits while the next number lies a whole window
  // ahead of the next task to be written, or the waiting strings fill the
  // budget.
  bool Claim(std::size_t& id);
  // The same for tasks made as they are claimed: makeTask(id) makes task
  // `id` for the claiming worker, or says there is none (false), which ends
  // the tasks. It is called for id = 0, 1, ... in order, one call at a
  // time, under the lock: it must not wait for another thread. What it
  // throws leaves Claim, the lock released.
  bool Claim(std::size_t& id, const std::function<bool(std::size_t)>& makeTask);

  // Passes on `lines` (`count` of them) of task `id`; `final` when the
  // task is done. `lines` comes back empty, with storage to reuse: its own
  // when it is final and less than half full (what waits is then a copy
  // of its own size), else a written chunk's when one is spare. A chunk
  // that is not final may wait (above). When the
  // search stops meanwhile, throws an exception of a private type that the
  // worker's catch-all passes to Fail, where it is ignored.
  void Pass(std::size_t id, ReportChunk& lines, std::uint64_t count, bool final);

  // Writes every task's lines in order, on the calling thread, calling
  // observe(chunk) after each chunk's text; after each hand-over calls
  // `written(task, lines, final)`, and also now and then while waiting.
  // Rethrows the first failure a worker reported.
  template <typename Observe, typename Written>
  void Write(TextOutput& out, Observe observe, Written written);

  // The storage of the chunks waiting to be written now.
  std::size_t WaitingBytes();

  // Records the first failure (unless the search was stopped before) and
  // stops the search.
  void Fail(std::exception_ptr failure);
  // Stops the search: every Claim returns false and every waiting Pass
  // throws.
  void Stop();

 private:
  struct Stopped {};                          // unwinds a worker when the search stops
  static constexpr std::size_t kSpares = 16;  // written chunks kept to give back
  // A written chunk with less storage than this is no use as a spare (the
  // copies of a task's short last chunk, Pass).
  static constexpr std::size_t kSpareBytes = std::size_t{64} << 10;
  struct Slot {
    std::vector<ReportChunk> chunks;  // passed on, not yet written, in order
    std::uint64_t lineCount = 0;      // the lines in them
    bool final = false;               // the task's last chunk is among them
  };
  // Takes a chunk to give back to a worker, empty. REQUIRES: the lock.
  ReportChunk Spare();

  // Constant after construction.
  const std::size_t byteLimit_;

  std::mutex mutex_;
  std::condition_variable workerWake_;  // a claim or a chunk may go on
  std::condition_variable writerWake_;  // the next task's lines may be there

  // State below is protected by mutex_ (the slots' count is constant).
  std::size_t tasks_;               // the count, once known
  std::vector<Slot> slots_;         // task id's lines wait in slots_[id % window]
  std::size_t waitingBytes_ = 0;    // the storage of the chunks waiting in slots
  std::vector<ReportChunk> spare_;  // written chunks, kept for their storage
  std::size_t nextClaim_ = 0;
  std::size_t nextWrite_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

template <typename Observe, typename Written>
void OrderedOutput::Write(TextOutput& out, Observe observe, Written written) {
  std::vector<ReportChunk> chunks;
  std::vector<ReportChunk> done;  // written chunks, to keep as spares or free
  for (;;) {
    std::uint64_t count = 0;
    bool final = false;
    std::size_t id = 0;
    {
      std::unique_lock lock(mutex_);
      if (nextWrite_ >= tasks_) break;
      id = nextWrite_;
      for (ReportChunk& chunk : done) {
        if (spare_.size() >= kSpares) break;
        if (chunk.capacity() < kSpareBytes) continue;
        chunk.clear();
        spare_.push_back(std::move(chunk));
      }
      Slot& slot = slots_[id % slots_.size()];
      const bool handed = writerWake_.wait_for(lock, std::chrono::milliseconds(250), [&] {
        return failure_ || !slot.chunks.empty() || id >= tasks_;
      });
      if (failure_) std::rethrow_exception(failure_);
      if (id >= tasks_) break;
      if (handed) {
        chunks.swap(slot.chunks);
        for (const ReportChunk& chunk : chunks) waitingBytes_ -= chunk.capacity();
        count = std::exchange(slot.lineCount, 0);
        final = std::exchange(slot.final, false);
        if (final) ++nextWrite_;
        workerWake_.notify_all();
      }
    }
    done.clear();  // frees what was not kept, outside the lock
    for (const ReportChunk& chunk : chunks) {
      if (!chunk.text.empty()) out.WriteLines(chunk.text);
      if (!chunk.sets.empty()) observe(chunk);
    }
    written(id, count, final);
    chunks.swap(done);
  }
}

}  // namespace quoralt
