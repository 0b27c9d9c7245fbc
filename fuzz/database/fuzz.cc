// The database file reader on any bytes, then a k = 1 search of what it
// loaded. A failure that the program reports (RunError) is an answer, not a
// finding; a crash, a sanitizer report, an internal error or a value
// outside its field is a finding.
#include <string>

#include "database/open_database.h"
#include "fuzz_support.h"

using namespace quoralt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadAndSearch(data, size, [](std::string_view bytes, SectorDatabase& db) {
    std::string console;
    TextOutput out(MakeStringSink(console), false);
    MapOptions map;
    map.format = MapFormat::kDatabase;
    return LoadMap(db, std::string(bytes), "fuzz.dat", out, map) == OpenResult::kLoaded;
  });
  return 0;
}
