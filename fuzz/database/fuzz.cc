// The database file reader on any bytes, then a k = 1 search of what it
// loaded. A failure that the program reports (RunError) is an answer, not a
// finding; a crash, a sanitizer report, an internal error, a value outside
// its field or a loaded map that the search mishandles is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/fast_engine.h"
#include "analysis/reachability.h"
#include "database/open_database.h"
#include "fuzz_support.h"
#include "textio/run_error.h"

using namespace quoralt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  std::string console;
  try {
    TextInput file(MakeStringSource(std::string(reinterpret_cast<const char*>(data), size)),
                   LineEnds::kCarriageReturn, "fuzz.dat");
    TextOutput out(MakeStringSink(console), false);
    if (LoadDatabase(*db, file, out) != OpenResult::kLoaded) return 0;
  } catch (const RunError&) {
    return 0;
  }
  CheckDatabase(*db);
  ClearBlocked(*db);
  SearchQuery query;
  query.center = db->spaceDock >= 1 ? db->spaceDock : 1;
  query.minimum = 0;
  query.k = 1;
  std::unique_ptr<BlockingSetEngine> engine = MakeFastEngine(1);
  RunSearch(*engine, *db, query);
  return 0;
}
