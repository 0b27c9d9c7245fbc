#include "analysis/engine/set_order.h"

#include <cassert>

namespace quoralt {

// A part within one first member's sets is counted in 64 bits by Choose;
// its largest partial product, C(MaxUniverse - 1, MaxCutVertices - 2)
// * MaxUniverse, must fit.
static_assert(Choose<SetTally>(MaxUniverse - 1, MaxCutVertices - 2) * MaxUniverse <
              (SetTally{1} << 64));

SetTally SetCount(int n, int r) {
  assert(n <= MaxUniverse && r <= MaxCutVertices);
  return Choose<SetTally>(n, r);
}

SetOrder::SetOrder(int n, int center, int k) : n_(n), center_(center), k_(k), above_(n + 1, 0) {
  assert(1 <= center && center <= n && n <= MaxUniverse && 1 <= k && k <= MaxCutVertices);
  for (int s = n - 1; s >= 0; --s) above_[s] = above_[s + 1] + (s + 1 != center ? 1 : 0);
}

std::uint64_t SetOrder::Prefixes(int last, int depth, int length) const {
  assert(length <= k_ && length - depth < MaxCutVertices);
  return Choose<std::uint64_t>(above_[last], length - depth);
}

SetRange SetOrder::CutByThird(int first, int second, int from, std::uint64_t target,
                              int weightLength) const {
  assert(k_ >= 3 && first != center_ && second != center_);
  SetRange part{first, second, second, 0, 0, 0};
  std::uint64_t weight = 0;
  for (int c = from; c <= LastAt(2); ++c) {
    const std::uint64_t sets = Sets(c, 3);
    if (c == center_ || sets == 0) continue;  // 0: the center is the only sector left above
    if (part.thirdLo == 0) part.thirdLo = c;
    part.thirdHi = c;
    part.sets += sets;
    weight += Prefixes(c, 3, weightLength);
    if (weight >= target) break;
  }
  return part;
}

}  // namespace quoralt
