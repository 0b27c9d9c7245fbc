// The fast blocking-set search: the same report as the reference engine,
// byte for byte, from one dominator tree per (k-1)-member prefix instead of
// one search per set.
//
// For a prefix P (its members closed) and a last member v numbered higher
// than every member of P:
// when v is not reached, P + v cuts off what P cuts off; otherwise it cuts
// off that plus the sectors v strictly dominates in P's tree. The work is
// cut into numbered tasks along the lexicographic order; threads take them
// in turn and the calling thread writes each task's lines after all earlier
// ones, holding at most a bounded window of finished tasks.
#pragma once

#include <cstddef>
#include <memory>

#include "analysis/blocking_search.h"

namespace quoralt {

// The hardware threads this process may run on (at least 1).
int AvailableThreads();

// `threads`: worker threads; 0 means one per available hardware thread.
// `chunkBytes`: how much report a thread holds before it hands the lines
// over (in turn); it bounds the memory a long report takes.
std::unique_ptr<BlockingSetEngine> MakeFastEngine(int threads = 0,
                                                  std::size_t chunkBytes = 1 << 20);

// The engine a run uses unless it asks for another: the trees for k up to
// 3, the separator engine (separator_engine.h) for k = 4 and 5, with the
// trees again at k = 4 when the separator family takes too long to find.
// Where a run should pick between methods, that choice is made here and
// nowhere else.
std::unique_ptr<BlockingSetEngine> MakeDefaultEngine(int threads = 0);

}  // namespace quoralt
