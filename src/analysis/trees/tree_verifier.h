// Slow, plainly correct checks of the dominator trees the tree engine relies
// on: a built tree against the definition of dominance, and an updated tree
// against one built afresh. The tests run them on many graphs; a debug run
// or the benchmark (--verify) can run them on a real map.
//
// Each returns an empty string when everything agrees, or a description of
// the first disagreement found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "analysis/trees/dominator_tree.h"
#include "analysis/trees/tree_update.h"

namespace quoralt {

// `tree` was built on `g` from `center` with `closed`: it reaches what a
// plain search reaches, and v dominates x (x != v) exactly when closing v as
// well cuts x off; subtree sizes and AddStrictSubtree agree. Costs one
// search per reached sector.
std::string VerifyTree(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                       DominatorTree& tree);

// `update` was just closed on `member` (Close returned true), from a tree
// built on `g` with `closed`, which does not include `member`: what it
// reaches, every immediate dominator and every subtree size equal those of
// a tree built afresh with `member` closed too.
std::string VerifyUpdate(const WarpGraph& g, int center, std::vector<std::uint8_t> closed,
                         int member, const TreeUpdate& update);

}  // namespace quoralt
