// The reader of the binary TWX export on any bytes, then a k = 1 search of
// what it loaded.
//
// A mutated export almost never keeps its length, sector count and
// checksum consistent, and would stop at those checks. So when the low bit
// of byte 4 (the creation time, which the reader does not judge) is set,
// the input is first made consistent: cut to whole records, the sector
// count set to their number and the checksum set to match. The other half
// of the inputs reach the reader as they are.
#include <string>

#include "database/twx_reader.h"
#include "fuzz_support.h"

using namespace quoralt;

namespace {

constexpr std::size_t kHeader = 256;
constexpr std::size_t kRecord = 96;
constexpr std::size_t kSectorsAt = 12;
constexpr std::size_t kChecksumAt = 32;

std::uint32_t Word(const std::string& bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<unsigned char>(bytes[at + i]);
  return word;
}

void SetWord(std::string& bytes, std::size_t at, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(word >> (24 - 8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= kHeader && (bytes[4] & 1) != 0) {
    const std::size_t records = (bytes.size() - kHeader) / kRecord;
    bytes.resize(kHeader + kRecord * records);
    SetWord(bytes, kSectorsAt, static_cast<std::uint32_t>(records));
    SetWord(bytes, kChecksumAt, 0);
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) sum ^= Word(bytes, at);
    SetWord(bytes, kChecksumAt, sum);
  }
  LoadAndSearch(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                [](std::string_view view, SectorDatabase& db) {
                  db = *ReadTwxExport(view, "fuzz.twx", 0);
                  return true;
                });
  return 0;
}
