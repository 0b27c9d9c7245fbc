#include "textio/pipe_size.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quoralt {

std::size_t WidenPipe(int fd) {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
  struct stat file;
  if (fstat(fd, &file) != 0 || !S_ISFIFO(file.st_mode)) return 0;
  const int current = fcntl(fd, F_GETPIPE_SZ);
  if (current <= 0) return 0;
  const std::size_t size = static_cast<std::size_t>(current);
  // The smallest size worth asking for: a quarter of a chunk.
  for (std::size_t ask = kWidePipeBytes; ask > size && ask >= kWidePipeBytes / 4; ask /= 2) {
    const int granted = fcntl(fd, F_SETPIPE_SZ, static_cast<int>(ask));
    if (granted > 0) return static_cast<std::size_t>(granted);
  }
  return size;
#else
  (void)fd;
  return 0;
#endif
}

}  // namespace quoralt
