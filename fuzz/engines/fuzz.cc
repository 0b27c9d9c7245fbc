// The tree and separator engines against the
// reference, byte for byte, on small maps.
//
// The input is read as a map, not as text, so that every mutation changes
// the graph:
//   byte 0  sectors n = 2 + byte % 31 (2..32; the reference engine's cost,
//           under the coverage instrumentation, sets the bound)
//   byte 1  center 1 + byte % n
//   byte 2  minimum byte % (n + 2) - 1 (-1..n)
//   byte 3  bits 0-5: k = 1 + bits % 4 when n <= 10, 1 + bits % 3 when
//           n <= 18, else 1 + bits % 2;
//           bit 6: hand lines over in 64-byte chunks; bit 7: three threads
//   then    pairs (from, to): a warp from 1 + from % n to to % (n + 1),
//           where 0 is a slot the reader refused; at most 6 per sector
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/reference/reference_engine.h"
#include "analysis/separators/separator_engine.h"
#include "analysis/trees/tree_engine.h"
#include "fuzz_support.h"

using namespace quoralt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int n = 2 + data[0] % 31;
  SearchQuery query;
  query.sectorCount = n;
  query.center = 1 + data[1] % n;
  query.minimum = data[2] % (n + 2) - 1;
  query.k = 1 + (data[3] & 63) % (n <= 10 ? 4 : n <= 18 ? 3 : 2);
  query.chunkBytes = (data[3] & 64) ? 64 : kChunkBytes;
  query.threads = (data[3] & 128) ? 3 : 1;

  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  for (std::size_t i = 4; i + 1 < size; i += 2) {
    SectorRecord& from = db->sectors[1 + data[i] % n];
    if (from.warpCount < MaxWarps) from.warps[++from.warpCount] = data[i + 1] % (n + 1);
  }

  std::unique_ptr<BlockingSetEngine> reference = MakeReferenceEngine();
  SearchQuery plain = query;
  plain.threads = 1;
  const std::string expected = RunSearch(*reference, *db, plain);
  struct Fast {
    const char* name;
    std::unique_ptr<BlockingSetEngine> engine;
  };
  Fast engines[] = {{"trees", MakeTreeEngine()}, {"separators", MakeSeparatorEngine()}};
  for (Fast& fast : engines) {
    const std::string found = RunSearch(*fast.engine, *db, query);
    if (found != expected) {
      Finding(std::string("the ") + fast.name + " engine disagrees with the reference, n " +
              std::to_string(n) + " center " + std::to_string(query.center) + " minimum " +
              std::to_string(query.minimum) + " k " + std::to_string(query.k) + "\nreference:\n" +
              expected + fast.name + ":\n" + found);
    }
  }
  return 0;
}
