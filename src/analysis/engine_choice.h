// The default blocking-set search: for each run, the engine that suits it.
// Sets of one or two sectors come from the dominator trees (one tree per
// first member answers every second one); larger sets from the separator
// family, whose cost follows the map's small separators and the report
// rather than the number of sets.
#pragma once

#include <memory>

#include "analysis/blocking_search.h"

namespace quoralt {

// `threads`: worker threads; 0 means one per available hardware thread.
std::unique_ptr<BlockingSetEngine> MakeDefaultEngine(int threads = 0);

}  // namespace quoralt
