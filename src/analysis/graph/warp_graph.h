// The warp graph in compact form for the fast search: sectors 1..n as
// 16-bit numbers, successor and predecessor lists in flat arrays.
//
// Only warps that lead to a sector 1..n are kept; a warp repeated in one
// list and a warp from a sector to itself are kept once and dropped
// respectively, since neither changes what is reached or who dominates whom.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/graph/compact_lists.h"
#include "analysis/graph/sector_bits.h"
#include "database/sector_database.h"

namespace quoralt {

// The most members a blocking set has (k is 1 to 5).
inline constexpr int MaxCutVertices = 5;

struct WarpGraph {
  int sectorCount = 0;
  // succ[s]: where the warps out of s lead; pred[s]: the sectors with a
  // warp into s. List 0 is an empty dummy.
  CompactLists succ;
  CompactLists pred;

  int OutDegree(int s) const { return static_cast<int>(succ.size(s)); }
};

WarpGraph BuildWarpGraph(const SectorTable& sectors, int sectorCount);

}  // namespace quoralt
