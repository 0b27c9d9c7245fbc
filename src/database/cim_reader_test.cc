#include "database/cim_reader.h"

#include <gtest/gtest.h>

#include "database/map_fixture.h"

namespace quoralt {
namespace {

struct CimCase {
  const char* name;
  std::string capture;
  int stated;
  std::string expected;  // DescribeMap, or "error: " and the message
};

std::string Read(const CimCase& c) {
  return DescribeOrError([&] { return ReadCimCapture(c.capture, "cap.log", c.stated); });
}

TEST(CimReaderTest, ReadsCaptures) {
  const CimCase cases[] = {
      {"prompt, CR LF, ENDINTERROG",
       ": \r\n    1    2    3\r\n    2    1\r\n    3    1    2\r\n\r\n: ENDINTERROG\r\n", 0,
       "N3 D0 1:2,3 2:1 3:1,2"},
      {"game text, colour escapes and LF alone",
       "Command [TL=00:00:00]:[1] (?=Help)? : ^\n\x1b[1;33m: \x1b[0m\n\x1b[32m   1\x1b[0m   3\n"
       "   3   1\n\nFM > 1\n  TO > 3\n1 > 3\nSector 3 has warps to sector(s) : 7 - 8\n",
       0, "N3 D0 1:3 3:1"},
      {"CR alone, warps out of order, a sector without warps",
       ":\r   2   9   5\r   5   2\r   9\r\r", 0, "N9 D0 2:9,5 5:2"},
      {"port report: signs give the class; an amount too wide for its column",
       ": \r\n   2   8\r\n   8   2\r\n\r\n: \r\n"
       "   2 - 2520 100%    850 100% - 2380 100%\r\n"
       "   8   2460 100% -  920 100% - 1390 100%\r\n"
       "  11 - 12345 99% - 10400 100% - 1390 100%\r\n\r\n: ENDINTERROG\r\n",
       0, "N11 D0 2:8p2 8:2p3 11:p8"},
      {"a report file of its own: blank first line, no prompt", "\r\n   1   2\r\n   2   1\r\n", 0,
       "N2 D0 1:2 2:1"},
      {"a sector listed again with the same warps", ": \n 1 2 3\n\n: \n 1 3 2\n", 0, "N3 D0 1:2,3"},
      {"the stated size above the largest sector", ": \n 1 2\n 2 1\n", 10, "N10 D0 1:2 2:1"},
      {"game text ends a report", ": \n 1 2\nWarps to Sector(s) : 5 - 6\n 3 4\n", 0, "N2 D0 1:2"},
  };
  for (const CimCase& c : cases) EXPECT_EQ(Read(c), c.expected) << c.name;
}

TEST(CimReaderTest, RefusesBadReports) {
  const CimCase cases[] = {
      {"seven warps", ": \n   1   2   3   4   5   6   7   8\n", 0,
       "error: cap.log line 2: sector 1 has 7 warps, more than 6"},
      {"warp 0", "text\n: \n   1   0\n", 0, "error: cap.log line 3: warp 0 is outside 1..30000"},
      {"sector above the universe", ": \n 1 2\n 30001 1\n", 0,
       "error: cap.log line 3: sector 30001 is outside 1..30000"},
      {"sector above the stated size", ": \n 1 2\n 9 1\n", 5,
       "error: cap.log line 3: sector 9 is outside 1..5"},
      {"listed again with other warps", ": \n 1 2\n 2 1\n\n: \n 1 2 3\n", 0,
       "error: cap.log line 6: sector 1 is listed again with other warps than at line 2"},
      {"port line whose columns do not parse", ": \n 1 2\n\n: \n   1 - 25x0 100%  850 100%\n", 0,
       "error: cap.log line 5: port line does not parse"},
      {"port sector outside", ": \n 1 2\n\n: \n   0 - 2520 100%    850 100% - 2380 100%\n", 0,
       "error: cap.log line 5: port sector 0 is outside 1..30000"},
      {"no warp report", "Command? : ^\n: ENDINTERROG\n1 2 3\n", 0,
       "error: cap.log line 3: the capture holds no CIM warp report"},
      {"report lines without a warp",
       ": \n   2\n   7\n\n: \n   2 - 2520 100%    850 100% - 2380 100%\n", 0,
       "error: cap.log line 6: the CIM warp report lists no warps"},
  };
  for (const CimCase& c : cases) EXPECT_EQ(Read(c), c.expected) << c.name;
}

TEST(CimReaderTest, ASectorWithAWarpLineOfItsOwnIsExplored) {
  const struct {
    const char* name;
    std::string capture;
    int stated;
    std::string explored;
  } cases[] = {
      {"a warp's target without a line of its own", ": \n 1 2 3\n 2 1\n\n", 0, "1 2"},
      {"a line without warps", ": \n 1 9\n 9\n\n", 0, "1 9"},
      {"a port line alone, and sectors up to the stated size",
       ": \n 1 2\n 2 1\n\n: \n   5 - 2520 100%    850 100% - 2380 100%\n\n", 7, "1 2"},
      {"listed twice", ": \n 3 1\n\n: \n 3 1\n 1 3\n", 0, "1 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExploredSectors(*ReadCimCapture(c.capture, "cap.log", c.stated)), c.explored)
        << c.name;
  }
}

TEST(CimReaderTest, PortClassesFollowTheBuySellPattern) {
  // B: buys, S: sells; fuel ore, organics, equipment.
  const struct {
    const char* pattern;
    int portClass;
  } classes[] = {{"BBS", 1}, {"BSB", 2}, {"SBB", 3}, {"SSB", 4},
                 {"SBS", 5}, {"BSS", 6}, {"SSS", 7}, {"BBB", 8}};
  for (const auto& c : classes) {
    EXPECT_EQ(PortClassOfPattern(c.pattern[0] == 'B', c.pattern[1] == 'B', c.pattern[2] == 'B'),
              c.portClass)
        << c.pattern;
  }
}

}  // namespace
}  // namespace quoralt
