#include "textio/text_input.h"

#include <gtest/gtest.h>

#include "textio/run_error.h"

namespace quoralt {
namespace {

TextInput FileInput(std::string bytes) {
  return TextInput(MakeStringSource(std::move(bytes)), LineEnds::kCarriageReturn, "map.dat");
}

TextInput ConsoleInput(std::string bytes) {
  return TextInput(MakeStringSource(std::move(bytes)), LineEnds::kAny, "standard input");
}

struct TokenCase {
  const char* text;
  std::int32_t value;
};

TEST(ReadIntegerTest, ConvertsValidTokens) {
  const TokenCase cases[] = {
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", static_cast<std::int32_t>(0x80000000u)},
      {"007", 7},
      {"", 0},
      {"  \t\r\n  ", 0},
      {"\x1a"
       "12",
       0},
  };
  for (const TokenCase& c : cases) {
    TextInput in = FileInput(c.text);
    EXPECT_EQ(in.ReadInteger(), c.value) << "token: " << c.text;
  }
}

TEST(ReadIntegerTest, RefusesMalformedTokens) {
  const char* cases[] = {"12,",        "-",          "+",   "+-7", "$",   "$G",
                         "2147483648", "$100000000", "1e3", "abc", "--7", "7-"};
  for (const char* text : cases) {
    TextInput in = FileInput(std::string("\r\n") + text);
    try {
      in.ReadInteger();
      ADD_FAILURE() << "accepted " << text;
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("map.dat line 2: \"") + text + "\" is not a number");
    }
  }
}

TEST(ReadIntegerTest, TheWholeTokenConvertsHoweverLong) {
  const std::string zeros(1000000, '0');
  struct LongCase {
    std::string text;
    std::int32_t value;  // when message is empty
    std::string message;
  };
  const LongCase cases[] = {
      {std::string(32, '0') + "25", 25, ""},
      {zeros + "7", 7, ""},
      {"-$" + zeros + "1F", -31, ""},
      {zeros + "2147483648", 0, "\"" + std::string(40, '0') + "...\" is not a number"},
      {std::string(32, '0') + "junk", 0, "\"" + std::string(32, '0') + "junk\" is not a number"},
      {"7" + zeros + "x", 0, "\"7" + std::string(39, '0') + "...\" is not a number"},
  };
  for (const LongCase& c : cases) {
    TextInput in = FileInput(c.text + " 9");
    try {
      EXPECT_EQ(in.ReadInteger(), c.value) << c.text.substr(0, 50);
      EXPECT_TRUE(c.message.empty()) << "accepted " << c.text.substr(0, 50);
      EXPECT_EQ(in.ReadInteger(), 9);
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()), "map.dat line 1: " + c.message);
    }
  }
}

TEST(ReadIntegerTest, ReadsAcrossLinesAndLeavesTheTerminatorUnread) {
  TextInput in = FileInput("  12 34\r\n56");
  EXPECT_EQ(in.ReadInteger(), 12);
  EXPECT_FALSE(in.AtEndOfLine());  // stands at the blank
  in.SkipLine();                   // the blank, 34 and the line end
  EXPECT_EQ(in.ReadInteger(), 56);
  EXPECT_TRUE(in.AtEndOfLine());
  EXPECT_TRUE(in.AtEndOfInput());
}

TEST(ReadIntegerTest, RangeCheckNamesFieldAndPlace) {
  TextInput in = FileInput("1\r\n2 3\r\n7");
  in.SkipLine();
  in.SkipLine();
  try {
    in.ReadIntegerIn(0, 6, "warp count");
    FAIL();
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "map.dat line 3: warp count 7 is outside 0..6");
  }
}

TEST(TextInputTest, CtrlZEndsTheInputButIsReturnedByReadChar) {
  TextInput in = FileInput(
      "ab\x1a"
      "cd\r\n");
  EXPECT_EQ(in.ReadString(), "ab");
  EXPECT_TRUE(in.AtEndOfInput());
  EXPECT_TRUE(in.AtEndOfLine());
  in.SkipLine();
  EXPECT_EQ(in.ReadString(), "");
  EXPECT_EQ(in.ReadChar(), kCtrlZ);
  EXPECT_EQ(in.ReadString(), "cd");
  EXPECT_EQ(in.ReadChar(), '\r');
  EXPECT_EQ(in.ReadChar(), '\n');
  EXPECT_EQ(in.ReadChar(), kCtrlZ);  // the physical end
  EXPECT_TRUE(in.AtEndOfInput());
}

TEST(TextInputTest, ReadStringStopsAtCapacityOrCarriageReturn) {
  TextInput in = FileInput("abcdef\rgh\r\nij");
  EXPECT_EQ(in.ReadString(4), "abcd");
  EXPECT_EQ(in.ReadString(), "ef");
  in.SkipLine();
  EXPECT_EQ(in.ReadString(), "gh");
  in.SkipLine();
  EXPECT_EQ(in.ReadString(), "ij");
  EXPECT_EQ(in.line(), 3);
}

TEST(TextInputTest, FileLineFeedAloneIsData) {
  TextInput in = FileInput("one\ntwo\nthree\r\nfour");
  EXPECT_EQ(in.ReadString(), "one\ntwo\nthree");
  in.SkipLine();
  EXPECT_EQ(in.ReadString(), "four");
  EXPECT_EQ(in.line(), 2);

  TextInput skip = FileInput("one\ntwo");
  skip.SkipLine();  // no carriage return: to the end
  EXPECT_TRUE(skip.AtEndOfInput());
}

TEST(TextInputTest, ConsoleEndsLinesAtLineFeedToo) {
  TextInput in = ConsoleInput("map\n12 34\nx\r\ny\rz");
  EXPECT_EQ(in.ReadString(), "map");
  EXPECT_TRUE(in.AtEndOfLine());
  in.SkipLine();
  EXPECT_EQ(in.ReadInteger(), 12);
  in.SkipLine();
  EXPECT_EQ(in.ReadString(), "x");
  in.SkipLine();  // CR LF is one line end
  EXPECT_EQ(in.ReadString(), "y");
  in.SkipLine();
  EXPECT_EQ(in.ReadString(), "z");
  EXPECT_EQ(in.line(), 5);
}

TEST(TextInputTest, WhereUsesThePlaceWhenSet) {
  TextInput in = ConsoleInput("x");
  in.SetPlace("center question");
  EXPECT_EQ(in.Where(), "center question");
}

}  // namespace
}  // namespace quoralt
