// The heart of Semi-NCA (Georgiadis, Tarjan and Werneck, "Finding Dominators
// in Practice", 2006), written once for the two graphs that need it: the
// warp graph, when a dominator tree is built, and a parent's sibling graph,
// when the tree update settles which candidates move.
//
// The caller has done step 1: a depth-first search from the root numbered
// the vertices it reached 1..n in preorder (the root is 1). This file does
//   step 2, semidominators in reverse preorder, by path compression without
//   balancing, and
//   step 3, each immediate dominator as the nearest common ancestor of the
//   semidominator and the DFS parent, found by walking up the tree so far.
// O(n^2) in the worst case, close to linear on graphs like ours.
//
// Invariants, stated once:
// - parent[i] < i for i >= 2: a DFS parent comes before its child.
// - While vertex i is processed in step 2, exactly the vertices numbered
//   above i are linked to their DFS parents; SemiNcaEval compresses paths
//   among them, and a predecessor numbered below i stands for itself.
// - In step 3 every vertex numbered below i already has its immediate
//   dominator, which is smaller than it.
#pragma once

#include <cstdint>

namespace quoralt {

// The arrays Semi-NCA works on, indexed by preorder number 1..n.
struct SemiNcaArrays {
  std::uint16_t* ancestor;  // in: the DFS parent; left compressed
  std::uint16_t* semi;      // in: semi[i] == i; out: the semidominator
  std::uint16_t* label;     // in: label[i] == i; scratch
  std::uint16_t* idom;      // in: the DFS parent; out: the immediate dominator (idom[1] kept)
  std::uint16_t* path;      // scratch for n entries
  // Out, when not null: the predecessor through which the semidominator was
  // found (the DFS parent when no other is smaller).
  std::uint16_t* semiVia = nullptr;
};

// Returns the number, among v and its linked ancestors (those numbered at
// least `lastLinked`), whose semidominator is smallest, compressing the path
// in `ancestor` and `label`; `path` is scratch for n entries. Lengauer and
// Tarjan's EVAL, with a vertex's link implied by its number.
inline int SemiNcaEval(std::uint16_t* ancestor, std::uint16_t* label, const std::uint16_t* semi,
                       std::uint16_t* path, int v, int lastLinked) {
  if (ancestor[v] < lastLinked) return label[v];
  int length = 0;
  do {
    path[length++] = static_cast<std::uint16_t>(v);
    v = ancestor[v];
  } while (ancestor[v] >= lastLinked);
  // Point each vertex's ancestor at the root of its path, and take over the
  // root side's label when it has the smaller semidominator.
  int p = v;
  int pLabel = label[p];
  do {
    v = path[--length];
    ancestor[v] = ancestor[p];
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

// Steps 2 and 3 on vertices 1..n. `forEachPredecessor(i, visit)` calls
// visit(j) for the preorder number j of every predecessor of i that
// counts (j in 1..n).
template <typename ForEachPredecessor>
void SemiNca(int n, const SemiNcaArrays& a, ForEachPredecessor&& forEachPredecessor) {
  for (int i = n; i >= 2; --i) {
    int semi = a.ancestor[i];
    int via = semi;
    forEachPredecessor(i, [&](int j) {
      int candidate = j;
      if (j > i) candidate = a.semi[SemiNcaEval(a.ancestor, a.label, a.semi, a.path, j, i + 1)];
      if (candidate < semi) {
        semi = candidate;
        via = j;
      }
    });
    a.semi[i] = static_cast<std::uint16_t>(semi);
    if (a.semiVia != nullptr) a.semiVia[i] = static_cast<std::uint16_t>(via);
  }
  for (int i = 2; i <= n; ++i) {
    int candidate = a.idom[i];
    while (candidate > a.semi[i]) candidate = a.idom[candidate];
    a.idom[i] = static_cast<std::uint16_t>(candidate);
  }
}

}  // namespace quoralt
