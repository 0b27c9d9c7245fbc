// The reference engine: one breadth-first search per candidate set, with the
// set's sectors blocked in a copy of the database. Plainly correct, and
// slow beyond k = 2 on a full universe; every faster engine is checked
// against it.
#pragma once

#include <memory>

#include "analysis/engine/engine.h"

namespace quoralt {

std::unique_ptr<BlockingSetEngine> MakeReferenceEngine();

}  // namespace quoralt
