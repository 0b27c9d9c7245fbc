// The progress line on standard error: share of sets tried, sets per
// second, estimated time left and lines written, shown while a search runs
// longer than a second. Used only when standard error is a terminal.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "analysis/engine/engine.h"

namespace quoralt {

class ProgressLine {
 public:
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

  // The line's text, for given figures.
  static std::string Format(const SearchProgress& progress, double seconds);

 private:
  int fd_;
  std::function<bool()> lineOpen_;
  bool shown_ = false;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
};

}  // namespace quoralt
