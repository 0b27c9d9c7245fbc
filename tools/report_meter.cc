// Reads a report from standard input, as a player's pipe would, and tells
// how soon its first line came and how fast the rest followed:
//
//   report_meter [--marker=TEXT] NO_LINE_SECONDS WINDOW_SECONDS
//
// The first line is the first occurrence of TEXT (default "Blocking set
// [", the console's report line; empty: the first byte). The meter reads until the first line,
// for at most NO_LINE_SECONDS, then for WINDOW_SECONDS more, and prints
// one of
//
//   0.51 s · 1012 MB/s              the first line, the rate after it
//   0.51 s · whole run 2.08 s       the report ended within the window
//   ended with no line, 0.01 s      the report ended without a line
//   no line in 30 s                 no line came within NO_LINE_SECONDS
//
// and exits, closing the pipe, which ends the run it reads. The times
// are from the meter's own start, which is the run's start when both are
// started as one pipeline (bench/whole_runs).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Usage() {
  std::fputs("usage: report_meter [--marker=TEXT] NO_LINE_SECONDS WINDOW_SECONDS\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string marker = "Blocking set [";
  std::vector<double> seconds;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--marker=")) {
      marker = arg.substr(9);
    } else {
      char* end = nullptr;
      seconds.push_back(std::strtod(argv[i], &end));
      if (end == argv[i] || *end != '\0' || seconds.back() <= 0) return Usage();
    }
  }
  if (seconds.size() != 2) return Usage();
  const auto noLine = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(seconds[0]));
  const auto window = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(seconds[1]));

  const Clock::time_point start = Clock::now();
  bool seen = false;
  Clock::time_point firstLine;
  long long bytesAfter = 0;
  std::size_t matched = 0;  // how much of the marker the bytes so far end with
  bool ended = false;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const Clock::time_point limit = seen ? firstLine + window : start + noLine;
    const Clock::time_point now = Clock::now();
    if (now >= limit) break;
    pollfd input{0, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now);
    if (poll(&input, 1, static_cast<int>(wait.count()) + 1) <= 0) continue;
    const ssize_t got = read(0, buffer.data(), buffer.size());
    if (got <= 0) {
      ended = true;
      break;
    }
    if (seen) {
      bytesAfter += got;
      continue;
    }
    if (marker.empty()) {
      seen = true;
      firstLine = Clock::now();
      bytesAfter = got;
      continue;
    }
    for (ssize_t i = 0; i < got; ++i) {
      // The marker has no repeated beginning ("Blocking set [", "{"), so
      // a mismatch restarts the match at this byte.
      if (buffer[i] == marker[matched]) {
        if (++matched == marker.size()) {
          seen = true;
          firstLine = Clock::now();
          bytesAfter = got - i - 1;
          break;
        }
      } else {
        matched = buffer[i] == marker[0] ? 1 : 0;
      }
    }
  }
  const Clock::time_point end = Clock::now();
  if (!seen) {
    if (ended) {
      std::printf("ended with no line, %.2f s\n", Seconds(end - start));
    } else {
      std::printf("no line in %.0f s\n", seconds[0]);
    }
  } else if (ended) {
    std::printf("%.2f s · whole run %.2f s\n", Seconds(firstLine - start), Seconds(end - start));
  } else {
    std::printf("%.2f s · %.0f MB/s\n", Seconds(firstLine - start),
                static_cast<double>(bytesAfter) / Seconds(end - firstLine) / 1e6);
  }
  return 0;
}
