#include "analysis/engine/shard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/engine/set_order.h"

namespace quoralt {
namespace {

// The parts carry about equal work: on a full universe at k = 3 and 4 no
// shard is off its share by more than the largest unit (a first and second
// member, at most C(998, k - 3) prefixes).
TEST(ShardTest, ShardsCarryEqualWork) {
  for (int k : {3, 4}) {
    const SetTally unit = SetCount(MaxSector - 3, k - 3);
    const SetOrder order(MaxSector, 455, k);
    const SetTally total = ShardRange(order, 1, 1).work();
    for (int count : {2, 7, 64}) {
      SetTally sum = 0;
      for (int index = 1; index <= count; ++index) {
        const SetTally work = ShardRange(order, index, count).work();
        sum += work;
        EXPECT_LE(work, total / count + unit) << "k " << k << " shard " << index << "/" << count;
        EXPECT_GE(work + unit, total / count) << "k " << k << " shard " << index << "/" << count;
      }
      EXPECT_EQ(sum, total);
    }
  }
}

// On 30,000 sectors at k = 5, where the order passes 2^64 sets: each
// shard's count is that of the units it holds, counted a first member at a
// time where a shard holds the whole first member; every unit is in one
// shard, the shards in order; and they add up to the whole order.
TEST(ShardTest, ShardsOfTheLargestOrderHoldItsSetsOnce) {
  const int k = MaxCutVertices;
  const SetOrder order(MaxUniverse, 7, k);
  const int count = 5;
  std::vector<ShardRange> shards;
  for (int index = 1; index <= count; ++index) shards.emplace_back(order, index, count);
  const auto shardOf = [&](int a, int b) {
    int holder = -1;
    for (int j = 0; j < count; ++j) {
      if (!shards[j].Contains(a, b)) continue;
      EXPECT_EQ(holder, -1) << a << "," << b << " is in two shards";
      holder = j;
    }
    EXPECT_NE(holder, -1) << a << "," << b << " is in no shard";
    return holder;
  };
  std::vector<SetTally> held(count, 0);
  int last = 0;  // the shard of the unit before
  for (int a = 1; a <= order.LastAt(0); ++a) {
    if (a == order.center()) continue;
    const int firstUnit = a + 1 == order.center() ? a + 2 : a + 1;
    const int lo = shardOf(a, firstUnit);
    const int hi = shardOf(a, order.LastAt(1));
    ASSERT_LE(last, lo);
    if (lo == hi) {
      held[lo] += SetCount(order.CandidatesAbove(a), k - 1);
    } else {  // the group is cut: unit by unit
      for (int b = firstUnit; b <= order.LastAt(1); ++b) {
        if (b == order.center()) continue;
        const int j = shardOf(a, b);
        ASSERT_LE(lo, j);
        held[j] += SetCount(order.CandidatesAbove(b), k - 2);
      }
    }
    last = hi;
  }
  EXPECT_EQ(last, count - 1);
  SetTally sum = 0;
  for (int j = 0; j < count; ++j) {
    EXPECT_EQ(shards[j].sets(), held[j]) << "shard " << j + 1;
    sum += shards[j].sets();
  }
  EXPECT_EQ(sum, order.Total());
}

}  // namespace
}  // namespace quoralt
