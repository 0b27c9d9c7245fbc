#include "textio/signal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace quoralt {
namespace {

std::atomic<int> pendingSignal{0};  // 0: none
std::atomic<int> writesUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

[[noreturn]] void Die(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  // Delivered at once unless blocked; a handler returns here with it still
  // blocked, and it is delivered when the handler returns.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signalNumber);
}

void OnSignal(int signalNumber) {
  pendingSignal.store(signalNumber);
  if (writesUnderWay.load() == 0) {
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);  // delivered when the handler returns
  }
}

}  // namespace

void InstallSignalGuard() {
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction previous;
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
  }
}

void EnterGuardedWrite() {
  writesUnderWay.fetch_add(1);
  if (SignalPending()) DieBySignal();
}

void LeaveGuardedWrite() {
  writesUnderWay.fetch_sub(1);
  if (SignalPending()) DieBySignal();
}

bool SignalPending() { return pendingSignal.load() != 0; }

void DieBySignal() { Die(pendingSignal.load()); }

}  // namespace quoralt
