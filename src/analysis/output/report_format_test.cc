#include "analysis/output/report_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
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

// A format that keeps what it is given, to check the listing that every
// format without its own AppendRecordOfBits relies on.
class ListKeepingFormat : public ReportFormat {
 public:
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override {
    out += "kept";
    kept.assign(protectedSectors.begin(), protectedSectors.end());
    keptMembers.assign(members.begin(), members.end());
  }
  mutable std::vector<int> kept;
  mutable std::vector<int> keptMembers;
};

TEST(TextReportFormatTest, WritesTheSameLineFromBits) {
  struct Case {
    int sectorCount;
    int width;  // 8: a field and its blank take more than a word
    std::vector<int> cut;
  };
  const Case cases[] = {
      {1000, 4, {}},
      {1000, 4, {1, 2, 63, 64, 127, 128, 500, 999, 1000}},
      {20000, 5, {64, 19999, 20000}},
      {20000, 8, {5, 70, 20000}},
  };
  const int members[] = {2, 34, 143};
  for (const Case& c : cases) {
    std::vector<std::uint64_t> words(c.sectorCount / 64 + 1, 0);
    for (int s : c.cut) words[s / 64] |= std::uint64_t{1} << (s % 64);
    const TextReportFormat format(c.sectorCount, c.width);
    std::string expected = "before ";
    format.AppendRecord(expected, members, c.cut);
    std::string got = "before ";
    EXPECT_EQ(format.AppendRecordOfBits(got, members, words), c.cut.size());
    EXPECT_EQ(got, expected) << "width " << c.width;

    const ListKeepingFormat keeping;
    std::string out;
    EXPECT_EQ(keeping.AppendRecordOfBits(out, members, words), c.cut.size());
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(keeping.kept, c.cut);
    EXPECT_EQ(keeping.keptMembers, std::vector<int>(std::begin(members), std::end(members)));
  }
}

}  // namespace
}  // namespace quoralt
