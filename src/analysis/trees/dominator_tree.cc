#include "analysis/trees/dominator_tree.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "analysis/trees/semi_nca.h"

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
      treePosition_(sectorCount + 1, 0) {
  inner_.reserve(sectorCount);
  dfs_.resize(sectorCount + 1);
  evalStack_.resize(sectorCount + 1);
  closedReached_.reserve(sectorCount + 1);
  orderStack_.reserve(sectorCount + 2);
}

void DominatorTree::Build(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed) {
  assert(center >= 1 && center <= g.sectorCount &&
         g.sectorCount + 1 <= static_cast<int>(number_.size()));
  assert(static_cast<int>(closed.size()) > g.sectorCount && !closed[center]);
  std::fill(number_.begin(), number_.end(), 0);
  reached_.Clear();
  treeOrderValid_ = false;
  ++buildCount_;

  // Step #1: number the reached sectors in depth-first preorder. A closed
  // sector gets its number but is not expanded.
  std::uint16_t* number = number_.data();
  SectorNumber* sector = sector_.data();
  std::uint16_t* parent = parent_.data();
  // The search resumes each sector's list where it left it, so it walks
  // the flat order of the lists.
  const SectorNumber* succ = g.succ.items();
  const std::uint32_t* succStart = g.succ.firsts();
  Frame* stack = dfs_.data();
  int depth = 0;
  int n = 1;
  number[center] = 1;
  sector[1] = static_cast<SectorNumber>(center);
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
    sector[n] = static_cast<SectorNumber>(t);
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

  // Steps #2 and #3 (semi_nca.h): semidominators, then immediate
  // dominators. The warps of closed sectors do not count: while this runs
  // their numbers read 0, like those of sectors not reached.
  for (int i : closedReached_) number[sector[i]] = 0;
  SemiNca(n,
          {parent, semi_.data(), label_.data(), idom_.data(), evalStack_.data(), semiVia_.data()},
          [&](int i, auto&& visit) {
            for (SectorNumber z : g.pred[sector[i]]) {
              const int j = number[z];
              if (j != 0) visit(j);
            }
          });
  for (int i : closedReached_) number[sector[i]] = static_cast<std::uint16_t>(i);
  idom_[1] = 0;

  // Subtree sizes: a dominator has a smaller number than what it dominates,
  // so in reverse preorder each size is complete when it is reached.
  for (int i = 1; i <= n; ++i) size_[i] = 1;
  inner_.clear();
  largestSubtree_ = 0;
  for (int i = n; i >= 2; --i) {
    if (size_[i] >= 2) inner_.push_back(AsNumber(i));
    largestSubtree_ = std::max<int>(largestSubtree_, size_[i]);
    size_[idom_[i]] += size_[i];
  }
}

void DominatorTree::BuildTreeOrder() {
  const int n = reachedCount_;
  // children_[p]: the children of number p, in increasing order.
  children_.Begin(n + 1);
  for (int i = 2; i <= n; ++i) children_.Count(idom_[i]);
  children_.EndCounting();
  for (int i = 2; i <= n; ++i) children_.Add(idom_[i], static_cast<std::uint16_t>(i));
  // Preorder of the tree with an explicit stack.
  std::vector<std::uint16_t>& stack = orderStack_;
  stack.clear();
  stack.push_back(1);
  int position = 0;
  while (!stack.empty()) {
    int p = stack.back();
    stack.pop_back();
    treePosition_[p] = static_cast<std::uint16_t>(position);
    treeOrder_[position++] = static_cast<std::uint16_t>(p);
    const std::span<const std::uint16_t> children = children_[p];
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
  treeOrderValid_ = true;
}

template <typename Visit>
void DominatorTree::ForEachStrictlyDominated(TreeNumber root, Visit visit) {
  const int number = Index(root);
  if (size_[number] < 2) return;
  EnsureTreeOrder();
  const int first = treePosition_[number] + 1;
  const int last = treePosition_[number] + size_[number];
  for (int p = first; p < last; ++p) visit(sector_[treeOrder_[p]]);
}

void DominatorTree::AddStrictSubtree(TreeNumber root, SectorBits& set) {
  ForEachStrictlyDominated(root, [&](int s) { set.Set(s); });
}

void DominatorTree::AppendStrictSubtree(TreeNumber root, std::vector<int>& sectors) {
  ForEachStrictlyDominated(root, [&](int s) { sectors.push_back(s); });
}

}  // namespace quoralt
