// The warpspec reader on any bytes, then a k = 1 search of what it loaded.
#include "database/warpspec_reader.h"
#include "fuzz_support.h"

using namespace quoralt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadAndSearch(data, size, [](std::string_view bytes, SectorDatabase& db) {
    db = *ReadWarpspec(bytes, "fuzz.txt", 0);
    return true;
  });
  return 0;
}
