// The default blocking-set search: for each run, the engine that suits it.
// Sets of up to three sectors come from the dominator trees (a few hundred
// thousand trees at most, and a long report costs them little); larger
// sets from the separator family, whose cost follows the map's small
// separators and the report rather than the number of sets. When the
// family takes too long to find (see engine_choice.cc), the trees again.
#pragma once

#include <memory>

#include "analysis/blocking_search.h"

namespace quoralt {

// `threads`: worker threads; 0 means one per available hardware thread.
std::unique_ptr<BlockingSetEngine> MakeDefaultEngine(int threads = 0);

}  // namespace quoralt
