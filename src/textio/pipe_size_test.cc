#include "textio/pipe_size.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace quoralt {
namespace {

// What is not a pipe is left alone, and stays usable.
TEST(PipeSizeTest, LeavesOtherFilesAlone) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  ASSERT_EQ(write(fd, "ab\r\n", 4), 4);
  EXPECT_EQ(WidenPipe(fd), 0u);
  ASSERT_EQ(write(fd, "cd\r\n", 4), 4);
  char back[9] = {};
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  ASSERT_EQ(read(fd, back, 8), 8);
  EXPECT_EQ(std::string(back), "ab\r\ncd\r\n");
  std::fclose(file);

#if !defined(_WIN32)
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_EQ(WidenPipe(null), 0u);
  EXPECT_EQ(write(null, "x", 1), 1);
  close(null);
#endif

  EXPECT_EQ(WidenPipe(-1), 0u);
}

#if defined(F_GETPIPE_SZ)
// A pipe grows, never shrinks, and keeps the bytes already in it.
TEST(PipeSizeTest, GrowsAPipeKeepingItsBytes) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int before = fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_EQ(write(ends[1], "ab\r\n", 4), 4);
  const std::size_t size = WidenPipe(ends[1]);
  EXPECT_GE(size, static_cast<std::size_t>(before));
  EXPECT_LE(size, kWidePipeBytes);
  EXPECT_EQ(static_cast<std::size_t>(fcntl(ends[1], F_GETPIPE_SZ)), size);
  EXPECT_EQ(WidenPipe(ends[1]), size);  // a second call changes nothing
  ASSERT_EQ(write(ends[1], "cd\r\n", 4), 4);
  char back[9] = {};
  ASSERT_EQ(read(ends[0], back, 8), 8);
  EXPECT_EQ(std::string(back), "ab\r\ncd\r\n");
  close(ends[0]);
  close(ends[1]);
}
#endif

}  // namespace
}  // namespace quoralt
