#include "analysis/engine/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace quoralt {
namespace {

// Counts the threads inside a piece of work at once, and the most seen.
struct Crowd {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  void Enter() {
    const int now = inside.fetch_add(1) + 1;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
  }
  void Leave() { inside.fetch_sub(1); }
};

// Threads that take a place a piece of work at time (as the runner's
// workers do) and threads that hold one throughout and check in (as a
// preparation does, with its own threads from RunOnThreads) never work
// more at once than the share has places, and all of them get through.
TEST(ThreadShareTest, NoMoreWorkAtOnceThanPlaces) {
  for (int slots : {1, 2, 3}) {
    ThreadShare share(slots);
    Crowd crowd;
    std::atomic<int> pieces{0};
    auto tasks = [&] {
      for (int i = 0; i < 20; ++i) {
        share.Acquire();
        crowd.Enter();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++pieces;
        crowd.Leave();
        share.Release();
      }
    };
    auto preparation = [&] {
      const SharedThread place(share);
      RunOnThreads(3, [&](int) {
        crowd.Enter();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        while (std::chrono::steady_clock::now() < end) {
          crowd.Leave();
          CheckIn(nullptr);
          crowd.Enter();
        }
        ++pieces;
        crowd.Leave();
      });
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(tasks);
    threads.emplace_back(preparation);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(pieces, 3 * 20 + 3) << slots << " places";
    EXPECT_LE(crowd.most, slots) << slots << " places";
  }
}

// With one place, a preparation that checks in lets a task in while it
// runs (else the task would wait for its end), and its checks report a
// cancel.
TEST(ThreadShareTest, CheckInLetsAWaitingTaskIn) {
  ThreadShare share(1);
  std::atomic<bool> taskDone{false};
  std::atomic<bool> cancel{false};
  std::thread preparation([&] {
    const SharedThread place(share);
    while (!CheckIn(&cancel)) {
      if (taskDone) cancel = true;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  share.Acquire();
  taskDone = true;
  share.Release();
  preparation.join();
  EXPECT_TRUE(cancel);
}

// With one place, a preferred thread that asks after a plain one gets the
// place first; only the preferred thread's time in its place counts as the
// preferred's.
TEST(ThreadShareTest, APreferredThreadGoesFirst) {
  ThreadShare share(1);
  share.Acquire();
  std::mutex mutex;
  std::vector<const char*> order;
  std::thread plain([&] {
    share.Acquire();
    {
      const std::lock_guard lock(mutex);
      order.push_back("plain");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    share.Release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // plain asks first
  std::thread preferred([&] {
    const SharedThread place(share, true);
    const std::lock_guard lock(mutex);
    order.push_back("preferred");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  share.Release();
  plain.join();
  preferred.join();
  EXPECT_EQ(order, (std::vector<const char*>{"preferred", "plain"}));
  EXPECT_GE(share.PreferredHeld(), std::chrono::milliseconds(10));
  EXPECT_LT(share.PreferredHeld(), std::chrono::milliseconds(300));
}

// With one place, a preferred thread that checks in lets a waiting plain
// thread in after its turn, and keeps its place while the share prefers it
// (which it turns off as it ends, as a preparation does), unless the
// preference was given an end, which passes while it holds on.
TEST(ThreadShareTest, APreferredShareKeepsItsPlace) {
  struct Case {
    bool prefer;
    std::chrono::milliseconds endsAfter;  // max: no end of its own
    bool plainInWhileHeld;
  };
  constexpr auto kNoEnd = std::chrono::milliseconds::max();
  const Case cases[] = {
      {false, kNoEnd, true},
      {true, kNoEnd, false},
      {true, std::chrono::milliseconds(50), true},
  };
  for (const Case& c : cases) {
    ThreadShare share(1);
    share.Prefer(c.prefer, c.endsAfter == kNoEnd
                               ? std::chrono::steady_clock::time_point::max()
                               : std::chrono::steady_clock::now() + c.endsAfter);
    std::atomic<bool> started{false};
    std::atomic<bool> plainIn{false};
    bool plainInWhileHeld = false;
    std::thread preferred([&] {
      {
        const SharedThread place(share, true);
        started = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (!plainIn && std::chrono::steady_clock::now() < end) CheckIn(nullptr);
        plainInWhileHeld = plainIn;
      }
      share.Prefer(false);
    });
    while (!started) std::this_thread::yield();
    share.Acquire();
    plainIn = true;
    share.Release();
    preferred.join();
    EXPECT_EQ(plainInWhileHeld, c.plainInWhileHeld)
        << c.prefer << " " << (c.endsAfter == kNoEnd ? -1 : c.endsAfter.count());
  }
}

}  // namespace
}  // namespace quoralt
