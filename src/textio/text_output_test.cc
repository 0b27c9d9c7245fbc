#include "textio/text_output.h"

#include <gtest/gtest.h>

#include "textio/run_error.h"

namespace quoralt {
namespace {

// Counts the writes that reach it.
class CountingSink : public ByteSink {
 public:
  CountingSink(std::string& bytes, int& writes) : bytes_(bytes), writes_(writes) {}
  void Write(const char* data, std::size_t size) override {
    bytes_.append(data, size);
    ++writes_;
  }

 private:
  std::string& bytes_;
  int& writes_;
};

class FailingSink : public ByteSink {
 public:
  void Write(const char*, std::size_t) override { throw RunError("cannot write out: No space"); }
};

TEST(TextOutputTest, WriteIntegerAlignsRight) {
  std::string bytes;
  {
    TextOutput out(MakeStringSink(bytes), false);
    out.WriteInteger(7, 4);
    out.WriteInteger(1000, 4);
    out.WriteInteger(12345, 4);
    out.WriteInteger(-5);
    out.WriteLineEnd();
  }
  EXPECT_EQ(bytes, "   7100012345-5\r\n");
}

TEST(TextOutputTest, InteractiveOutputPassesEachLineOnAtOnce) {
  std::string bytes;
  int writes = 0;
  TextOutput out(std::make_unique<CountingSink>(bytes, writes), true);
  out.WriteText("prompt ");
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(out.atLineStart());
  out.WriteLineEnd();
  EXPECT_EQ(bytes, "prompt \r\n");
  EXPECT_TRUE(out.atLineStart());
  out.WriteText("a");
  out.Flush();
  EXPECT_EQ(writes, 2);
}

TEST(TextOutputTest, RedirectedOutputIsPassedOnInLargeBlocks) {
  std::string bytes;
  int writes = 0;
  {
    TextOutput out(std::make_unique<CountingSink>(bytes, writes), false);
    for (int i = 0; i < 100000; ++i) {
      out.WriteText("Blocking set [   12 ] protects   13 ");
      out.WriteLineEnd();
    }
    EXPECT_LT(writes, 100);
  }
  EXPECT_EQ(bytes.size(), 100000u * 38);
}

TEST(TextOutputTest, RedirectedOutputPassesOnOnlyWholeLinesUntilAFlush) {
  // Every write that reaches the sink on its own ends a line.
  class LineSink : public ByteSink {
   public:
    explicit LineSink(std::string& bytes) : bytes_(bytes) {}
    void Write(const char* data, std::size_t size) override {
      EXPECT_EQ(data[size - 1], '\n') << "a write of " << size << " bytes";
      bytes_.append(data, size);
    }

   private:
    std::string& bytes_;
  };
  std::string bytes;
  TextOutput out(std::make_unique<LineSink>(bytes), false);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {  // lines written in pieces
    out.WriteText("Blocking set [ ");
    out.WriteInteger(i, 4);
    out.WriteText(" ] protects ");
    out.WriteLineEnd();
    expected += "Blocking set [ " + std::string(i < 1000 ? 4 - std::to_string(i).size() : 0, ' ') +
                std::to_string(i) + " ] protects \r\n";
  }
  out.WriteLines(std::string(100000, 'x') + "\r\n");  // a block larger than the buffer
  out.WriteLines("a\r\nb\r\n");
  out.WriteText("open");
  EXPECT_EQ(bytes.size(), expected.size() + 100002);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  out.WriteLineEnd();
  out.Flush();
  EXPECT_EQ(bytes.substr(expected.size() + 100002), "a\r\nb\r\nopen\r\n");
}

TEST(TextOutputTest, WriteFailureIsReportedOnce) {
  TextOutput out(std::make_unique<FailingSink>(), false);
  out.WriteText("x");
  EXPECT_THROW(out.Flush(), RunError);
  EXPECT_NO_THROW(out.Flush());  // nothing left to write
}

}  // namespace
}  // namespace quoralt
