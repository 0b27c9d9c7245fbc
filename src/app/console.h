// What the standard streams and the console need before and after a run,
// which differs between Linux and Windows.
#pragma once

namespace quoralt {

// Linux: a closed pipe is reported as a write error instead of killing the
// process. Windows: the standard streams pass bytes as they are (no CR LF
// translation, so standard output holds the same bytes as on Linux), and a
// console shows the progress line's terminal sequences.
void PrepareConsole();

// Windows: when the program has a console window of its own (it was
// started by a double click, not from a command prompt), asks for Enter
// before the window closes, so that the last lines can be read. Elsewhere
// it does nothing.
void KeepConsoleOpen();

// The columns of a regions entry: 80, so that a report written to a file
// or a pipe is the same everywhere; on a terminal its width, from the
// terminal itself, or else from COLUMNS. Never fewer than 40.
int RegionsWidth(bool stdoutIsTerminal);

}  // namespace quoralt
