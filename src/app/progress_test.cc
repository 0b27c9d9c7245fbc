#include "app/progress.h"

#include <gtest/gtest.h>

namespace quoralt {
namespace {

TEST(ProgressLineTest, ShowsShareRateTimeLeftAndLines) {
  SearchProgress p;
  p.setsTotal = 1000;
  p.setsTried = 250;
  p.linesWritten = 12;
  EXPECT_EQ(ProgressLine::Format(p, 10.0), " 25.0% of sets tried, 25 sets/s, 0:30 left, 12 lines");
  p.setsTotal = 8209039793949ULL;
  p.setsTried = 1000000000ULL;
  EXPECT_EQ(ProgressLine::Format(p, 100.0),
            "  0.0% of sets tried, 1e+07 sets/s, 9d 12h left, 12 lines");
  p.setsTried = 0;
  EXPECT_EQ(ProgressLine::Format(p, 0.5), "  0.0% of sets tried, 0 sets/s, ? left, 12 lines");
}

}  // namespace
}  // namespace quoralt
