// A larger buffer for a pipe that a long report passes through. A pipe's
// own buffer (64 KiB by default on Linux) makes the writer and the reader
// take turns every 16 pages; a buffer as large as a report chunk lets each
// side move a whole chunk per turn.
#pragma once

#include <cstddef>

namespace quoralt {

// The largest buffer WidenPipe asks for: one report chunk, and the most an
// unprivileged process may ask for by default (/proc/sys/fs/pipe-max-size).
inline constexpr std::size_t kWidePipeBytes = std::size_t{1} << 20;

// When `fd` is a pipe whose buffer holds less than kWidePipeBytes, asks the
// system to grow it, trying smaller sizes when the system refuses (a
// user's pipe allowance may be spent). Best effort: never shrinks a
// buffer, and leaves every other kind of file, a refusal or a system
// without the request as it is. Returns the pipe's buffer size afterwards,
// or 0 when `fd` is not a pipe whose size can be read.
std::size_t WidenPipe(int fd);

}  // namespace quoralt
