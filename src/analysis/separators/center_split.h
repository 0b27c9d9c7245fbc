// The separator family of a center with few ways out, cut into parts that
// each have many: a separator either holds an exit of the center or leaves
// it open, and an exit left open is reached at once, so it may join the
// center. Each part fixes, for the sectors near the center, which ones the
// separators there hold (`closed`) and which they leave open (`open`); its
// graph joins the open ones to the center, and the flow bound of the
// region search (region_search.h) prunes there, where from a center with
// two warps it never can (no more than two ways ever leave it).
//
// The parts come from a binary split: while the sectors the center and
// the open ones warp into (the part's exits) are no more than the room
// left in a separator, the smallest exit e is decided, once held (closed)
// and once left open. Every separator N of at most maxSize sectors lies in
// exactly one part, the one whose decisions agree with N, and there
//   N = closed ∪ M, with M a separator of the same sector in the part's
//   graph, of at most maxSize - |closed| sectors;
// N is inclusion-minimal exactly when M is, in the part's graph, and every
// closed sector warps into the region of sectors that reach x without
// passing N (else N without it would still separate x). A part's graph:
// the center warps wherever it or an open sector warps; the open and
// closed sectors have no warps in or out (an open one is reached anyway,
// a closed one is entered but never left, and no way to x passes either).
#pragma once

#include <vector>

#include "analysis/graph/warp_graph.h"

namespace quoralt {

struct CenterPart {
  std::vector<int> closed;  // held by every separator of the part, ascending
  std::vector<int> open;    // left open by every separator of the part, ascending
  WarpGraph graph;          // the map with `open` joined to the center and both isolated
};

// The parts for `center` and separators of at most maxSize sectors; none
// when the center has more exits than maxSize (its search prunes as it
// is), else at most maxParts. REQUIRES: 1 <= maxSize <= MaxCutVertices,
// maxParts >= 2.
std::vector<CenterPart> SplitAtCenter(const WarpGraph& g, int center, int maxSize, int maxParts);

// Whether `closed` alone is in the family of the part: some sector the
// center reaches in g but not in the part's graph (so `closed` separates
// it) is reached from every closed sector's warps within the part's
// unreached sectors (so no closed sector can be dropped).
// REQUIRES: part.closed is not empty; `reached` marks what the center
// reaches in g.
bool ClosedSeparatesAlone(const WarpGraph& g, int center, const CenterPart& part,
                          const std::vector<std::uint8_t>& reached);

}  // namespace quoralt
