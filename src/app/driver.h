// The program driver: the one dialogue of a run, from the banner to the end
// of the search.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analysis/default_engine.h"
#include "analysis/engine/engine.h"
#include "app/options.h"
#include "database/map_format.h"
#include "report/html_report.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quoralt {

// The project version of the top CMakeLists.txt.
inline constexpr const char* kVersionText = QUORALT_VERSION;

// What a run whose report is whole asked and read: filled in by
// RunDialogue, for the run's receipt.
struct FinishedSearch {
  bool finished = false;  // the search ran and its report is written and flushed
  std::string mapFile;    // the file opened, as named
  MapFormat mapFormat = MapFormat::kAuto;
  int sectors = 0;
  int center = 0;
  int minimum = 0;
  int k = 0;
};

// A run: what its command line asked (the one options struct, read as
// parsed), and what the program sets up around it.
struct RunSettings {
  Options options;
  // When not null, runs the plain search in place of options.engine (for tests).
  const BlockingSetEngine* searchEngine = nullptr;
  ProgressCallback progress;  // handed to the search; may be empty
  int regionsWidth = 80;      // the columns of a --format=regions entry
  // Where the reported sets go; null: `out`, after the dialogue.
  TextOutput* records = nullptr;
  // Sees every reported set and writes its page after the search; may be null.
  HtmlReport* html = nullptr;
  // Filled in once the report is whole; may be null.
  FinishedSearch* finished = nullptr;
};

// How a run ends, as its exit status.
enum ExitStatus : int {
  kExitSuccess = 0,  // the run ended by its own decision
  // A failure: a bad map, answer or file, a read or write error, no memory.
  kExitFailure = 1,
  kExitUsage = 2,  // a wrong command line
  // A broken invariant: a check inside the search found Quoralt itself at
  // fault (never a bad map or answer).
  kExitInternalError = 3,
};

// Runs the dialogue on `console` and `out` and returns the exit status (0
// whenever the run ends by its own decision). Throws RunError on a failure
// that ends the run; what was written before it is complete.
int RunDialogue(const RunSettings& settings, TextInput& console, TextOutput& out);

// Runs the dialogue and reports how it ended, after calling `beforeEnd`
// (which clears a progress line): a failure as one line on `out` (on
// standard error when `out` itself fails), running out of memory or a
// broken invariant as one line on standard error. Returns the exit status.
int RunReported(const RunSettings& settings, TextInput& console, TextOutput& out,
                const std::function<void()>& beforeEnd);

// Writes "quoralt: <message>" as one line, ending an open line first; control
// characters in the message are shown escaped, so that it stays one line.
void WriteFailure(TextOutput& out, const std::string& message);

}  // namespace quoralt
