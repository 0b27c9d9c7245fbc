#include "analysis/report_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace quoralt {
namespace {

TEST(SectorFieldTest, RightAlignsInTheUniversesWidth) {
  struct Case {
    int width;
    std::vector<int> sectors;
    const char* expected;
  };
  const Case cases[] = {
      {4, {1, 9, 10, 99, 100, 999, 1000}, "   1    9   10   99  100  999 1000 "},
      {5, {7, 9999, 10000, 20000}, "    7  9999 10000 20000 "},
      {4, {12345}, "12345 "},  // a wider number is written in full
  };
  for (const Case& c : cases) {
    std::string line;
    for (int s : c.sectors) AppendSectorField(line, s, c.width);
    EXPECT_EQ(line, c.expected) << "width " << c.width;
  }
}

TEST(SectorFieldTest, WidthIsTheLargestNumbersDigitsAndAtLeastFour) {
  const int counts[][2] = {{20, 4}, {1000, 4}, {9999, 4}, {10000, 5}, {20000, 5}, {100000, 6}};
  for (const auto& [count, width] : counts) EXPECT_EQ(SectorFieldWidth(count), width) << count;
}

TEST(TextReportFormatTest, WritesTheConsoleLine) {
  const int members[] = {143, 516};
  const int cut[] = {14, 65, 112};
  std::string out = "before\r\n";
  TextReportFormat(1000).AppendRecord(out, members, cut);
  EXPECT_EQ(out, "before\r\nBlocking set [  143  516 ] protects   14   65  112 \r\n");

  const int wide[] = {19999};
  const int none[] = {0};
  out.clear();
  TextReportFormat(20000, 5).AppendRecord(out, wide, std::span<const int>(none, 0));
  EXPECT_EQ(out, "Blocking set [ 19999 ] protects \r\n");
}

}  // namespace
}  // namespace quoralt
