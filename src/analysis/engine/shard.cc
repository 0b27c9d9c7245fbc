#include "analysis/engine/shard.h"

#include <cassert>
#include <limits>
#include <vector>

#include "analysis/engine/engine.h"

namespace quoralt {
namespace {

__extension__ using Wide = unsigned __int128;

// Where a cut falls: the first unit whose work before it is at least the
// cut's, and the work and sets before that unit.
struct Position {
  std::int64_t key = std::numeric_limits<std::int64_t>::max();  // max: past the last unit
  std::uint64_t workBefore = 0;
  std::uint64_t setsBefore = 0;
};

// The units grouped by first member: a block per first member a, holding
// the units (a, b) in order (one unit, b = 0, for k <= 2; for k = 1 a single
// block a = 0). Per-b suffix sums give a block's totals without walking it.
class UnitList {
 public:
  explicit UnitList(const SearchQuery& q) : n_(q.sectorCount), k_(q.k), center_(q.center) {
    above_.assign(n_ + 2, 0);
    for (int s = n_ - 1; s >= 0; --s) above_[s] = above_[s + 1] + (s + 1 != center_ ? 1 : 0);
    if (k_ >= 3) {
      suffixWork_.assign(n_ + 2, 0);
      suffixSets_.assign(n_ + 2, 0);
      for (int b = n_ - k_ + 2; b >= 1; --b) {
        suffixWork_[b] = suffixWork_[b + 1];
        suffixSets_[b] = suffixSets_[b + 1];
        if (b != center_) {
          suffixWork_[b] += SetCount(above_[b], k_ - 3);
          suffixSets_[b] += SetCount(above_[b], k_ - 2);
        }
      }
    }
  }

  std::int64_t Stride() const { return n_ + 2; }

  std::uint64_t TotalWork() const {
    if (k_ == 1) return 1;
    std::uint64_t total = 0;
    ForBlocks([&](int, std::uint64_t work, std::uint64_t) {
      total += work;
      return true;
    });
    return total;
  }

  Position Locate(std::uint64_t cut) const {
    Position at;
    std::uint64_t work = 0;
    std::uint64_t sets = 0;
    ForBlocks([&](int a, std::uint64_t blockWork, std::uint64_t blockSets) {
      if (work >= cut) {
        at.key = Key(a, 0);  // before every unit of a's block
        return false;
      }
      if (work + blockWork <= cut) {
        work += blockWork;
        sets += blockSets;
        return true;
      }
      // The cut falls inside a's block, which only happens for k >= 3; when
      // it falls inside the block's last unit, the next block holds the answer.
      for (int b = a + 1; b <= n_ - k_ + 2; ++b) {
        if (b == center_) continue;
        if (work >= cut) {
          at.key = Key(a, b);
          return false;
        }
        work += SetCount(above_[b], k_ - 3);
        sets += SetCount(above_[b], k_ - 2);
      }
      return true;
    });
    at.workBefore = work;
    at.setsBefore = sets;
    return at;
  }

 private:
  std::int64_t Key(int a, int b) const { return static_cast<std::int64_t>(a) * Stride() + b; }

  // Calls visit(a, work, sets) for each block in order while it returns true.
  template <typename Visit>
  void ForBlocks(Visit visit) const {
    if (k_ == 1) {
      visit(0, 1, SetCount(above_[0], 1));
      return;
    }
    for (int a = 1; a <= n_ - k_ + 1; ++a) {
      if (a == center_) continue;
      const bool more = k_ == 2 ? visit(a, 1, SetCount(above_[a], 1))
                                : visit(a, suffixWork_[a + 1], suffixSets_[a + 1]);
      if (!more) return;
    }
  }

  int n_;
  int k_;
  int center_;
  std::vector<int> above_;                 // sectors s' > s that may be members, per s
  std::vector<std::uint64_t> suffixWork_;  // k >= 3: work of the units (., b') with b' >= b
  std::vector<std::uint64_t> suffixSets_;  // k >= 3: their sets
};

}  // namespace

ShardRange::ShardRange(const SearchQuery& query) {
  assert(1 <= query.shardIndex && query.shardIndex <= query.shardCount);
  if (query.k < 1 || query.k > MaxCutVertices) return;
  UnitList units(query);
  stride_ = units.Stride();
  const std::uint64_t total = units.TotalWork();
  const auto cutBefore = [&](int j) {  // ceil(j * total / count)
    const Wide count = static_cast<Wide>(query.shardCount);
    return static_cast<std::uint64_t>((static_cast<Wide>(j) * total + count - 1) / count);
  };
  const Position lo = units.Locate(cutBefore(query.shardIndex - 1));
  const Position hi = units.Locate(cutBefore(query.shardIndex));
  lo_ = lo.key;
  hi_ = hi.key;
  work_ = hi.workBefore - lo.workBefore;
  sets_ = hi.setsBefore - lo.setsBefore;
}

}  // namespace quoralt
