#include "analysis/engine/set_order.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace quoralt {
namespace {

using Set = std::vector<int>;

// Every set of k members from 1..n without the center, in the order.
std::vector<Set> EverySet(int n, int center, int k) {
  std::vector<Set> sets;
  Set set;
  auto extend = [&](auto& self, int from) -> void {
    if (static_cast<int>(set.size()) == k) {
      sets.push_back(set);
      return;
    }
    for (int s = from; s <= n; ++s) {
      if (s == center) continue;
      set.push_back(s);
      self(self, s + 1);
      set.pop_back();
    }
  };
  extend(extend, 1);
  return sets;
}

std::string Decimal(SetTally v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

// Small orders, the center first, inside and last.
const std::tuple<int, int, int> kSmallOrders[] = {{1, 1, 1},   {5, 5, 1},  {8, 3, 2}, {9, 1, 3},
                                                  {10, 10, 4}, {11, 6, 5}, {7, 4, 5}, {6, 2, 5}};

// The sets a prefix leads, counted against the sets listed one by one; for
// a shorter length, the sets of that length it leads.
TEST(SetOrderTest, CountsTheSetsThatPrefixesLead) {
  for (const auto& [n, center, k] : kSmallOrders) {
    const SetOrder order(n, center, k);
    const std::string where =
        "n " + std::to_string(n) + " center " + std::to_string(center) + " k " + std::to_string(k);
    const std::vector<Set> sets = EverySet(n, center, k);
    EXPECT_EQ(order.Total(), sets.size()) << where;
    for (int length = 1; length <= k; ++length) {
      std::map<Set, std::uint64_t> led;  // by each prefix, the sets of `length` members
      for (const Set& set : EverySet(n, center, length)) {
        for (int depth = std::max(1, length - MaxCutVertices + 1); depth <= length; ++depth) {
          ++led[Set(set.begin(), set.begin() + depth)];
        }
      }
      for (const auto& [prefix, count] : led) {
        const int depth = static_cast<int>(prefix.size());
        EXPECT_EQ(order.Prefixes(prefix.back(), depth, length), count)
            << where << " depth " << depth << " length " << length;
      }
      EXPECT_EQ(order.Prefixes(1, length + 1, length), 0u) << where;
    }
  }
}

// The parts of a pair's sets cut by third member hold each of its sets
// once, in order; each part ends at the first third member at which its
// weight reaches the target, and the last holds the rest.
TEST(SetOrderTest, CutsAPairsSetsByThirdMember) {
  for (const auto& [n, center, k] : kSmallOrders) {
    if (k < 3) continue;
    const SetOrder order(n, center, k);
    const std::vector<Set> sets = EverySet(n, center, k);
    for (int weightLength : {k - 1, k}) {
      for (std::uint64_t target : {1u, 3u, 1000u}) {
        std::map<std::pair<int, int>, std::vector<int>> thirds;  // of each pair, with repeats
        for (const Set& set : sets) thirds[{set[0], set[1]}].push_back(set[2]);
        for (const auto& [pair, third] : thirds) {
          const std::string where =
              "n " + std::to_string(n) + " k " + std::to_string(k) + " pair " +
              std::to_string(pair.first) + "," + std::to_string(pair.second) + " target " +
              std::to_string(target) + " weight " + std::to_string(weightLength);
          std::size_t next = 0;  // the pair's next set
          for (int from = pair.second + 1;;) {
            const SetRange part =
                order.CutByThird(pair.first, pair.second, from, target, weightLength);
            if (!part.ByThird()) break;
            ASSERT_EQ(part.first, pair.first);
            ASSERT_EQ(part.secondLo, pair.second);
            ASSERT_EQ(part.secondHi, pair.second);
            ASSERT_LT(next, third.size()) << where;
            EXPECT_EQ(part.thirdLo, third[next]) << where;
            std::uint64_t weight = 0;
            std::uint64_t held = 0;
            for (int c = part.thirdLo; c <= part.thirdHi; ++c) {
              if (c == center) continue;
              EXPECT_LT(weight, target) << where << " the part goes on past its target";
              weight += order.Prefixes(c, 3, weightLength);
              held += order.Sets(c, 3);
            }
            while (next < third.size() && third[next] <= part.thirdHi) ++next;
            EXPECT_EQ(part.sets, held) << where;
            if (next < third.size()) {
              EXPECT_GE(weight, target) << where;
            }
            from = part.thirdHi + 1;
          }
          EXPECT_EQ(next, third.size()) << where;
        }
      }
    }
  }
}

// Past 2^64: the whole order of 30,000 sectors at k = 5 is C(29999, 5),
// checked with Python's math.comb; a first member's sets still fit in 64
// bits.
TEST(SetOrderTest, CountsTheLargestOrderExactly) {
  const SetOrder order(MaxUniverse, 1, MaxCutVertices);
  EXPECT_EQ(Decimal(order.Total()), "202398769123312568499");
  EXPECT_EQ(Decimal(SetOrder(MaxUniverse, MaxUniverse, 4).Total()), "33738751312437501");
  EXPECT_EQ(order.Sets(2, 1), 33734252662307505u);  // C(29998, 4)
  EXPECT_EQ(Decimal(SetCount(MaxUniverse, MaxCutVertices)), "202432507874625006000");
}

}  // namespace
}  // namespace quoralt
