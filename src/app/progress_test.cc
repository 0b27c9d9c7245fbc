#include "app/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace quoralt {
namespace {

SearchProgress Progress(double workDone, SetTally setsTried, std::uint64_t lines) {
  SearchProgress p;
  p.setsTotal = SetCount(29999, 5);
  p.setsTried = setsTried;
  p.workDone = workDone;
  p.linesWritten = lines;
  return p;
}

// The time left is the rest of the work at the stage's rate, once the
// stage has run long enough and done some.
TEST(ProgressLineTest, TimeLeftFollowsTheStagesRate) {
  struct Case {
    double done, doneAtStart, stageSeconds, left;
  };
  const Case cases[] = {
      {0.25, 0, 10, 30},      // a quarter in 10 s: 30 s more
      {0.5, 0.25, 10, 20},    // since a hand-over at a quarter: a quarter per 10 s
      {0.001, 0, 60, 59940},  // slow: 16:39:00
      {1, 0.5, 4, 0},         // done
      {0.5, 0.5, 30, -1},     // nothing done in the stage
      {0.4, 0.5, 30, -1},     // gone back (another search): no rate
      {0.9, 0, 2.9, -1},      // too soon to tell
      {0.25, 0, 3, 9},        // just long enough
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ProgressLine::TimeLeft(c.done, c.doneAtStart, c.stageSeconds), c.left)
        << c.done << " " << c.doneAtStart << " " << c.stageSeconds;
  }
}

TEST(ProgressLineTest, ShowsShareRateTimeLeftAndLines) {
  struct Case {
    SearchProgress progress;
    double seconds, left;
    const char* line;
  };
  SearchProgress counted = Progress(0.125, 0, 7);
  counted.weighed = false;
  // Sets past 2^64 (C(29999, 5) is 2.0e20): their rate is not cut to 64 bits.
  const SetTally past64 = SetTally{1} << 70;
  SearchProgress interim = Progress(0.00002, 100, 0);
  interim.interim = true;
  SearchProgress preparing = Progress(0, 0, 0);
  preparing.preparing = true;
  const Case cases[] = {
      {interim, 10, -1, " 0.00% done, 10 sets/s, 0 lines, a faster search being prepared"},
      {preparing, 75, -1, " preparing the search, 1:15 so far"},
      {Progress(0.25, 250, 12), 10, 30, " 25.0% done, 25 sets/s, 0:30 left, 12 lines"},
      {Progress(0.0004, past64, 3), 100, 250000,
       " 0.04% done, 1.18e+19 sets/s, 2d 21h left, 3 lines"},
      {Progress(0.5, 10, 0), 7200, 3725, " 50.0% done, 0.00139 sets/s, 1:02:05 left, 0 lines"},
      {Progress(0, 0, 12), 0.5, -1, "  0.0% done, 0 sets/s, 12 lines"},
      {Progress(1.5, 1, 1), 1, -1, "100.0% done, 1 sets/s, 1 lines"},  // never past all of it
      {counted, 10, 20, " 12.5% of tasks done, 7 lines"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine::Format(c.progress, c.seconds, c.left), c.line);
  }
}

}  // namespace
}  // namespace quoralt
