// Entry point: standard streams in, the dialogue run, failures reported.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/driver.h"
#include "textio/run_error.h"

int main(int argc, char** argv) {
  using namespace quoralt;
  // A closed pipe is reported as a write error instead of killing the process.
  signal(SIGPIPE, SIG_IGN);

  RunSettings settings;
  if (argc > 1) settings.dataFileName = argv[1];

  TextInput console(MakeFdSource(STDIN_FILENO, false, "standard input"), LineEnds::kAny,
                    "standard input");
  TextOutput out(MakeFdSink(STDOUT_FILENO, "standard output"), isatty(STDOUT_FILENO) == 1);
  try {
    return RunDialogue(settings, console, out);
  } catch (const RunError& error) {
    try {
      WriteFailure(out, error.what());
    } catch (const RunError&) {
      // Standard output itself failed; say so where it can still be read.
      std::fprintf(stderr, "quoralt: %s\n", error.what());
    }
    return 1;
  }
}
