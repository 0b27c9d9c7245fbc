// The signal guard of the Windows build (see signal_guard.h): Ctrl-C,
// Ctrl-Break and the closing of the console window come to a console
// control handler, which Windows runs in a thread of its own. With no
// guarded write under way the handler ends the process at once, with the
// status a console program that Ctrl-C stops ends with; a guarded write
// under way finishes the line it is in and then ends the process alike.
// Windows has no SIGTERM: a process ended from outside is ended at once.
#include <windows.h>

#include <atomic>

#include "textio/signal_guard.h"

namespace quoralt {
namespace {

std::atomic<bool> eventPending{false};
std::atomic<int> writesUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

// What Windows reports for a console program that Ctrl-C ended.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

[[noreturn]] void Die() {
  // Nothing more runs: no exit handlers, no flushing, as a signal ends a process.
  TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  for (;;) Sleep(INFINITE);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  eventPending.store(true);
  if (writesUnderWay.load() == 0) Die();
  // The writer ends the process at its line's end; this thread waits for it,
  // since returning would let Windows end the process on its own.
  for (;;) Sleep(INFINITE);
}

}  // namespace

void InstallSignalGuard() {
  // A program started with Ctrl-C ignored (as by a new process group) keeps
  // that: Windows then calls no handler for it.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EnterGuardedWrite() {
  writesUnderWay.fetch_add(1);
  if (SignalPending()) DieBySignal();
}

void LeaveGuardedWrite() {
  writesUnderWay.fetch_sub(1);
  if (SignalPending()) DieBySignal();
}

bool SignalPending() { return eventPending.load(); }

void DieBySignal() { Die(); }

}  // namespace quoralt
