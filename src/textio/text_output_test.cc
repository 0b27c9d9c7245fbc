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

TEST(TextOutputTest, WriteFailureIsReportedOnce) {
  TextOutput out(std::make_unique<FailingSink>(), false);
  out.WriteText("x");
  EXPECT_THROW(out.Flush(), RunError);
  EXPECT_NO_THROW(out.Flush());  // nothing left to write
}

}  // namespace
}  // namespace quoralt
