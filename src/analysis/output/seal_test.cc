#include "analysis/output/seal.h"

#include <gtest/gtest.h>

#include <random>

#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

std::vector<int> V(std::initializer_list<int> sectors) { return sectors; }

// Door 2 holds the region 3, 4; sectors 6 to 9 are outside it. Which of them
// are explored decides each case.
//   1 <-> 2 -> 3 <-> 4 -> 6 <- 5 <-> 1,  7 -> 3,  1 -> 8 -> 9
std::unique_ptr<SectorDatabase> DoorMap(std::initializer_list<int> unexplored) {
  auto db = MakeMap({{1, {2, 5, 8}},
                     {2, {1, 3}},
                     {3, {4}},
                     {4, {3, 6}},
                     {5, {1, 6}},
                     {6, {}},
                     {7, {3}},
                     {8, {9}},
                     {9, {}}});
  for (int s : unexplored) db->sectors[s].explored = false;
  return db;
}

TEST(SealTest, NamesTheUnknownWarpsThatCouldOpenARegion) {
  const struct {
    const char* name;
    std::initializer_list<int> unexplored;
    std::vector<int> members;
    std::vector<int> inside, around, unreachedIn;
    bool provisional;
  } cases[] = {
      {"fully explored: sure, though 7 has a warp in", {}, V({2}), {}, {}, {}, false},
      {"a warp out to reached unexplored 6: the likely way back",
       {6},
       V({2}),
       {},
       V({6}),
       V({7}),
       true},
      {"unexplored 9 elsewhere: 7, unreached, may be reached", {9}, V({2}), {}, {}, V({7}), true},
      {"unexplored inside with 9 reached", {4, 9}, V({2}), V({4}), {}, V({7}), true},
      {"the only unexplored sector inside: nothing unknown is passed",
       {4},
       V({2}),
       V({4}),
       {},
       V({7}),
       false},
      {"unexplored 6 closed as a member opens nothing", {6}, V({2, 6}), {}, {}, V({7}), false},
      {"unexplored 9 cut off by member 8: nothing unknown is passed",
       {9},
       V({2, 8}),
       V({9}),
       {},
       V({7}),
       false},
      {"unreached 7 as a member", {6}, V({2, 7}), {}, V({6}), {}, true},
  };
  for (const auto& c : cases) {
    auto db = DoorMap(c.unexplored);
    const WarpGraph graph = BuildWarpGraph(db->sectors, 9);
    const SealCheck check(*db, graph, 1);
    const BruteSeal brute = BruteForceSeal(*db, 9, 1, c.members);
    const SealRisks risks = check.Judge(c.members, brute.protectedSectors);
    EXPECT_EQ(risks.unexplored, c.inside) << c.name;
    EXPECT_EQ(risks.unexploredAround, c.around) << c.name;
    EXPECT_EQ(risks.unreachedIn, c.unreachedIn) << c.name;
    EXPECT_EQ(risks.provisional, c.provisional) << c.name;
  }
}

// Every judgement, in both its forms, against walks with the set closed, on
// random maps with unexplored sectors, one-way warps and centers that are
// not sector 1.
TEST(SealTest, MatchesWalksWithTheSetClosedOnRandomMaps) {
  std::mt19937 random(11);
  int provisional = 0;
  int sure = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 12 + static_cast<int>(seed % 30);
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    // Hide some explored sectors' warps, as a partial capture would.
    for (int s = 1; s <= n; ++s) {
      if (random() % 7 == 0) db->sectors[s].explored = false;
    }
    const WarpGraph graph = BuildWarpGraph(db->sectors, n);
    const int center = 1 + static_cast<int>(random() % n);
    const SealCheck check(*db, graph, center);
    for (int trial = 0; trial < 60; ++trial) {
      std::vector<int> members;
      const int k = 1 + static_cast<int>(random() % 3);
      while (static_cast<int>(members.size()) < k) {
        const int s = 1 + static_cast<int>(random() % n);
        if (s != center && std::find(members.begin(), members.end(), s) == members.end()) {
          members.push_back(s);
        }
      }
      std::sort(members.begin(), members.end());
      const BruteSeal brute = BruteForceSeal(*db, n, center, members);
      const SealRisks risks = check.Judge(members, brute.protectedSectors);
      SectorBits bits(n);
      for (int s : brute.protectedSectors) bits.Set(s);
      const std::string where = "seed " + std::to_string(seed) + " trial " + std::to_string(trial);
      ASSERT_EQ(risks.unexplored, brute.unexplored) << where;
      ASSERT_EQ(risks.unexploredAround, brute.unexploredAround) << where;
      ASSERT_EQ(risks.unreachedIn, brute.unreachedIn) << where;
      ASSERT_EQ(risks.provisional, brute.provisional) << where;
      ASSERT_EQ(check.Provisional(members, brute.protectedSectors), brute.provisional) << where;
      ASSERT_EQ(check.Provisional(members, bits), brute.provisional) << where;
      ++(brute.provisional ? provisional : sure);
    }
  }
  EXPECT_GT(provisional, 100);  // the maps exercise both answers
  EXPECT_GT(sure, 100);
}

}  // namespace
}  // namespace quoralt
