#include "analysis/graph/epoch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quoralt {
namespace {

// A mark set in one epoch is never taken for one of a later epoch, across
// many wraps of a small counter; `clear` runs exactly when the counter
// comes to its limit.
TEST(EpochTest, MarksNeverSurviveAWrap) {
  for (std::uint32_t limit : {2u, 3u, 7u}) {
    Epoch epoch(limit);
    std::vector<std::uint32_t> marks(4, 0);
    int clears = 0;
    auto clear = [&] {
      ++clears;
      std::fill(marks.begin(), marks.end(), 0);
    };
    for (int round = 0; round < 50; ++round) {
      epoch.Advance(clear);
      ASSERT_GE(epoch.value(), 1u);
      ASSERT_LT(epoch.value(), limit);
      for (std::uint32_t m : marks) ASSERT_NE(m, epoch.value()) << "limit " << limit;
      marks[round % marks.size()] = epoch.value();
    }
    EXPECT_EQ(clears, static_cast<int>(49 / (limit - 1))) << "limit " << limit;
  }
}

// The same for both values of a pair: an earlier epoch's marks, of
// either kind, lie below the current first value.
TEST(EpochTest, PairMarksStayBelowTheCurrentPair) {
  for (std::uint32_t limit : {3u, 4u, 7u}) {
    EpochPair epoch(limit);
    std::vector<std::uint32_t> marks(5, 0);
    for (int round = 0; round < 50; ++round) {
      epoch.Advance([&] { std::fill(marks.begin(), marks.end(), 0); });
      ASSERT_GE(epoch.first(), 1u);
      ASSERT_EQ(epoch.second(), epoch.first() + 1);
      ASSERT_LT(epoch.second(), limit);
      for (std::uint32_t m : marks) ASSERT_LT(m, epoch.first()) << "limit " << limit;
      marks[round % marks.size()] = round % 2 ? epoch.first() : epoch.second();
    }
  }
}

}  // namespace
}  // namespace quoralt
