#include "analysis/trees/tree_verifier.h"

namespace quoralt {
namespace {

// What `center` reaches in `g` with the `closed` sectors not left.
std::vector<bool> Reach(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed) {
  std::vector<bool> seen(g.sectorCount + 1, false);
  std::vector<int> stack{center};
  seen[center] = true;
  while (!stack.empty()) {
    const int s = stack.back();
    stack.pop_back();
    if (closed[s]) continue;
    for (const int t : g.succ[s]) {
      if (!seen[t]) {
        seen[t] = true;
        stack.push_back(t);
      }
    }
  }
  return seen;
}

bool Dominates(const DominatorTree& tree, int v, int x) {
  for (TreeNumber i = tree.NumberOf(x); i != kNotReached; i = tree.IdomOf(i)) {
    if (tree.SectorAt(i) == v) return true;
  }
  return false;
}

std::string Sector(int s) { return "sector " + std::to_string(s); }

}  // namespace

std::string VerifyTree(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                       DominatorTree& tree) {
  const int n = g.sectorCount;
  const std::vector<bool> reached = Reach(g, center, closed);
  int count = 0;
  for (int s = 1; s <= n; ++s) {
    if (tree.reached().Test(s) != reached[s] || (tree.NumberOf(s) != kNotReached) != reached[s]) {
      return Sector(s) + ": reached " +
             (reached[s] ? "by a search but not in the tree" : "in the tree only");
    }
    count += reached[s];
  }
  if (tree.reachedCount() != count)
    return "the tree counts " + std::to_string(tree.reachedCount()) + " reached sectors";
  std::vector<std::uint8_t> without = closed;
  for (int v = 1; v <= n; ++v) {
    if (!reached[v] || v == center) continue;
    const std::uint8_t was = without[v];
    without[v] = 1;
    const std::vector<bool> still = Reach(g, center, without);
    without[v] = was;
    SectorBits subtree(n);
    tree.AddStrictSubtree(tree.NumberOf(v), subtree);
    int dominated = 0;
    for (int x = 1; x <= n; ++x) {
      if (!reached[x] || x == v) continue;
      const bool cut = !still[x];
      if (Dominates(tree, v, x) != cut) {
        return Sector(v) + (cut ? " cuts off " : " does not cut off ") + Sector(x) +
               ", but the tree says otherwise";
      }
      if (subtree.Test(x) != cut)
        return Sector(v) + ": its listed subtree disagrees at " + Sector(x);
      dominated += cut;
    }
    if (tree.SubtreeSize(tree.NumberOf(v)) != dominated + 1) {
      return Sector(v) + ": subtree size " + std::to_string(tree.SubtreeSize(tree.NumberOf(v))) +
             ", but it dominates " + std::to_string(dominated + 1) + " sectors";
    }
  }
  return "";
}

std::string VerifyUpdate(const WarpGraph& g, int center, std::vector<std::uint8_t> closed,
                         int member, const TreeUpdate& update) {
  const int n = g.sectorCount;
  closed[member] = 1;
  DominatorTree fresh(n);
  fresh.Build(g, center, closed);
  const std::string after = "after closing " + Sector(member) + ": ";
  if (update.reachedCount() != fresh.reachedCount()) {
    return after + "the update reaches " + std::to_string(update.reachedCount()) +
           " sectors, a fresh tree " + std::to_string(fresh.reachedCount());
  }
  for (int s = 1; s <= n; ++s) {
    const TreeNumber number = update.NumberOf(s);
    if ((number != kNotReached) != (fresh.NumberOf(s) != kNotReached))
      return after + Sector(s) + " reached in one tree only";
    if (number == kNotReached) continue;
    const TreeNumber idom = update.IdomOf(number);
    const TreeNumber freshIdom = fresh.IdomOf(fresh.NumberOf(s));
    const int got = idom == kNotReached ? 0 : update.SectorAt(idom);
    const int want = freshIdom == kNotReached ? 0 : fresh.SectorAt(freshIdom);
    if (got != want) {
      return after + Sector(s) + " hangs from " + std::to_string(got) + " instead of " +
             std::to_string(want);
    }
    if (update.SubtreeSize(number) != fresh.SubtreeSize(fresh.NumberOf(s))) {
      return after + Sector(s) + ": subtree size " + std::to_string(update.SubtreeSize(number)) +
             " instead of " + std::to_string(fresh.SubtreeSize(fresh.NumberOf(s)));
    }
  }
  return "";
}

}  // namespace quoralt
