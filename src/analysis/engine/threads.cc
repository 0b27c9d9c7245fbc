#include "analysis/engine/threads.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <thread>
#include <vector>

namespace quoralt {
namespace {

using Clock = std::chrono::steady_clock;

// The share of the calling thread (SharedThread), and since when it has held
// its place; null: it is in no share.
thread_local ThreadShare* sharedBy = nullptr;
thread_local Clock::time_point placeSince;

}  // namespace

int AvailableThreads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

ThreadShare::ThreadShare(int slots) : slots_(std::max(1, slots)), free_(slots_) {}

void ThreadShare::Acquire() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  waiting_.fetch_add(1, std::memory_order_relaxed);
  wake_.wait(lock, [&] { return serving_ == ticket && free_ > 0; });
  waiting_.fetch_sub(1, std::memory_order_relaxed);
  --free_;
  ++serving_;
  placeSince = Clock::now();
  if (free_ > 0) wake_.notify_all();  // the next ticket may take another place
}

void ThreadShare::Release() {
  lastTurn_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - placeSince)
                      .count(),
                  std::memory_order_relaxed);
  Give();
}

void ThreadShare::Give() {
  {
    std::lock_guard lock(mutex_);
    ++free_;
    assert(free_ <= slots_);
  }
  wake_.notify_all();
}

void ThreadShare::TakeTurns() {
  if (waiting_.load(std::memory_order_relaxed) == 0) return;
  const Clock::duration held = Clock::now() - placeSince;
  if (held < kTurn || held < std::chrono::nanoseconds(lastTurn_.load(std::memory_order_relaxed))) {
    return;
  }
  Give();
  Acquire();
}

SharedThread::SharedThread(ThreadShare& share) : outer_(sharedBy) {
  share.Acquire();
  sharedBy = &share;
}

SharedThread::~SharedThread() {
  sharedBy->Give();
  sharedBy = outer_;
}

bool CheckIn(const std::atomic<bool>* cancel) {
  if (sharedBy != nullptr) sharedBy->TakeTurns();
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

void RunOnThreads(int threads, const std::function<void(int thread)>& work) {
  assert(threads >= 1);
  ThreadShare* const share = sharedBy;
  std::mutex mutex;
  std::exception_ptr failure;
  auto guarded = [&](int t) {
    try {
      work(t);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) {
    pool.emplace_back([&guarded, share, t] {
      if (share == nullptr) return guarded(t);
      const SharedThread place(*share);
      guarded(t);
    });
  }
  guarded(0);
  if (share != nullptr && !pool.empty()) {
    share->Give();
    for (std::thread& thread : pool) thread.join();
    share->Acquire();
  } else {
    for (std::thread& thread : pool) thread.join();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quoralt
