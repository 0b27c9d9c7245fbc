#include "textio/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/run_error.h"

namespace quoralt {
namespace {

constexpr std::size_t kBlock = 1 << 16;

class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& target) : target_(target) {}
  void Write(const char* data, std::size_t size) override { target_.append(data, size); }

 private:
  std::string& target_;
};

class FdSink : public ByteSink {
 public:
  FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t n = write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw RunError("cannot write " + name_ + ": " + std::strerror(errno));
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) {
      escaped.push_back(c);
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      escaped += "\\x";
      escaped.push_back(kHex[u >> 4]);
      escaped.push_back(kHex[u & 15]);
    }
  }
  return escaped;
}

std::unique_ptr<ByteSink> MakeStringSink(std::string& target) {
  return std::make_unique<StringSink>(target);
}

std::unique_ptr<ByteSink> MakeFdSink(int fd, std::string name) {
  return std::make_unique<FdSink>(fd, std::move(name));
}

TextOutput::TextOutput(std::unique_ptr<ByteSink> sink, bool interactive)
    : sink_(std::move(sink)), interactive_(interactive) {
  buffer_.reserve(kBlock);
}

TextOutput::~TextOutput() {
  try {
    Flush();
  } catch (...) {
    // The run is over; there is nobody left to tell.
  }
}

void TextOutput::Append(const char* data, std::size_t size) {
  if (size == 0) return;
  atLineStart_ = data[size - 1] == '\n';
  if (buffer_.size() + size > kBlock) {
    Flush();
    if (size >= kBlock) {  // a large block goes straight through
      sink_->Write(data, size);
      return;
    }
  }
  buffer_.append(data, size);
}

void TextOutput::WriteText(std::string_view text) { Append(text.data(), text.size()); }

void TextOutput::WriteInteger(long long value, int width) {
  std::string digits = std::to_string(value);
  if (width > static_cast<int>(digits.size())) digits.insert(0, width - digits.size(), ' ');
  WriteText(digits);
}

void TextOutput::WriteLineEnd() {
  Append("\r\n", 2);
  if (interactive_) Flush();
}

void TextOutput::WriteLine(std::string_view text) {
  WriteText(text);
  WriteLineEnd();
}

void TextOutput::WriteLines(std::string_view lines) {
  Append(lines.data(), lines.size());
  if (interactive_) Flush();
}

void TextOutput::Flush() {
  if (buffer_.empty()) return;
  try {
    sink_->Write(buffer_.data(), buffer_.size());
  } catch (...) {
    buffer_.clear();  // a failed write is not tried again
    throw;
  }
  buffer_.clear();
}

}  // namespace quoralt
