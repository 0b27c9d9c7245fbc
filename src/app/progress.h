// The progress line on standard error: the share of the search's work
// done, sets tried per second, the time left and the lines written, shown
// while a search runs longer than a second. Used only when standard error
// is a terminal.
//
// The share is the plan's own measure of its work (SearchProgress). The
// time left follows the rate of the share over the current stage (since
// the last time another plan took the order over, or another search
// began); it is shown once that stage has run kMeasureSeconds, and never
// where the plan only counts its tasks.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "analysis/engine/engine.h"

namespace quoralt {

class ProgressLine {
 public:
  // How long a stage runs before its rate tells the time left.
  static constexpr double kMeasureSeconds = 3;

  // `lineOpen` tells whether the terminal's cursor may stand behind other
  // text (a prompt written to the same terminal); the line then starts on
  // a fresh line instead of erasing that text.
  ProgressLine(int fd, std::function<bool()> lineOpen);
  ~ProgressLine();  // removes the line

  // Shows `progress`, at most a few times a second, once the search (timed
  // from the first call) has run for a second.
  void Update(const SearchProgress& progress);
  // Removes the line, if shown, so that other output starts on a clean line.
  void Clear();

  // The line's text for `progress`, `seconds` into the search (into its
  // preparation, while it is prepared), with `secondsLeft` (negative: not
  // known, and not shown).
  static std::string Format(const SearchProgress& progress, double seconds, double secondsLeft);
  // The time left when the share `done` of the work is done, the stage
  // having begun `stageSeconds` ago at the share `doneAtStart`: the rest at
  // the stage's rate; negative while the stage has run less than
  // kMeasureSeconds or done nothing.
  static double TimeLeft(double done, double doneAtStart, double stageSeconds);

 private:
  // Update and Clear come from the thread that writes the report and from
  // the one that tells of a preparation.
  std::mutex mutex_;
  int fd_;
  std::function<bool()> lineOpen_;
  bool shown_ = false;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
  // The stage the progress is in: begun at stageStart_ at the share
  // stageDone_, with that stage number and that total of sets; the share
  // last seen, which a new search brings down.
  int stage_ = 0;
  SetTally stageSets_ = 0;
  double stageDone_ = 0;
  double lastDone_ = 0;
  std::chrono::steady_clock::time_point stageStart_;
  // Whether the last progress seen was a preparation, begun then.
  bool preparing_ = false;
  std::chrono::steady_clock::time_point preparingStart_;
};

}  // namespace quoralt
