#include "database/warpspec_reader.h"

#include <gtest/gtest.h>

#include "database/map_fixture.h"

namespace quoralt {
namespace {

TEST(WarpspecReaderTest, ReadsFilesAndRefusesBadLines) {
  const struct {
    const char* name;
    std::string file;
    int stated;
    std::string expected;
  } cases[] = {
      {"left-aligned fields, CR LF", ":\r\n1    2    3\r\n2    1\r\n3    1\r\n:\r\n", 0,
       "N3 D0 1:2,3 2:1 3:1"},
      {"LF alone, blank lines, no last line, stated size", ":\n\n10   2\n2    10\n", 12,
       "N12 D0 2:10 10:2"},
      {"a line that is not numbers", ":\n1 2\n2 one\n:\n", 0,
       "error: ws.txt line 3: not a sector followed by its warps"},
      {"seven warps", ":\n1 2 3 4 5 6 7 8\n:\n", 0,
       "error: ws.txt line 2: sector 1 has 7 warps, more than 6"},
      {"listed again with other warps", ":\n1 2\n1 3\n:\n", 0,
       "error: ws.txt line 3: sector 1 is listed again with other warps than at line 2"},
      {"nothing between the colons", ":\n:\n", 0,
       "error: ws.txt line 2: the file lists no sector with warps"},
      {"sectors without warps", ":\n4\n2\n:\n", 0,
       "error: ws.txt line 4: the file lists no sector with warps"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeOrError([&] { return ReadWarpspec(c.file, "ws.txt", c.stated); }), c.expected)
        << c.name;
  }
}

TEST(WarpspecReaderTest, ASectorWithALineIsExplored) {
  // Sector 3 is only a warp's target; 4 and 5 are not named at all.
  EXPECT_EQ(ExploredSectors(*ReadWarpspec(":\n1 2 3\n2 1\n6\n:\n", "ws.txt", 6)), "1 2 6");
}

}  // namespace
}  // namespace quoralt
