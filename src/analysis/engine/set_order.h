// The lexicographic order of the sets a search tries, counted and cut in
// one place: the sets of k sectors out of 1..n without the center, each
// listed by its members ascending. The shards, the progress, the engines'
// tasks and the benchmark count sets here; an engine's tasks differ only in
// how they weigh a part of the order.
//
// The sets that share a first member are at most C(MaxUniverse - 2,
// MaxCutVertices - 1), 3.4e16, and fit in 64 bits; the whole order does
// not (C(29999, 5) is 2.0e20), and is counted in a SetTally.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "database/sector_database.h"

namespace quoralt {

// A count of sets that may pass 2^64.
__extension__ using SetTally = unsigned __int128;

// C(n, r) by the product formula, dividing at each step (each partial
// product is C(n - r + i, i), so the division is exact); 0 when r < 0 or
// r > n. Count must hold C(n - 1, r - 1) * n.
template <typename Count>
constexpr Count Choose(int n, int r) {
  if (r < 0 || r > n) return 0;
  Count count = 1;
  for (int i = 1; i <= r; ++i) count = count * static_cast<Count>(n - r + i) / i;
  return count;
}

// C(n, r) exactly, for n <= MaxUniverse and r <= MaxCutVertices.
SetTally SetCount(int n, int r);

// A contiguous part of the order: the sets whose first member is `first`,
// whose second lies in secondLo..secondHi (k >= 2; for k = 1 first is 0 and
// the part is the whole order) and, when the part is cut by third member
// (thirdLo != 0), whose third lies in thirdLo..thirdHi.
struct SetRange {
  int first = 0;
  int secondLo = 0;
  int secondHi = 0;
  int thirdLo = 0;
  int thirdHi = 0;
  std::uint64_t sets = 0;  // how many sets of the search's shard it holds
  bool ByThird() const { return thirdLo != 0; }
};

// The order of one search; constant after construction.
class SetOrder {
 public:
  // REQUIRES: 1 <= center <= n <= MaxUniverse, 1 <= k <= MaxCutVertices.
  SetOrder(int n, int center, int k);

  int n() const { return n_; }
  int center() const { return center_; }
  int k() const { return k_; }
  // How many sectors above s (0..n) may be members: all but the center; for
  // s = 0, every candidate.
  int CandidatesAbove(int s) const { return above_[s]; }
  // The largest sector that member `depth` of a set (0: the first) can be.
  int LastAt(int depth) const { return n_ - k_ + depth + 1; }

  // How many prefixes of `length` members begin with a prefix of `depth`
  // members whose last is `last`: the sets when length is k; the tree
  // engine weighs its work by those of k - 1 (one tree update each). 0 when
  // length < depth. REQUIRES: length <= k, length - depth < MaxCutVertices
  // (those fit in 64 bits; depth 0 for k < MaxCutVertices).
  std::uint64_t Prefixes(int last, int depth, int length) const;
  std::uint64_t Sets(int last, int depth) const { return Prefixes(last, depth, k_); }
  // Every set of the order.
  SetTally Total() const { return SetCount(above_[0], k_); }

  // The next part of the sets led by the pair (first, second), cut by third
  // member: the third members from `from` on up to the first at which the
  // part's weight, its prefixes of `weightLength` members, reaches `target`,
  // or to the last. thirdLo is 0 when no third member is left from `from`.
  // REQUIRES: k >= 3; neither first nor second is the center.
  SetRange CutByThird(int first, int second, int from, std::uint64_t target,
                      int weightLength) const;

 private:
  int n_;
  int center_;
  int k_;
  std::vector<int> above_;  // CandidatesAbove, n + 1 entries from 0
};

}  // namespace quoralt
