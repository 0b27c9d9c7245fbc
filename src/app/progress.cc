#include "app/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace quoralt {
namespace {

std::string Duration(double seconds) {
  long long s = static_cast<long long>(seconds + 0.5);
  char text[48];
  if (s >= 86400) {
    std::snprintf(text, sizeof text, "%lldd %02lldh", s / 86400, s % 86400 / 3600);
  } else if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(int fd, std::function<bool()> lineOpen)
    : fd_(fd), lineOpen_(std::move(lineOpen)) {}

ProgressLine::~ProgressLine() { Clear(); }

std::string ProgressLine::Format(const SearchProgress& p, double seconds, double secondsLeft) {
  const double done = std::clamp(p.workDone, 0.0, 1.0);
  const auto lines = static_cast<unsigned long long>(p.linesWritten);
  char text[160];
  if (p.preparing) {
    std::string line = " preparing the search, ";
    line += Duration(seconds);
    line += " so far";
    return line;
  }
  if (!p.weighed) {
    std::snprintf(text, sizeof text, "%5.1f%% of tasks done, %llu lines", 100.0 * done, lines);
    return text;
  }
  // The sets, past 2^64, are divided as they are: a double keeps 53 bits.
  const double rate = seconds > 0 ? static_cast<double>(p.setsTried) / seconds : 0.0;
  std::string left;
  if (secondsLeft >= 0) left = Duration(secondsLeft) + " left, ";
  // Below 1% a long search would show 0.0% for hours: two decimals there.
  const char* share = done > 0 && done < 0.01 ? "%5.2f%%" : "%5.1f%%";
  int at = std::snprintf(text, sizeof text, share, 100.0 * done);
  std::snprintf(text + at, sizeof text - at, " done, %.3g sets/s, %s%llu lines%s", rate,
                left.c_str(), lines, p.interim ? ", a faster search being prepared" : "");
  return text;
}

double ProgressLine::TimeLeft(double done, double doneAtStart, double stageSeconds) {
  const double gained = done - doneAtStart;
  if (stageSeconds < kMeasureSeconds || gained <= 0) return -1;
  return std::max(0.0, 1 - done) * stageSeconds / gained;
}

void ProgressLine::Update(const SearchProgress& progress) {
  const std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  if (!started_) {  // the search has just begun
    started_ = true;
    start_ = now;
    stageStart_ = now;
    stage_ = progress.stage;
    stageSets_ = progress.setsTotal;
    stageDone_ = lastDone_ = progress.workDone;
  }
  if (progress.preparing && !preparing_) preparingStart_ = now;
  const bool prepared = preparing_ && !progress.preparing;
  preparing_ = progress.preparing;
  if (prepared || progress.stage != stage_ || progress.setsTotal != stageSets_ ||
      progress.workDone < lastDone_) {  // the search begins, another plan took over, or another one began
    stageStart_ = now;
    stage_ = progress.stage;
    stageSets_ = progress.setsTotal;
    stageDone_ = progress.workDone;
  }
  lastDone_ = progress.workDone;
  if (now - start_ < std::chrono::seconds(1)) return;
  if (shown_ && now - lastShown_ < std::chrono::milliseconds(250)) return;
  lastShown_ = now;
  const double left = progress.weighed && !progress.interim
                          ? TimeLeft(progress.workDone, stageDone_,
                                     std::chrono::duration<double>(now - stageStart_).count())
                          : -1;
  std::string text = !shown_ && lineOpen_ && lineOpen_() ? "\n" : "\r\x1b[K";
  const auto since = progress.preparing ? preparingStart_ : start_;
  text += Format(progress, std::chrono::duration<double>(now - since).count(), left);
  shown_ = write(fd_, text.data(), text.size()) >= 0;
}

void ProgressLine::Clear() {
  const std::lock_guard lock(mutex_);
  if (!shown_) return;
  shown_ = false;
  const char erase[] = "\r\x1b[K";
  if (write(fd_, erase, sizeof erase - 1) < 0) return;
}

}  // namespace quoralt
