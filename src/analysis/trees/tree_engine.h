// The tree engine: the same report as the reference engine, byte for byte,
// from one dominator tree per (k-1)-member prefix instead of one search per
// set.
//
// For a prefix P (its members closed) and a last member v numbered higher
// than every member of P: when v is not reached, P + v cuts off what P cuts
// off; otherwise it cuts off that plus the sectors v strictly dominates in
// P's tree. The tasks are the order's first members, and for k >= 3 ranges
// of second members of about equal numbers of prefixes.
#pragma once

#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/engine/search_runner.h"

namespace quoralt {

std::unique_ptr<BlockingSetEngine> MakeTreeEngine();

// The tree engine's plan, which can start at a lead or hand the rest of
// the order over at one.
std::unique_ptr<LeadPlan> MakeTreePlan(const SearchSetup& setup);

// About what one of the tree engine's workers holds at most, in bytes: a
// dominator tree per prefix length and the tree update's storage, each
// sized to the universe (about 56 bytes a sector a tree, and 300 for the
// update, measured with massif at 30,000 sectors: 14 MB at k = 4).
std::size_t TreeWorkerBytes(int sectorCount, int k);

}  // namespace quoralt
