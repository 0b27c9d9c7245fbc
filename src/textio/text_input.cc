#include "textio/text_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/run_error.h"

namespace quoralt {
namespace {

constexpr int kCr = 13;
constexpr int kLf = 10;
constexpr std::size_t kMaxToken = 32;

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts a token by the integer rules; false when it is malformed.
bool ConvertToken(std::string_view token, std::int32_t& value) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  std::int64_t magnitude = 0;
  if (!token.empty() && token[0] == '$') {
    token.remove_prefix(1);
    if (token.empty()) return false;
    for (char c : token) {
      int d = HexDigit(c);
      if (d < 0) return false;
      magnitude = magnitude * 16 + d;
      if (magnitude > 0xFFFFFFFFLL) return false;
    }
    magnitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    if (token.empty()) return false;
    for (char c : token) {
      if (c < '0' || c > '9') return false;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > 2147483647LL) return false;
    }
  }
  // -INT32_MIN cannot occur: a decimal magnitude is at most 2^31 - 1, and a
  // hexadecimal pattern of 0x80000000 stays itself when negated modulo 2^32.
  std::int64_t result = negative ? -magnitude : magnitude;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(result)));
  return true;
}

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
      exhausted_ = true;
      return kEnd;
    }
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

void TextInput::Advance() {
  int c = static_cast<unsigned char>(buffer_[pos_++]);
  if (c == kCr || (c == kLf && lineEnds_ == LineEnds::kAny && !lastWasCr_)) ++line_;
  lastWasCr_ = c == kCr;
}

bool TextInput::IsLineEnd(int c) const {
  return c == kCr || (c == kLf && lineEnds_ == LineEnds::kAny);
}

std::int32_t TextInput::ReadInteger() {
  while (!AtInputEnd() && Peek() <= 32) Advance();
  if (AtInputEnd()) return 0;
  std::string token;
  while (!AtInputEnd() && Peek() > 32) {
    if (token.size() < kMaxToken) token.push_back(static_cast<char>(Peek()));
    Advance();
  }
  std::int32_t value = 0;
  if (!ConvertToken(token, value)) throw RunError(Where() + ": \"" + token + "\" is not a number");
  return value;
}

std::int32_t TextInput::ReadIntegerIn(std::int32_t lo, std::int32_t hi, std::string_view what) {
  std::int32_t value = ReadInteger();
  if (value < lo || value > hi) ThrowOutside(Where(), what, value, lo, hi);
  return value;
}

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
    if (c == kCr) {
      if (Peek() == kLf) Advance();
      return;
    }
    if (IsLineEnd(c)) return;
  }
}

bool TextInput::AtEndOfInput() { return AtInputEnd(); }

bool TextInput::AtEndOfLine() { return AtInputEnd() || IsLineEnd(Peek()); }

std::string TextInput::Where() const {
  if (!place_.empty()) return place_;
  return name_ + " line " + std::to_string(line_);
}

}  // namespace quoralt
