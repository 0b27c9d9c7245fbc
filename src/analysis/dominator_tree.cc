#include "analysis/dominator_tree.h"

#include <algorithm>

namespace quoralt {

DominatorTree::DominatorTree(int sectorCount)
    : reached_(sectorCount),
      number_(sectorCount + 1, 0),
      sector_(sectorCount + 1, 0),
      parent_(sectorCount + 1, 0),
      dfsParent_(sectorCount + 1, 0),
      semi_(sectorCount + 1, 0),
      semiVia_(sectorCount + 1, 0),
      label_(sectorCount + 1, 0),
      idom_(sectorCount + 1, 0),
      size_(sectorCount + 1, 0),
      treeOrder_(sectorCount + 1, 0),
      treePosition_(sectorCount + 1, 0),
      childStart_(sectorCount + 2, 0),
      children_(sectorCount + 1, 0) {
  inner_.reserve(sectorCount);
  dfs_.resize(sectorCount + 1);
  evalStack_.resize(sectorCount + 1);
  closedReached_.reserve(sectorCount + 1);
  orderStack_.reserve(sectorCount + 2);
}

void DominatorTree::Build(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed) {
  std::fill(number_.begin(), number_.end(), 0);
  reached_.Clear();
  treeOrderValid_ = false;
  ++buildCount_;

  // Step #1: number the reached sectors in depth-first preorder. A closed
  // sector gets its number but is not expanded.
  std::uint16_t* number = number_.data();
  std::uint16_t* sector = sector_.data();
  std::uint16_t* parent = parent_.data();
  const std::uint16_t* succ = g.succ.data();
  const std::uint32_t* succStart = g.succStart.data();
  Frame* stack = dfs_.data();
  int depth = 0;
  int n = 1;
  number[center] = 1;
  sector[1] = static_cast<std::uint16_t>(center);
  parent[1] = 0;
  closedReached_.clear();
  stack[depth++] = {1, succStart[center], succStart[center + 1]};
  while (depth > 0) {
    Frame& top = stack[depth - 1];
    std::uint32_t e = top.nextWarp;
    while (e != top.endWarp && number[succ[e]] != 0) ++e;
    if (e == top.endWarp) {
      --depth;
      continue;
    }
    top.nextWarp = e + 1;
    int t = succ[e];
    number[t] = static_cast<std::uint16_t>(++n);
    sector[n] = static_cast<std::uint16_t>(t);
    parent[n] = top.number;
    if (closed[t]) {
      closedReached_.push_back(static_cast<std::uint16_t>(n));
    } else {
      stack[depth++] = {static_cast<std::uint16_t>(n), succStart[t], succStart[t + 1]};
    }
  }
  reachedCount_ = n;
  for (int i = 1; i <= n; ++i) {
    idom_[i] = dfsParent_[i] = parent[i];
    semi_[i] = label_[i] = static_cast<std::uint16_t>(i);
    reached_.Set(sector[i]);
  }

  // Step #2: semidominators, in reverse preorder. Sectors numbered above
  // i are linked to their DFS parents; Eval compresses paths among them.
  // A predecessor numbered below i is not linked yet: it stands for itself.
  // The warps of closed sectors do not count: while this step runs their
  // numbers read 0, like those of sectors not reached.
  for (int i : closedReached_) number[sector[i]] = 0;
  const std::uint16_t* pred = g.pred.data();
  const std::uint32_t* predStart = g.predStart.data();
  for (int i = n; i >= 2; --i) {
    int w = sector[i];
    int semi = parent[i];
    int via = semi;
    for (std::uint32_t e = predStart[w], end = predStart[w + 1]; e < end; ++e) {
      int v = pred[e];
      int j = number[v];
      if (j == 0) continue;
      int candidate = j;
      if (j > i) candidate = semi_[parent_[j] <= i ? label_[j] : Eval(j, i + 1)];
      if (candidate < semi) {
        semi = candidate;
        via = j;
      }
    }
    semi_[i] = static_cast<std::uint16_t>(semi);
    semiVia_[i] = static_cast<std::uint16_t>(via);
  }
  for (int i : closedReached_) number[sector[i]] = static_cast<std::uint16_t>(i);

  // Step #3: the immediate dominator is the nearest common ancestor of the
  // semidominator and the DFS parent: walk up from the parent.
  for (int i = 2; i <= n; ++i) {
    int candidate = idom_[i];
    while (candidate > semi_[i]) candidate = idom_[candidate];
    idom_[i] = static_cast<std::uint16_t>(candidate);
  }
  idom_[1] = 0;

  // Subtree sizes: a dominator has a smaller number than what it dominates,
  // so in reverse preorder each size is complete when it is reached.
  for (int i = 1; i <= n; ++i) size_[i] = 1;
  inner_.clear();
  largestSubtree_ = 0;
  for (int i = n; i >= 2; --i) {
    if (size_[i] >= 2) inner_.push_back(static_cast<std::uint16_t>(i));
    largestSubtree_ = std::max<int>(largestSubtree_, size_[i]);
    size_[idom_[i]] += size_[i];
  }
}

// Returns the number, among v and its linked ancestors, whose semidominator
// is smallest, compressing the path on the way.
int DominatorTree::Eval(int v, int lastLinked) {
  std::uint16_t* parent = parent_.data();
  std::uint16_t* label = label_.data();
  const std::uint16_t* semi = semi_.data();
  if (parent[v] < lastLinked) return label[v];
  std::uint16_t* path = evalStack_.data();
  int length = 0;
  do {
    path[length++] = static_cast<std::uint16_t>(v);
    v = parent[v];
  } while (parent[v] >= lastLinked);
  // Point each vertex's parent at the root of its path, and take over the
  // root side's label when it has the smaller semidominator.
  int p = v;
  int pLabel = label[p];
  do {
    v = path[--length];
    parent[v] = parent[p];
    int vLabel = label[v];
    if (semi[pLabel] < semi[vLabel]) {
      label[v] = static_cast<std::uint16_t>(pLabel);
    } else {
      pLabel = vLabel;
    }
    p = v;
  } while (length > 0);
  return label[v];
}

void DominatorTree::BuildTreeOrder() {
  const int n = reachedCount_;
  std::fill(childStart_.begin(), childStart_.begin() + n + 2, 0);
  for (int i = 2; i <= n; ++i) ++childStart_[idom_[i] + 1];
  for (int i = 1; i <= n + 1; ++i) childStart_[i] += childStart_[i - 1];
  // children_ of number p: children_[childStart_[p] .. childStart_[p + 1]).
  std::vector<std::uint16_t>& fill = orderStack_;  // next free slot per number
  fill.assign(childStart_.begin(), childStart_.begin() + n + 1);
  for (int i = 2; i <= n; ++i) children_[fill[idom_[i]]++] = static_cast<std::uint16_t>(i);
  // Preorder of the tree with an explicit stack (reusing fill as the stack).
  fill.clear();
  fill.push_back(1);
  int position = 0;
  while (!fill.empty()) {
    int p = fill.back();
    fill.pop_back();
    treePosition_[p] = static_cast<std::uint16_t>(position);
    treeOrder_[position++] = static_cast<std::uint16_t>(p);
    for (int c = childStart_[p + 1] - 1; c >= childStart_[p]; --c) fill.push_back(children_[c]);
  }
  treeOrderValid_ = true;
}

void DominatorTree::AddStrictSubtree(int number, SectorBits& set) {
  if (size_[number] < 2) return;
  EnsureTreeOrder();
  const int first = treePosition_[number] + 1;
  const int last = treePosition_[number] + size_[number];
  for (int p = first; p < last; ++p) set.Set(sector_[treeOrder_[p]]);
}

}  // namespace quoralt
