#include "app/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#else
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cstdlib>

namespace quoralt {
namespace {

// The width the terminal of standard output reports; 0 when it says none.
int TerminalColumns();

}  // namespace

int RegionsWidth(bool stdoutIsTerminal) {
  if (!stdoutIsTerminal) return 80;
  int columns = TerminalColumns();
  if (columns <= 0) {
    if (const char* text = std::getenv("COLUMNS")) columns = std::atoi(text);
  }
  if (columns <= 0) return 80;
  return columns < 40 ? 40 : columns;
}

#ifdef _WIN32

namespace {
int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}
}  // namespace

void PrepareConsole() {
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
}

void KeepConsoleOpen() {
  // The console's processes: this one alone when the window is its own; a
  // command prompt adds itself, and a run without a console has none.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;  // input is not the console
  static const char prompt[] = "\nPress Enter to close this window.";
  std::fwrite(prompt, 1, sizeof prompt - 1, stderr);
  std::fflush(stderr);
  FlushConsoleInputBuffer(input);
  char buffer[256];
  DWORD got = 0;
  while (ReadConsoleA(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (buffer[got - 1] == '\n' || buffer[got - 1] == '\r') break;
  }
}

#else

namespace {
int TerminalColumns() {
  winsize size{};
  return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
}  // namespace

// A closed pipe is reported as a write error instead of killing the process.
void PrepareConsole() { signal(SIGPIPE, SIG_IGN); }

void KeepConsoleOpen() {}

#endif

}  // namespace quoralt
