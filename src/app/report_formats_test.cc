#include "app/report_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "analysis/default_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Regions entries wrapped narrow hold the same words as unwrapped ones, in
// the same order, and no line passes the width unless it is one word after
// its indent.
TEST(RegionsReportFormatTest, WrapsToTheWidthKeepingEveryWord) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  const RegionDetailer detailer(*db, MaxSector, 1);
  auto report = [&](int width) {
    const RegionsReportFormat format(detailer, MaxSector, width);
    SearchQuery query = MakeQuery(MaxSector, 1, 25, 2);
    query.format = &format;
    return RunEngine(*MakeDefaultEngine(), *db, query);
  };
  const std::string wide = report(100000);
  const std::string wideWords = testing::PrintToString(Words(wide));
  for (int width : {40, 80}) {
    const std::string narrow = report(width);
    EXPECT_TRUE(testing::PrintToString(Words(narrow)) == wideWords) << width;
    EXPECT_GT(std::count(narrow.begin(), narrow.end(), '\n'),
              std::count(wide.begin(), wide.end(), '\n'));
    std::istringstream lines(narrow);
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      if (static_cast<int>(line.size()) > width) {
        EXPECT_EQ(Words(line).size(), 1u) << line;
      }
    }
  }
}

}  // namespace
}  // namespace quoralt
