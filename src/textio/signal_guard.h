// Death by SIGINT or SIGTERM only between whole lines of standard output.
//
// The guard's handler notes the signal; when no guarded write is under way
// it lets the signal kill the process at once, as if there were no handler.
// A guarded write that is under way when the signal comes finishes the line
// it is in and then lets the signal kill the process. The process still
// dies by the signal (a shell shows 130 or 143), and what a reader of the
// output finds is whole lines: lines still buffered in the process are lost,
// never cut.
#pragma once

namespace quoralt {

// Installs the handler for SIGINT and SIGTERM, each unless it is ignored
// (as it is for a job started in the background by a non-interactive
// shell, which must stay immune).
void InstallSignalGuard();

// Brackets one guarded write. Dekker-style, with sequentially consistent
// atomics, so that the handler and the writer never both miss each other:
// either the handler sees the write under way, or the writer sees the
// signal before it writes another byte.
void EnterGuardedWrite();  // dies first if a signal is pending
void LeaveGuardedWrite();  // dies if a signal came meanwhile
// True when a signal has come and the process waits for a line end to die.
bool SignalPending();
// Lets the pending signal kill the process. REQUIRES: SignalPending().
[[noreturn]] void DieBySignal();

}  // namespace quoralt
