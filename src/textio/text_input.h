// Forward-only text input with the line-end and integer-token rules that the
// database file and the console dialogue are defined by.
//
// A line end is a carriage return, optionally followed by a line feed that
// then belongs to it. On the console (LineEnds::kAny) a line feed alone also
// ends a line, because a Unix terminal sends nothing else. The end of the
// input is the physical end of the stream or a Ctrl-Z (26) at the current
// position; the token, string, skip and test operations stop in front of a
// Ctrl-Z and never consume it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quoralt {

// Where the bytes come from. Fill() returns the number of bytes stored into
// buffer (at most capacity), 0 at the physical end; it throws RunError on a
// read error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Fill(char* buffer, std::size_t capacity) = 0;
};

// How many bytes a reader asks a source, file or pipe for at a time.
inline constexpr std::size_t kReadBlock = 65536;

// Bytes held in memory, for tests.
std::unique_ptr<ByteSource> MakeStringSource(std::string bytes);
// Bytes read from an open file descriptor; closes it when owned. `name` is
// used in read-error messages.
std::unique_ptr<ByteSource> MakeFdSource(int fd, bool owned, std::string name);

enum class LineEnds {
  kCarriageReturn,  // database files: only CR ends a line; LF alone is data
  kAny,             // console: CR, CR LF or LF alone ends a line
};

inline constexpr char kCtrlZ = 26;
inline constexpr std::size_t kMaxTextLine = 255;

class TextInput {
 public:
  TextInput(std::unique_ptr<ByteSource> source, LineEnds lineEnds, std::string name);

  // Skips characters of code 32 or less, then converts one token: an optional
  // sign, then decimal digits up to 2147483647 or "$" and hexadecimal digits
  // that fit in 32 bits (taken as two's complement). The whole token takes
  // part, converted as it is scanned, so its length costs no memory (a
  // million leading zeros are fine). Returns 0 at the end of the input.
  // Throws RunError naming Where() for any other token.
  std::int32_t ReadInteger();
  // Skips characters of code 32 or less; true when only they stood before
  // the end of the input (so no token follows).
  bool SkipBlanksToEnd();
  // Like ReadInteger, then checks lo <= value <= hi; a value outside is a
  // RunError "<Where()>: <what> <value> is outside <lo>..<hi>".
  std::int32_t ReadIntegerIn(std::int32_t lo, std::int32_t hi, std::string_view what);
  // Up to `capacity` characters before the next line end or end of input;
  // the line end stays unread.
  std::string ReadString(std::size_t capacity = kMaxTextLine);
  // One character, whatever it is; 26 (consuming nothing) at the physical end.
  char ReadChar();
  // Discards the rest of the line and its line end.
  void SkipLine();
  bool AtEndOfInput();
  bool AtEndOfLine();

  // The place for messages: "<name> line <n>" for files, or the label set by
  // SetPlace for the console.
  std::string Where() const;
  void SetPlace(std::string place) { place_ = std::move(place); }
  const std::string& name() const { return name_; }
  int line() const { return line_; }

 private:
  static constexpr int kEnd = -1;
  int Peek();  // next byte (0..255) or kEnd at the physical end
  void Advance();
  bool IsLineEnd(int c) const;
  bool AtInputEnd() {
    int c = Peek();
    return c == kEnd || c == kCtrlZ;
  }

  std::unique_ptr<ByteSource> source_;
  LineEnds lineEnds_;
  std::string name_;
  std::string place_;
  int line_ = 1;            // line of the current position, counted from 1
  bool lastWasCr_ = false;  // so that the LF of a CR LF is not counted again
  bool exhausted_ = false;  // the source has reported its physical end
  char buffer_[kReadBlock];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace quoralt
