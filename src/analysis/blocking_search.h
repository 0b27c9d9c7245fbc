// The blocking-set search: every set of k sectors without the center, tried
// in lexicographic order of its ascending members, and a report line for
// each set that cuts more than `minimum` sectors off from the center.
//
// A reported set's protected sectors are those of the base set that the
// center no longer reaches. Engines differ only in how they find the sets:
// each hands every set it reports, in that order, to the query's
// ReportFormat, so every engine writes the same bytes for the same question.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/report_format.h"
#include "database/sector_database.h"
#include "textio/text_output.h"

namespace quoralt {

inline constexpr int MaxCutVertices = 5;

// How far a search has come; reported from the thread that writes output.
struct SearchProgress {
  std::uint64_t setsTried = 0;
  std::uint64_t setsTotal = 0;
  std::uint64_t linesWritten = 0;
};
using ProgressCallback = std::function<void(const SearchProgress&)>;

struct SearchQuery {
  int sectorCount = MaxSector;  // sectors 1..sectorCount are tried and listed
  int center = 1;               // 1..sectorCount
  int minimum = 0;              // a set is reported when it cuts off more
  int k = 1;                    // 1..MaxCutVertices
  ProgressCallback progress;    // called now and then while the search runs; may be empty
  // How each reported set is written; null: the console's report line with
  // 4-column fields.
  const ReportFormat* format = nullptr;
  // Only the shardIndex-th of shardCount contiguous parts of the order is
  // searched (see shard.h); 1 of 1 is the whole search.
  int shardIndex = 1;
  int shardCount = 1;
};

// C(n, r), the number of sets of r out of n; 0 when r > n.
std::uint64_t SetCount(int n, int r);

class BlockingSetEngine {
 public:
  virtual ~BlockingSetEngine() = default;
  // REQUIRES: query.k in 1..MaxCutVertices; no sector carries BlockedFlag;
  // baseSet and baseCount are what the center reaches with nothing blocked.
  virtual void Search(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
                      int baseCount, TextOutput& out) = 0;
};

// One breadth-first search per candidate set: plainly correct, and slow
// beyond k = 2 on a full universe.
std::unique_ptr<BlockingSetEngine> MakeReferenceEngine();

}  // namespace quoralt
