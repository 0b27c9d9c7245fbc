// The threads a search runs on: how many the process may use, and one way
// to run a piece of work on several at once.
#pragma once

#include <functional>

namespace quoralt {

// The hardware threads this process may run on (at least 1).
int AvailableThreads();

// Runs work(0) .. work(threads - 1) at once, work(0) on the calling thread,
// and returns when all have ended; the first exception one of them threw is
// then rethrown. REQUIRES: threads >= 1.
void RunOnThreads(int threads, const std::function<void(int thread)>& work);

}  // namespace quoralt
