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
// Whether the calling thread is preferred in its share.
thread_local bool preferredHere = false;

}  // namespace

int AvailableThreads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

ThreadShare::ThreadShare(int slots) : slots_(std::max(1, slots)), free_(slots_) {}

void ThreadShare::Acquire() { Take(preferredHere); }

void ThreadShare::Take(bool first) {
  const bool preferred = preferredHere;
  std::unique_lock lock(mutex_);
  waiting_.fetch_add(1, std::memory_order_relaxed);
  if (first) {
    preferredWaiting_.fetch_add(1, std::memory_order_relaxed);
    wake_.wait(lock, [&] { return free_ > 0; });
    preferredWaiting_.fetch_sub(1, std::memory_order_relaxed);
  } else {
    const std::uint64_t ticket = nextTicket_++;
    const auto mayGo = [&] {
      if (free_ == 0) return false;
      const bool preferring = Preferring();
      if (preferred && preferring) return true;  // out of turn
      return serving_ == ticket && !preferring &&
             preferredWaiting_.load(std::memory_order_relaxed) == 0;
    };
    while (!mayGo()) {
      // A preference that ends by itself wakes nobody: the waiters look
      // again when it ends.
      const Clock::time_point until(Clock::duration(preferUntil_.load()));
      if (Preferring() && until != Clock::time_point::max()) {
        wake_.wait_until(lock, until);
      } else {
        wake_.wait(lock);
      }
    }
    if (serving_ == ticket) {
      Advance();
    } else {
      skipped_.push_back(ticket);
    }
  }
  waiting_.fetch_sub(1, std::memory_order_relaxed);
  --free_;
  placeSince = Clock::now();
  if (preferred) {
    ++preferredHolding_;
    preferredSinceSum_ += placeSince.time_since_epoch();
  }
  // The next ticket may take another place, or go now that no preferred
  // thread waits.
  if (free_ > 0) wake_.notify_all();
}

void ThreadShare::Advance() {
  ++serving_;
  for (auto it = std::find(skipped_.begin(), skipped_.end(), serving_); it != skipped_.end();
       it = std::find(skipped_.begin(), skipped_.end(), serving_)) {
    skipped_.erase(it);
    ++serving_;
  }
}

std::chrono::nanoseconds ThreadShare::PreferredHeld() {
  const std::lock_guard lock(mutex_);
  return preferredGiven_ + preferredHolding_ * Clock::now().time_since_epoch() -
         preferredSinceSum_;
}

bool ThreadShare::Preferring() const {
  return prefer_.load(std::memory_order_relaxed) &&
         Clock::now().time_since_epoch().count() < preferUntil_.load(std::memory_order_relaxed);
}

void ThreadShare::Prefer(bool on, Clock::time_point until) {
  {
    const std::lock_guard lock(mutex_);
    if (prefer_.load(std::memory_order_relaxed) == on) return;  // `until` stays as it was set
    preferUntil_.store(until.time_since_epoch().count(), std::memory_order_relaxed);
    prefer_.store(on, std::memory_order_relaxed);  // under the lock: no waiter misses it
  }
  wake_.notify_all();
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
    if (preferredHere) {
      --preferredHolding_;
      preferredSinceSum_ -= placeSince.time_since_epoch();
      preferredGiven_ += Clock::now() - placeSince;
    }
    ++free_;
    assert(free_ <= slots_);
  }
  wake_.notify_all();
}

void ThreadShare::TakeTurns() {
  if (waiting_.load(std::memory_order_relaxed) == 0) return;
  if (preferredHere && Preferring() &&
      preferredWaiting_.load(std::memory_order_relaxed) == 0) {
    return;  // only the others wait
  }
  const Clock::duration held = Clock::now() - placeSince;
  if (held < kTurn || held < std::chrono::nanoseconds(lastTurn_.load(std::memory_order_relaxed))) {
    return;
  }
  Give();
  // Behind the others, unless the share prefers this thread.
  Take(preferredHere && Preferring());
}

SharedThread::SharedThread(ThreadShare& share, bool preferred)
    : outer_(sharedBy), outerPreferred_(preferredHere) {
  preferredHere = preferred;
  share.Acquire();
  sharedBy = &share;
}

SharedThread::~SharedThread() {
  sharedBy->Give();
  sharedBy = outer_;
  preferredHere = outerPreferred_;
}

bool CheckIn(const std::atomic<bool>* cancel) {
  if (sharedBy != nullptr) sharedBy->TakeTurns();
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

PeriodicCall::PeriodicCall(std::chrono::milliseconds first, std::chrono::milliseconds period,
                           std::function<void()> call)
    : thread_([this, first, period, call = std::move(call)] {
        std::unique_lock lock(mutex_);
        for (auto wait = first; !wake_.wait_for(lock, wait, [this] { return done_; });
             wait = period) {
          lock.unlock();
          call();
          lock.lock();
        }
      }) {}

PeriodicCall::~PeriodicCall() {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RunOnThreads(int threads, const std::function<void(int thread)>& work) {
  assert(threads >= 1);
  ThreadShare* const share = sharedBy;
  const bool preferred = preferredHere;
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
    pool.emplace_back([&guarded, share, preferred, t] {
      if (share == nullptr) return guarded(t);
      const SharedThread place(*share, preferred);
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
