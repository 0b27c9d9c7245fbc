// The receipt of a run (--receipt=FILE): a small file, written as the run's
// very last act, that names the search and the shard whose report standard
// output carried and gives that output's byte count, line count and
// checksum, so that the parts of a search run by a scheduler can be checked
// before they are joined (scripts/join-shards). A run that did not finish
// its report (killed, out of memory, failed) leaves no receipt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "textio/text_output.h"

namespace quoralt {

// The checksum that POSIX `cksum` prints first: CRC-32 with the polynomial
// 0x04C11DB7, most significant bit first, over the bytes and then their
// length (least significant byte first, no trailing zero bytes), the result
// complemented. Chosen because every system has `cksum` to check it.
class Cksum {
 public:
  void Add(const char* data, std::size_t size);
  // The checksum of every byte added so far.
  std::uint32_t Value() const;
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint32_t crc_ = 0;  // the CRC of the bytes, before the length is added
  std::uint64_t bytes_ = 0;
};

// Passes bytes on to `inner` and tallies those it took: their checksum and
// their lines (line feeds).
class TallySink : public ByteSink {
 public:
  explicit TallySink(std::unique_ptr<ByteSink> inner) : inner_(std::move(inner)) {}
  void Write(const char* data, std::size_t size) override;
  const Cksum& sum() const { return sum_; }
  std::uint64_t lines() const { return lines_; }

 private:
  std::unique_ptr<ByteSink> inner_;
  Cksum sum_;
  std::uint64_t lines_ = 0;
};

// What a receipt says: the search (every answer and option that changes
// the report's bytes), the shard, and the output's tally.
struct ReceiptFacts {
  std::string version;
  int shardIndex = 1;
  int shardCount = 1;
  std::string mapFile;  // as opened; shown, not part of the search's identity
  std::uint64_t mapBytes = 0;
  std::uint32_t mapCksum = 0;
  std::string mapFormat;
  int sectors = 0;
  int center = 0;
  int minimum = 0;
  int k = 0;
  std::optional<int> maximum;
  bool exploredOnly = false;
  bool minimal = false;
  std::string format;
  bool detail = false;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::uint32_t cksum = 0;
};

// The receipt's text: "quoralt-receipt 1", then one "key value" line per
// fact, in a fixed order (docs/usage.md lists them).
std::string ReceiptText(const ReceiptFacts& facts);

// The cksum of the file `name`'s bytes. Throws RunError when it cannot be read.
Cksum CksumOfFile(const std::string& name);

// Removes a receipt left by an earlier run at `path`, so that this run
// leaves one only if it finishes. Throws RunError naming `path`.
void RemoveReceipt(const std::string& path);

// Writes `text` to a temporary file beside `path` and renames it to `path`,
// so that `path` never holds half a receipt. Throws RunError naming `path`.
void WriteReceipt(const std::string& path, const std::string& text);

// Asks the system to put standard output's bytes on disk when it is a file,
// so that a receipt never outlives the bytes it describes. Throws RunError
// on a write error.
void SyncStandardOutput();

}  // namespace quoralt
