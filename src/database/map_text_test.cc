/*
 * Checks line splitting on mixed line ends and escape sequences, and number lines on accepted and
 * refused text.
 */
#include "database/map_text.h"

#include <gtest/gtest.h>

namespace quoralt {
namespace {

TEST(MapTextTest, SplitsAtEveryLineEndAndDropsEscapes) {
  const struct {
    const char* name;
    // The last sample is written as two literals because a hex escape takes every hex digit after
    // it, and would swallow "7a".
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF, LF and CR alike; an empty line kept",
       "a\r\nb\nc\rd\r\n\r\ne",
       {"a", "b", "c", "d", "", "e"}},
      {"colour escapes and a cursor move",
       "\x1b[1;33m: \x1b[0m\n\x1b[2J  12\x1b[K  3\n",
       {": ", "  12  3"}},
      {"an escape cut off by the line end does not take the line end",
       "x\x1b[1;3\r\ny\n",
       {"x", "y"}},
      {"a two-byte escape, other control characters, tab kept",
       "\x1b"
       "7a\x07\tb\x1b",
       {"a\tb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitMapLines(c.bytes), c.lines) << c.name;
}

TEST(MapTextTest, NumberLinesHoldOnlyDecimalTokens) {
  std::vector<long long> numbers;
  EXPECT_TRUE(ReadNumberLine("  9 \t 2  10 ", numbers));
  EXPECT_EQ(numbers, (std::vector<long long>{9, 2, 10}));
  // The second number has 16 digits, over the limit of 12. The vector is reused, so this also
  // shows that it is cleared: otherwise index 1 would still hold 2.
  EXPECT_TRUE(ReadNumberLine("1 1234567890123456", numbers));
  EXPECT_EQ(numbers[1], -1);  // too long to be a sector
  for (const char* line : {"", "   ", "1 > 3", "-1 2", "1 2a", "FM > 1"})
    EXPECT_FALSE(ReadNumberLine(line, numbers)) << line;
}

}  // namespace
}  // namespace quoralt
