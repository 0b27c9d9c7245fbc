/*
 * Checks detection by content with small samples of each format, including damaged database
 * headers, and then the strict header test by itself. The two differ on purpose: a header ended by
 * LF alone is detected as a database but fails the strict test.
 */
#include "database/map_format.h"

#include <gtest/gtest.h>

namespace quoralt {
namespace {

TEST(MapFormatTest, DetectsTheFormatByContent) {
  const struct {
    const char* name;
    // A std::string can hold the zero bytes of the binary sample. Its length of 8 is passed
    // explicitly, because the constructor would otherwise stop after the four letters.
    std::string bytes;
    MapFormat expected;
  } cases[] = {
      {"binary export", std::string("TWEX\0\0\0\0", 8), MapFormat::kTwx},
      {"XML declaration after a byte order mark", "\xEF\xBB\xBF <?xml version=\"1.0\"?><TWX/>",
       MapFormat::kTwxXml},
      {"XML without declaration", "<TWX version=\"2\"></TWX>", MapFormat::kTwxXml},
      {"warpspec", ":\r\n1 2\r\n2 1\r\n:\r\n", MapFormat::kWarpspec},
      {"capture that begins with a prompt and has a port report",
       ":\n 1 2\n\n: \n   1 - 2520 100%    850 100% - 2380 100%\n:\n", MapFormat::kCim},
      {"capture in a log", "Command? : ^\n: \n\x1b[32m   1\x1b[0m   2\n\n: ENDINTERROG\n",
       MapFormat::kCim},
      {"report file of its own", "\n 1 2\n 2 1\n", MapFormat::kCim},
      {"text with no report", "hello\n: ENDINTERROG\n 1 2\n", MapFormat::kAuto},
      {"database header", "::Tradewars Data file::\r\nSpace Dock: 1\r\n", MapFormat::kDatabase},
      {"database header with LF alone, before a line a capture would take",
       "::Tradewars Data file::\n2\n", MapFormat::kDatabase},
      {"database header running on into the next line",
       "::Tradewars Data file::Space Dock: 0\r\n2\r\n", MapFormat::kDatabase},
      {"the header's text after other bytes", " ::Tradewars Data file::\r\n1 2\r\n",
       MapFormat::kAuto},
  };
  // EXPECT_EQ lets the remaining cases run after a failure, and the name tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(DetectMapFormat(c.bytes), c.expected) << c.name;
}

TEST(MapFormatTest, HeaderIsTheFirstLineUpToCarriageReturn) {
  EXPECT_TRUE(HasDatabaseHeader("::Tradewars Data file::\r\nSpace Dock: 1\r\n"));
  EXPECT_TRUE(HasDatabaseHeader("::Tradewars Data file::\r"));
  // LF does not end the line here, so the text read goes on past the header and no longer equals
  // it. The blank before CR in the next case spoils the match in the same way.
  EXPECT_FALSE(HasDatabaseHeader("::Tradewars Data file::\nSpace Dock: 1\n"));
  EXPECT_FALSE(HasDatabaseHeader("::Tradewars Data file:: \r\n"));
}

}  // namespace
}  // namespace quoralt
