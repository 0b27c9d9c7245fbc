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

// Lines written one after another onto a report, against the line put
// together field by field: each line is sized once and its fields stored
// as whole words, so a field at the word's size (width 7), wider ones
// (appended instead), five-digit members and an empty list must leave the
// lines before intact and end exactly at the line's end.
TEST(TextReportFormatTest, LinesInARowMatchTheirFields) {
  struct Case {
    int sectorCount;
    int width;
    std::vector<std::vector<int>> members;  // one line each, with cuts[i]
    std::vector<std::vector<int>> cuts;
  };
  const Case cases[] = {
      {1000, 4, {{2, 3, 4, 8, 112}, {2, 3, 4, 8, 113}, {2, 3, 4, 9, 10}}, {{28, 170}, {28, 170}, {}}},
      {30000, 5, {{7, 19999, 29999}, {7, 19999, 30000}}, {{1, 10000, 29998}, {5}}},
      {30000, 7, {{1, 30000}, {2, 30000}}, {{3, 4, 30000}, {}}},
      {30000, 8, {{1, 30000}}, {{9, 29999}}},
  };
  for (const Case& c : cases) {
    const TextReportFormat format(c.sectorCount, c.width);
    std::string out = "Center? 1\r\n";
    std::string expected = out;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      format.AppendRecord(out, c.members[i], c.cuts[i]);
      expected += "Blocking set [ ";
      for (int s : c.members[i]) AppendSectorField(expected, s, c.width);
      expected += "] protects ";
      for (int s : c.cuts[i]) AppendSectorField(expected, s, c.width);
      expected += "\r\n";
    }
    EXPECT_EQ(out, expected) << "width " << c.width;
  }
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
