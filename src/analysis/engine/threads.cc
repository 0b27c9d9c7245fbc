#include "analysis/engine/threads.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quoralt {

int AvailableThreads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void RunOnThreads(int threads, const std::function<void(int thread)>& work) {
  assert(threads >= 1);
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
  for (int t = 1; t < threads; ++t) pool.emplace_back(guarded, t);
  guarded(0);
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quoralt
