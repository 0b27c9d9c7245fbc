// Shards: the report order cut into contiguous parts of about equal
// estimated work, so that one search can be spread over several processes
// or machines and the parts' reports, concatenated in order, are the whole
// report byte for byte.
//
// The cut falls between units of work, the sets that share their leading
// members: for k >= 3 the sets whose first two members are (a, b), weighed by
// the (k-1)-member prefixes they hold (each one tree update); for k = 2 the
// sets whose first member is a (one tree update each); for k = 1 the whole
// search, one tree, which shard 1 runs. A unit belongs to shard j + 1 when the work
// before it lies in [ceil(j W / N), ceil((j + 1) W / N)), W being the total,
// so the cut depends on the map's size, the center and k alone, never on
// the engine or the threads.
#pragma once

#include <cstdint>

#include "analysis/engine/set_order.h"

namespace quoralt {

class ShardRange {
 public:
  // The part of `order` that shard `index` of `count` holds.
  // REQUIRES: 1 <= index <= count.
  ShardRange(const SetOrder& order, int index, int count);

  // Whether the unit that leads with `first` (and, for k >= 3, `second`)
  // lies in the shard. For k = 1 ask with (0, 0); for k = 2 with (a, 0).
  bool Contains(int first, int second) const {
    const std::int64_t key = Key(first, second);
    return lo_ <= key && key < hi_;
  }
  // Whether the shard holds no unit that leads with `first` (k >= 2).
  bool Misses(int first) const { return Key(first + 1, 0) <= lo_ || hi_ <= Key(first, 0); }
  // Whether it holds every unit that leads with `first` and a second member
  // from secondLo to secondHi (k >= 3): the units lie in it contiguously.
  bool Holds(int first, int secondLo, int secondHi) const {
    return Contains(first, secondLo) && Contains(first, secondHi);
  }
  // Estimated work (units as above) and number of sets in the shard.
  SetTally work() const { return work_; }
  SetTally sets() const { return sets_; }

 private:
  std::int64_t Key(int first, int second) const {
    return static_cast<std::int64_t>(first) * (stride_) + second;
  }

  std::int64_t stride_ = 1;
  std::int64_t lo_ = 0;  // keys of the units held: lo_ <= key < hi_
  std::int64_t hi_ = 0;
  SetTally work_ = 0;
  SetTally sets_ = 0;
};

}  // namespace quoralt
