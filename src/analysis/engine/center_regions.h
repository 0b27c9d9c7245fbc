// Near-universe minimums answered from the center's side. A set S passes
// the minimum exactly when what the center still reaches with S closed, R
// (the center and the members it reaches included), has at most
// limit = baseCount - minimum - 1 sectors. Let B be the members in R: then
// R is what the center reaches with B alone closed, and S is B with k - |B|
// fillers outside R (never the center), which all protect base - R. So
// each passing set comes from exactly one region (R, B), and where the
// limit is small the regions are few and found at once by growing R from
// the center; the report then streams from them, in the same order and
// bytes as any engine, one protected list per region for all its fillers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/graph/sector_bits.h"
#include "analysis/graph/warp_graph.h"

namespace quoralt {

struct SearchSetup;

// One closed region of the center: R with the members B it holds.
struct CenterRegion {
  std::vector<int> members;  // B, ascending; every one reached in R
  SectorBits cut;            // base - R: what every set B + fillers protects
};

// What the region search may spend before it gives up: `work` counts its
// states, the warps its searches read and the trees' rounds, `bytes` what the regions' cuts
// take, `regions` how many it finds (the walk reads every region still
// possible for each member it tries).
struct CenterRegionBudget {
  std::uint64_t work = 0;
  std::uint64_t bytes = 0;
  std::size_t regions = 0;
};

// Every region (R, B) of `center` with |R| <= limit and |B| <= k, ordered
// by nothing in particular; nullopt when the search passes `budget`.
// REQUIRES: `base` is what the center reaches in `graph`; limit >= 1.
std::optional<std::vector<CenterRegion>> FindCenterRegions(const WarpGraph& graph,
                                                           const SectorBits& base, int center,
                                                           int k, int limit,
                                                           const CenterRegionBudget& budget);

// The plan that writes the report from the center's regions, or null where
// the minimum is not near enough the universe (the limit is over a third
// of what the center reaches) or the regions pass their budget: then the
// engine's own plan runs. k = 1 is left to the engines (one dominator tree
// answers it).
std::unique_ptr<SearchPlan> PlanFromCenterRegions(const SearchSetup& setup,
                                                  const CenterRegionBudget& budget);

// The budget a search gives the regions: a few tenths of a second of work
// at most, 64 MiB of cuts and 256 regions.
inline constexpr CenterRegionBudget kCenterRegionBudget{std::uint64_t{1} << 24,
                                                        std::uint64_t{64} << 20, 256};

}  // namespace quoralt
