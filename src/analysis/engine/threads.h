// The threads a search runs on: how many the process may use, one way to
// run a piece of work on several at once, and the share that keeps a run's
// threads to the number it was given.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quoralt {

// The hardware threads this process may run on (at least 1): its affinity
// mask, which a scheduler's cgroup sets.
int AvailableThreads();

// A run's threads as `slots` places to work in: a thread of the search
// works only while it holds a place, so that at most `slots` threads work
// at once whatever runs beside what (the trees writing while the
// separators are prepared, and the preparation's own threads). Places are
// handed out in the order they were asked for.
//
// A preferred thread (SharedThread), one of a preparation the rest of the
// run waits for, takes the next free place before the others when it asks
// for one; it gives its place up in turn as the others do (TakeTurns),
// unless the share prefers it (Prefer), when the others wait.
//
// Thread safety: every call may come from any thread at once.
class ThreadShare {
 public:
  // How long a long piece of work keeps its place while another thread
  // waits for one (TakeTurns).
  static constexpr std::chrono::milliseconds kTurn{4};

  explicit ThreadShare(int slots);
  int slots() const { return slots_; }
  // Blocks until the calling thread has a place: in the order asked for,
  // or a preferred thread before the others. REQUIRES: it has none.
  void Acquire();
  // REQUIRES: the calling thread has a place, which it gives up.
  void Release();
  // When another thread waits and the calling thread has held its place
  // for kTurn, and for as long as the last place held from Acquire to
  // Release (a task, which cannot give its place up midway), gives the
  // place up and waits for one again, behind the others: the threads that
  // yield and those that work a task at a time get about equal time.
  // Cheap when nobody waits. REQUIRES: the calling thread has a place.
  void TakeTurns();
  // While on, the threads that are not preferred wait for a place (those
  // that hold one keep it until they give it up), and a preferred thread
  // keeps its place while only they wait (TakeTurns): the preferred
  // threads have every place they ask for. Whoever turns it on turns it
  // off once the preferred threads' work has ended (and the search runner
  // once the run stops). `until`: it ends by itself then, whatever the
  // preferred threads are doing, so that the others never wait longer.
  void Prefer(bool on, std::chrono::steady_clock::time_point until =
                           std::chrono::steady_clock::time_point::max());
  // How long the preferred threads have held places in all, those they
  // hold now up to now.
  std::chrono::nanoseconds PreferredHeld();

 private:
  friend class SharedThread;
  friend void RunOnThreads(int threads, const std::function<void(int thread)>& work);
  void Give();  // Release, without a turn to remember
  // Acquire, before the others when `first`, else in the order asked for
  // (a preferred thread out of turn while the share prefers it).
  void Take(bool first);
  // Passes the turn on to the next ticket not taken out of turn.
  // REQUIRES: mutex_ held.
  void Advance();

  const int slots_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int free_;                     // places held by nobody; guarded by mutex_
  std::uint64_t nextTicket_ = 0;  // the next thread to ask gets this; guarded by mutex_
  std::uint64_t serving_ = 0;    // the ticket whose turn it is; guarded by mutex_
  std::atomic<int> waiting_{0};  // threads in Acquire
  std::atomic<int> preferredWaiting_{0};  // those waiting before the others
  std::atomic<bool> prefer_{false};
  // When the preference ends by itself (Prefer's `until`), as ticks of
  // steady_clock since its epoch.
  std::atomic<std::chrono::steady_clock::rep> preferUntil_{
      std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
  // Whether the share prefers its preferred threads now.
  bool Preferring() const;
  // Tickets whose preferred threads took a place out of turn, to be passed
  // over; guarded by mutex_.
  std::vector<std::uint64_t> skipped_;
  // What PreferredHeld adds up, guarded by mutex_: the places given up,
  // and the preferred places held now, how many and since when (summed).
  std::chrono::nanoseconds preferredGiven_{0};
  int preferredHolding_ = 0;
  std::chrono::nanoseconds preferredSinceSum_{0};
  // How long the last place released by Release was held, in nanoseconds.
  std::atomic<std::int64_t> lastTurn_{0};
};

// Holds a place of `share` on the calling thread while it lives, and makes
// it the share of the RunOnThreads and CheckIn calls made there;
// `preferred`: the thread, and those RunOnThreads starts from it, are
// preferred (ThreadShare::Prefer).
class SharedThread {
 public:
  explicit SharedThread(ThreadShare& share, bool preferred = false);
  ~SharedThread();
  SharedThread(const SharedThread&) = delete;
  SharedThread& operator=(const SharedThread&) = delete;

 private:
  ThreadShare* outer_;  // the share the thread had before (restored)
  bool outerPreferred_;  // and whether it was preferred there
};

// What a long piece of work calls now and then: lets a thread waiting for
// a place of the calling thread's share (SharedThread) have this one's for
// a while, and returns whether `cancel` (may be null) is set.
bool CheckIn(const std::atomic<bool>* cancel);

// Calls `call` on a thread of its own after `first`, then every `period`,
// until destroyed (which waits for a call under way): a timer for a
// deadline, or a ticker while a long piece of work runs.
class PeriodicCall {
 public:
  PeriodicCall(std::chrono::milliseconds first, std::chrono::milliseconds period,
               std::function<void()> call);
  ~PeriodicCall();
  PeriodicCall(const PeriodicCall&) = delete;
  PeriodicCall& operator=(const PeriodicCall&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;  // guarded by mutex_
  std::thread thread_;  // last: it starts once the rest is made
};

// Runs work(0) .. work(threads - 1) at once, work(0) on the calling thread,
// and returns when all have ended; the first exception one of them threw is
// then rethrown. On a thread of a share (SharedThread), each of the others
// works in a place of the same share, and the calling thread gives its
// place up while it waits for them. REQUIRES: threads >= 1.
void RunOnThreads(int threads, const std::function<void(int thread)>& work);

}  // namespace quoralt
