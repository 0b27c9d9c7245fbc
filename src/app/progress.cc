#include "app/progress.h"

#include <unistd.h>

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

std::string ProgressLine::Format(const SearchProgress& p, double seconds) {
  double share = p.setsTotal == 0 ? 1.0 : static_cast<double>(p.setsTried) / p.setsTotal;
  double rate = seconds > 0 ? p.setsTried / seconds : 0.0;
  std::string left = "?";
  if (rate > 0) left = Duration((p.setsTotal - p.setsTried) / rate);
  char text[160];
  std::snprintf(text, sizeof text, "%5.1f%% of sets tried, %.3g sets/s, %s left, %llu lines",
                100.0 * share, rate, left.c_str(), static_cast<unsigned long long>(p.linesWritten));
  return text;
}

void ProgressLine::Update(const SearchProgress& progress) {
  auto now = std::chrono::steady_clock::now();
  if (!started_) {  // the search has just begun
    started_ = true;
    start_ = now;
  }
  if (now - start_ < std::chrono::seconds(1)) return;
  if (shown_ && now - lastShown_ < std::chrono::milliseconds(250)) return;
  lastShown_ = now;
  std::string text = !shown_ && lineOpen_ && lineOpen_() ? "\n" : "\r\x1b[K";
  text += Format(progress, std::chrono::duration<double>(now - start_).count());
  shown_ = write(fd_, text.data(), text.size()) >= 0;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  shown_ = false;
  const char erase[] = "\r\x1b[K";
  if (write(fd_, erase, sizeof erase - 1) < 0) return;
}

}  // namespace quoralt
