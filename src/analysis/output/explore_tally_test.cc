#include "analysis/output/explore_tally.h"

#include <gtest/gtest.h>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

SealRisks Waiting(std::vector<int> inside, std::vector<int> around, bool provisional = true) {
  SealRisks seal;
  seal.unexplored = std::move(inside);
  seal.unexploredAround = std::move(around);
  seal.provisional = provisional;
  return seal;
}

// The chain 1 > 2 > 3 > 4 > 5: sector s lies s - 1 warps from center 1.
TEST(ExploreTallyTest, RanksBySettledRegionsThenDistance) {
  auto db = MakeMap({{1, {2}}, {2, {3}}, {3, {4}}, {4, {5}}});
  const RegionDetailer detailer(*db, 5, 1);
  ExploreTally tally(5);
  auto add = [&](const SealRisks& seal, const std::string& label) {
    tally.Add(seal.provisional, seal.unexplored, seal.unexploredAround, label);
  };
  add(Waiting({4}, {3}), "a");
  add(Waiting({4}, {3}), "a");  // the same region again: once
  add(Waiting({}, {5}), "b");
  add(Waiting({}, {4}), "c");
  add(Waiting({2}, {}, false), "d");  // sure: waits on nothing
  add(Waiting({}, {}), "e");          // provisional for an unreached sector alone
  for (char i = '0'; i < '8'; ++i) add(Waiting({}, {5}), std::string{'f', i});

  EXPECT_EQ(tally.provisionalRegions(), 12);
  EXPECT_EQ(tally.sectorsWaitedOn(), 3);
  const std::vector<ExploreTally::Lead> best = tally.Best(2, detailer);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].sector, 5);
  EXPECT_EQ(best[0].regions, 9);
  EXPECT_EQ(best[0].fromCenter, 4);
  EXPECT_EQ(best[0].labels, (std::vector<std::string>{"b", "f0", "f1", "f2", "f3", "f4"}));
  EXPECT_EQ(best[1].sector, 4);  // two regions, as 3 has one
  EXPECT_EQ(best[1].regions, 2);
  EXPECT_EQ(best[1].labels, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(tally.Best(10, detailer).size(), 3u);
}

}  // namespace
}  // namespace quoralt
