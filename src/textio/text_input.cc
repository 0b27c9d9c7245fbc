/*
 * Reads integers, strings, characters and whole lines from a byte stream, which is either a string
 * or a file descriptor, and keeps the line number for error messages. The readers look at a byte
 * with Peek, which refills the shared buffer when it is used up, and consume it with Advance,
 * which counts lines. Advance does not refill, so a byte must be peeked first. Numbers are
 * converted while they stream past, and a malformed or out-of-range one throws RunError with the
 * place.
 */
#include "textio/text_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/run_error.h"

namespace quoralt {
namespace {

constexpr int kCr = 13;
constexpr int kLf = 10;
// How much of a malformed token its message shows.
constexpr std::size_t kShownToken = 40;

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  // Returns 0 once all bytes are handed out, which Peek takes as the end.
  std::size_t Fill(char* buffer, std::size_t capacity) override {
    std::size_t n = std::min(capacity, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

class FdSource : public ByteSource {
 public:
  FdSource(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}
  ~FdSource() override {
    if (owned_) close(fd_);
  }
  // A read that a signal interrupts is tried again; a result of 0 passes through as the end of
  // input.
  std::size_t Fill(char* buffer, std::size_t capacity) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw RunError("cannot read " + name_ + ": " + std::strerror(errno));
    }
  }

 private:
  int fd_;
  bool owned_;
  std::string name_;
};

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts a token one character at a time, so that a token of any length
// takes constant memory: an optional sign, then decimal digits or "$" and
// hexadecimal digits. Once a character breaks the rules, or the value grows
// past what the form allows, the token is malformed whatever follows.
class TokenConverter {
 public:
  void Add(int c) {
    ++length_;
    if (bad_) return;
    if (length_ == 1 && (c == '+' || c == '-')) {
      signed_ = true;
      negative_ = c == '-';
      return;
    }
    // "$" counts only in front of the digits: "-$1F" is hexadecimal, "1$F" is malformed.
    if (c == '$' && !hex_ && length_ == (signed_ ? 2u : 1u)) {
      hex_ = true;
      return;
    }
    int d = hex_ ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) {
      bad_ = true;
      return;
    }
    ++digits_;
    magnitude_ = magnitude_ * (hex_ ? 16 : 10) + d;
    // Checking after each digit keeps the next multiplication far inside 64 bits, however long the
    // token.
    if (magnitude_ > (hex_ ? 0xFFFFFFFFLL : 2147483647LL)) bad_ = true;
  }

  // False when the token is malformed.
  bool Result(std::int32_t& value) const {
    // A lone sign or "$" has no digits and fails here.
    if (bad_ || digits_ == 0) return false;
    std::int64_t magnitude = magnitude_;
    // Hexadecimal names a 32-bit pattern: $FFFFFFFF becomes -1, and -$FFFFFFFF becomes 1.
    if (hex_) magnitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    // -INT32_MIN cannot occur: a decimal magnitude is at most 2^31 - 1, and a
    // hexadecimal pattern of 0x80000000 stays itself when negated modulo 2^32.
    std::int64_t result = negative_ ? -magnitude : magnitude;
    value =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(result)));
    return true;
  }

 private:
  std::size_t length_ = 0;
  std::size_t digits_ = 0;
  std::int64_t magnitude_ = 0;  // stays below 2^32 while the token is good
  bool signed_ = false;
  bool negative_ = false;
  bool hex_ = false;
  bool bad_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeStringSource(std::string bytes) {
  return std::make_unique<StringSource>(std::move(bytes));
}

std::unique_ptr<ByteSource> MakeFdSource(int fd, bool owned, std::string name) {
  return std::make_unique<FdSource>(fd, owned, std::move(name));
}

TextInput::TextInput(std::unique_ptr<ByteSource> source, LineEnds lineEnds, std::string name)
    : source_(std::move(source)), lineEnds_(lineEnds), name_(std::move(name)) {}

int TextInput::Peek() {
  if (pos_ == end_) {
    if (exhausted_) return kEnd;
    pos_ = 0;
    end_ = source_->Fill(buffer_, sizeof buffer_);
    if (end_ == 0) {
      // The end is remembered, so the source is not asked again after it has returned 0.
      exhausted_ = true;
      return kEnd;
    }
  }
  // Without the cast a byte above 127 could turn negative and pass for a blank.
  return static_cast<unsigned char>(buffer_[pos_]);
}

void TextInput::Advance() {
  int c = static_cast<unsigned char>(buffer_[pos_++]);
  // CR counts at once and an LF right after it does not, so CR LF is one line.
  if (c == kCr || (c == kLf && lineEnds_ == LineEnds::kAny && !lastWasCr_)) ++line_;
  lastWasCr_ = c == kCr;
}

bool TextInput::IsLineEnd(int c) const {
  return c == kCr || (c == kLf && lineEnds_ == LineEnds::kAny);
}

// Line ends and other control characters are blanks too, so a number may stand several lines
// further on.
bool TextInput::SkipBlanksToEnd() {
  while (!AtInputEnd() && Peek() <= 32) Advance();
  return AtInputEnd();
}

// Gives 0 at the end of input instead of failing.
std::int32_t TextInput::ReadInteger() {
  if (SkipBlanksToEnd()) return 0;
  TokenConverter converter;
  std::string shown;  // the token's start, for the message
  bool cut = false;
  while (!AtInputEnd() && Peek() > 32) {
    int c = Peek();
    converter.Add(c);
    if (shown.size() < kShownToken) {
      shown.push_back(static_cast<char>(c));
    } else {
      cut = true;
    }
    Advance();
  }
  std::int32_t value = 0;
  if (!converter.Result(value)) {
    // The byte that ended the token is still unread, so the line counted is the token's own.
    throw RunError(Where() + ": \"" + shown + (cut ? "..." : "") + "\" is not a number");
  }
  return value;
}

// The 0 for a missing number is checked too, so a range without 0 rejects it.
std::int32_t TextInput::ReadIntegerIn(std::int32_t lo, std::int32_t hi, std::string_view what) {
  std::int32_t value = ReadInteger();
  if (value < lo || value > hi) ThrowOutside(Where(), what, value, lo, hi);
  return value;
}

// The line end stays unread, and so does whatever exceeds `capacity`.
std::string TextInput::ReadString(std::size_t capacity) {
  std::string text;
  while (text.size() < capacity && !AtInputEnd() && !IsLineEnd(Peek())) {
    text.push_back(static_cast<char>(Peek()));
    Advance();
  }
  return text;
}

char TextInput::ReadChar() {
  if (Peek() == kEnd) return kCtrlZ;
  char c = static_cast<char>(Peek());
  Advance();
  return c;
}

void TextInput::SkipLine() {
  while (!AtInputEnd()) {
    int c = Peek();
    Advance();
    // The LF of a CR LF pair is taken in either line-end mode, and Peek finds it even when the
    // pair is split between two buffer fills.
    if (c == kCr) {
      if (Peek() == kLf) Advance();
      return;
    }
    if (IsLineEnd(c)) return;
  }
}

bool TextInput::AtEndOfInput() { return AtInputEnd(); }

bool TextInput::AtEndOfLine() { return AtInputEnd() || IsLineEnd(Peek()); }

// A place that has been set replaces the name and line number.
std::string TextInput::Where() const {
  if (!place_.empty()) return place_;
  return name_ + " line " + std::to_string(line_);
}

}  // namespace quoralt
