#include "analysis/engine/shard.h"

#include <cassert>
#include <limits>
#include <vector>

namespace quoralt {
namespace {

// Where a cut falls: the first unit whose work before it is at least the
// cut's, and the work and sets before that unit.
struct Position {
  std::int64_t key = std::numeric_limits<std::int64_t>::max();  // max: past the last unit
  SetTally workBefore = 0;
  SetTally setsBefore = 0;
};

// The units grouped by first member: a group per first member a, holding
// the units (a, b) in order (one unit, b = 0, for k <= 2; for k = 1 a single
// group a = 0). Per-b suffix sums give a group's totals without walking it.
class UnitList {
 public:
  explicit UnitList(const SetOrder& order) : order_(order), n_(order.n()), k_(order.k()) {
    if (k_ >= 3) {
      suffixWork_.assign(n_ + 2, 0);
      suffixSets_.assign(n_ + 2, 0);
      for (int b = order.LastAt(1); b >= 1; --b) {
        suffixWork_[b] = suffixWork_[b + 1];
        suffixSets_[b] = suffixSets_[b + 1];
        if (b != order.center()) {
          suffixWork_[b] += UnitWork(b);
          suffixSets_[b] += order.Sets(b, 2);
        }
      }
    }
  }

  std::int64_t Stride() const { return n_ + 2; }

  SetTally TotalWork() const {
    if (k_ == 1) return 1;
    SetTally total = 0;
    ForGroups([&](int, SetTally work, SetTally) {
      total += work;
      return true;
    });
    return total;
  }

  Position Locate(SetTally cut) const {
    Position at;
    SetTally work = 0;
    SetTally sets = 0;
    ForGroups([&](int a, SetTally groupWork, SetTally groupSets) {
      if (work >= cut) {
        at.key = Key(a, 0);  // before every unit of a's group
        return false;
      }
      if (work + groupWork <= cut) {
        work += groupWork;
        sets += groupSets;
        return true;
      }
      // The cut falls inside a's group, which only happens for k >= 3; when
      // it falls inside the group's last unit, the next group holds the answer.
      for (int b = a + 1; b <= order_.LastAt(1); ++b) {
        if (b == order_.center()) continue;
        if (work >= cut) {
          at.key = Key(a, b);
          return false;
        }
        work += UnitWork(b);
        sets += order_.Sets(b, 2);
      }
      return true;
    });
    at.workBefore = work;
    at.setsBefore = sets;
    return at;
  }

 private:
  std::int64_t Key(int a, int b) const { return static_cast<std::int64_t>(a) * Stride() + b; }
  // The work of a unit (a, b), k >= 3: its prefixes of k - 1 members.
  std::uint64_t UnitWork(int b) const { return order_.Prefixes(b, 2, k_ - 1); }

  // Calls visit(a, work, sets) for each group in order while it returns true.
  template <typename Visit>
  void ForGroups(Visit visit) const {
    if (k_ == 1) {
      visit(0, 1, order_.Total());
      return;
    }
    for (int a = 1; a <= order_.LastAt(0); ++a) {
      if (a == order_.center()) continue;
      const bool more = k_ == 2 ? visit(a, 1, order_.Sets(a, 1))
                                : visit(a, suffixWork_[a + 1], suffixSets_[a + 1]);
      if (!more) return;
    }
  }

  const SetOrder& order_;
  int n_;
  int k_;
  std::vector<SetTally> suffixWork_;  // k >= 3: work of the units (., b') with b' >= b
  std::vector<SetTally> suffixSets_;  // k >= 3: their sets
};

}  // namespace

ShardRange::ShardRange(const SetOrder& order, int index, int count) {
  assert(1 <= index && index <= count);
  UnitList units(order);
  stride_ = units.Stride();
  const SetTally total = units.TotalWork();
  const auto cutBefore = [&](int j) {  // ceil(j * total / count)
    return (static_cast<SetTally>(j) * total + static_cast<SetTally>(count) - 1) /
           static_cast<SetTally>(count);
  };
  const Position lo = units.Locate(cutBefore(index - 1));
  const Position hi = units.Locate(cutBefore(index));
  lo_ = lo.key;
  hi_ = hi.key;
  work_ = hi.workBefore - lo.workBefore;
  sets_ = hi.setsBefore - lo.setsBefore;
}

}  // namespace quoralt
