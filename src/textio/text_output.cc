#include "textio/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/run_error.h"
#include "textio/signal_guard.h"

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
  FdSink(int fd, std::string name, bool guarded)
      : fd_(fd), name_(std::move(name)), guarded_(guarded) {}
  void Write(const char* data, std::size_t size) override {
    if (guarded_) EnterGuardedWrite();
    while (size > 0) {
      std::size_t chunk = size;
      if (guarded_ && SignalPending()) {
        // Finish the line under way, then die.
        if (lastByte_ == '\n') DieBySignal();
        if (const void* lf = std::memchr(data, '\n', size)) {
          chunk = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
        }
      }
      ssize_t n = write(fd_, data, chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        int error = errno;
        if (guarded_) LeaveGuardedWrite();
        throw RunError("cannot write " + name_ + ": " + std::strerror(error));
      }
      if (n > 0) lastByte_ = data[n - 1];
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    if (guarded_) LeaveGuardedWrite();
  }

 private:
  int fd_;
  std::string name_;
  bool guarded_;
  char lastByte_ = '\n';  // nothing written yet counts as a line start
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

std::unique_ptr<ByteSink> MakeFdSink(int fd, std::string name, bool guarded) {
  return std::make_unique<FdSink>(fd, std::move(name), guarded);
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
  buffer_.append(data, size);
}

void TextOutput::PassOnLines() {
  if (interactive_ || buffer_.size() >= kBlock) Flush();
}

void TextOutput::WriteText(std::string_view text) { Append(text.data(), text.size()); }

void TextOutput::WriteInteger(long long value, int width) {
  std::string digits = std::to_string(value);
  if (width > static_cast<int>(digits.size())) digits.insert(0, width - digits.size(), ' ');
  WriteText(digits);
}

void TextOutput::WriteLineEnd() {
  Append(kLineEnd.data(), kLineEnd.size());
  PassOnLines();
}

void TextOutput::WriteLine(std::string_view text) {
  WriteText(text);
  WriteLineEnd();
}

void TextOutput::WriteLines(std::string_view lines) {
  if (buffer_.empty() && lines.size() >= kBlock) {  // a large block goes straight through
    atLineStart_ = true;
    sink_->Write(lines.data(), lines.size());
    return;
  }
  Append(lines.data(), lines.size());
  PassOnLines();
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
