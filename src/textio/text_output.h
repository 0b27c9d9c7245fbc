// Buffered text output. Every line ends with CR LF; sector lists use
// 4-column right-aligned numbers.
//
// When the output is interactive (a terminal) everything written reaches the
// sink at every line end and every Flush, so report lines show up one by
// one; otherwise bytes are passed on in large blocks of whole lines: only a
// Flush (a prompt, the end of the run) passes on a line still open. Bytes
// still buffered are passed on by Flush and by the destructor.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quoralt {

// How every line ends, at the console and in every file Quoralt writes.
inline constexpr std::string_view kLineEnd = "\r\n";

// Where the bytes go. Write() passes all `size` bytes on or throws RunError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
};

// `text` with every control character (codes 0..31 and 127) written as an
// escape: \n, \r, \t, or \x and two hexadecimal digits. For messages that
// show a name or a token, so that they stay on one line.
std::string EscapeControls(std::string_view text);

// Collects the bytes in `target`, for tests.
std::unique_ptr<ByteSink> MakeStringSink(std::string& target);
// Writes to a file descriptor; `name` is used in write-error messages. A
// `guarded` sink writes under the signal guard (textio/signal_guard.h): a
// signal that comes while it writes takes effect at the next line end.
std::unique_ptr<ByteSink> MakeFdSink(int fd, std::string name, bool guarded = false);

class TextOutput {
 public:
  TextOutput(std::unique_ptr<ByteSink> sink, bool interactive);
  ~TextOutput();  // passes buffered bytes on; a failure then is ignored
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void WriteText(std::string_view text);
  // Decimal, with a leading "-" when negative, right-aligned in `width`
  // columns (0: as wide as needed); a wider value is written in full.
  void WriteInteger(long long value, int width = 0);
  void WriteLineEnd();
  // `text` and a line end.
  void WriteLine(std::string_view text);
  // Bytes written so far reach the sink.
  void Flush();
  // Writes a block of whole lines (each ended by CR LF) at once; an
  // interactive output passes them on straight away.
  // REQUIRES: `lines` is empty or ends with a line end.
  void WriteLines(std::string_view lines);

  bool interactive() const { return interactive_; }
  // True when nothing has been written since the last line end.
  bool atLineStart() const { return atLineStart_; }

 private:
  void Append(const char* data, std::size_t size);
  // Called after a line end: passes the buffer on when it is due.
  void PassOnLines();

  std::unique_ptr<ByteSink> sink_;
  bool interactive_;
  bool atLineStart_ = true;
  std::string buffer_;
};

}  // namespace quoralt
