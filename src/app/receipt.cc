#include "app/receipt.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "textio/run_error.h"

namespace quoralt {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;

// kTable[b]: the CRC register's change when byte b is shifted through it.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t crc = b << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
    }
    table[b] = crc;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

std::uint32_t Shift(std::uint32_t crc, unsigned char byte) {
  return (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xFF];
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

void Cksum::Add(const char* data, std::size_t size) {
  std::uint32_t crc = crc_;
  for (std::size_t i = 0; i < size; ++i) crc = Shift(crc, static_cast<unsigned char>(data[i]));
  crc_ = crc;
  bytes_ += size;
}

std::uint32_t Cksum::Value() const {
  std::uint32_t crc = crc_;
  for (std::uint64_t length = bytes_; length != 0; length >>= 8) {
    crc = Shift(crc, static_cast<unsigned char>(length & 0xFF));
  }
  return ~crc;
}

void TallySink::Write(const char* data, std::size_t size) {
  inner_->Write(data, size);
  sum_.Add(data, size);
  lines_ += static_cast<std::uint64_t>(std::count(data, data + size, '\n'));
}

std::string ReceiptText(const ReceiptFacts& f) {
  std::string text = "quoralt-receipt 1\n";
  auto line = [&text](const char* key, const std::string& value) {
    text += key;
    text += ' ';
    text += value;
    text += '\n';
  };
  line("version", f.version);
  line("shard", std::to_string(f.shardIndex) + "/" + std::to_string(f.shardCount));
  line("map-file", EscapeControls(f.mapFile));
  line("map-bytes", std::to_string(f.mapBytes));
  line("map-cksum", std::to_string(f.mapCksum));
  line("map-format", f.mapFormat);
  line("sectors", std::to_string(f.sectors));
  line("center", std::to_string(f.center));
  line("minimum", std::to_string(f.minimum));
  line("k", std::to_string(f.k));
  line("maximum", f.maximum ? std::to_string(*f.maximum) : "none");
  line("explored-only", YesNo(f.exploredOnly));
  line("minimal", YesNo(f.minimal));
  line("format", f.format);
  line("detail", YesNo(f.detail));
  line("lines", std::to_string(f.lines));
  line("bytes", std::to_string(f.bytes));
  line("cksum", std::to_string(f.cksum));
  return text;
}

Cksum CksumOfFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw RunError(EscapeControls(name) + ": cannot read the map again for the receipt");
  Cksum sum;
  std::array<char, 1 << 16> buffer;
  while (in) {
    in.read(buffer.data(), buffer.size());
    sum.Add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad())
    throw RunError(EscapeControls(name) + ": cannot read the map again for the receipt");
  return sum;
}

void RemoveReceipt(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) {
    throw RunError("--receipt=" + EscapeControls(path) +
                   ": cannot remove the earlier receipt: " + error.message());
  }
}

void WriteReceipt(const std::string& path, const std::string& text) {
  const std::string shown = "--receipt=" + EscapeControls(path);
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw RunError(shown + ": cannot write " + EscapeControls(temporary));
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw RunError(shown + ": cannot rename " + EscapeControls(temporary) +
                   " to it: " + error.message());
  }
}

void SyncStandardOutput() {
#ifndef _WIN32
  // A pipe, a terminal or /dev/null cannot be synced (EINVAL, ENOTSUP):
  // nothing of theirs is on disk.
  if (fsync(STDOUT_FILENO) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    throw RunError(std::string("standard output: ") + std::strerror(errno));
  }
#endif
}

}  // namespace quoralt
