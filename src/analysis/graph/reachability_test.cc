#include "analysis/graph/reachability.h"

#include <gtest/gtest.h>

#include "analysis/testing/test_maps.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

struct Reach {
  int count;
  std::vector<int> sectors;
  std::string messages;
};

Reach Search(const SectorDatabase& db, int start) {
  Reach reach{0, {}, {}};
  auto set = std::make_unique<SectorSet>();
  set->fill(true);  // earlier content must not matter
  {
    TextOutput out(MakeStringSink(reach.messages), false);
    reach.count = CountReachable(db.sectors, start, *set, out, MaxSector);
  }
  for (int s = 1; s <= MaxSector; ++s) {
    if ((*set)[s]) reach.sectors.push_back(s);
  }
  return reach;
}

TEST(CountReachableTest, BlockedSectorsAreEnteredButNotLeft) {
  auto db =
      MakeMap({{1, {2, 3, 1}}, {2, {4, 1, 4}}, {3, {5}}, {4, {6}}, {5, {7}}, {7, {8}}, {9, {1}}});
  EXPECT_EQ(Search(*db, 1).sectors, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  db->sectors[4].flags |= BlockedFlag;
  db->sectors[5].flags |= BlockedFlag;
  db->sectors[7].flags |= BlockedFlag;  // reachable only through 5
  Reach reach = Search(*db, 1);
  EXPECT_EQ(reach.sectors, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(reach.count, 5);
  EXPECT_EQ(reach.messages, "");
  // One-way: 9 leads to 1, not back.
  EXPECT_EQ(Search(*db, 9).count, 6);
  // A blocked start sector reaches itself alone, like one without warps.
  db->sectors[1].flags |= BlockedFlag;
  EXPECT_EQ(Search(*db, 1).sectors, (std::vector<int>{1}));
  EXPECT_EQ(Search(*db, 8).sectors, (std::vector<int>{8}));
}

TEST(CountReachableTest, IgnoresSlotsBeyondTheCountAndSlotsWithoutASector) {
  auto db = MakeMap({{1, {2, 0, -4, 3}}, {2, {5}}});
  db->sectors[2].warps[2] = 6;  // beyond warpCount
  EXPECT_EQ(Search(*db, 1).sectors, (std::vector<int>{1, 2, 3, 5}));
}

TEST(CountReachableTest, NeverDropsASectorOnAWideMap) {
  // Sectors 1..166 each warp one way to 6s-4 .. 6s+1: more than 600 sectors
  // wait in the queue at once, and all 997 are found.
  auto db = MakeMap({});
  for (int s = 1; s <= 166; ++s) {
    db->sectors[s].warpCount = 6;
    for (int j = 1; j <= 6; ++j) db->sectors[s].warps[j] = static_cast<SectorNumber>(6 * s - 5 + j);
  }
  Reach reach = Search(*db, 1);
  EXPECT_EQ(reach.count, 997);
  EXPECT_EQ(reach.messages, "");
  db->sectors[721].warpCount = 1;
  db->sectors[721].warps[1] = 998;
  EXPECT_EQ(Search(*db, 1).count, 998);
}

TEST(CountReachableTest, RefusesAStartThatIsNoSector) {
  auto db = MakeMap({});
  EXPECT_THROW(Search(*db, 0), RunError);
}

TEST(BlockedMarksTest, MarkAndClearTouchOnlyTheBlockedBit) {
  auto db = MakeMap({});
  db->sectors[3].flags = 0x13;
  db->sectors[4].flags = 0x03;
  SectorSet set{};
  MarkBlocked(*db, set, MaxSector);
  EXPECT_EQ(db->sectors[4].flags, 0x03);
  set[4] = true;
  MarkBlocked(*db, set, MaxSector);
  set[4] = false;
  set[5] = true;
  MarkBlocked(*db, set, MaxSector);
  EXPECT_EQ(db->sectors[4].flags, 0x13);
  EXPECT_EQ(db->sectors[5].flags, 0x10);
  ClearBlocked(*db, MaxSector);
  EXPECT_EQ(db->sectors[3].flags, 0x03);
  EXPECT_EQ(db->sectors[4].flags, 0x03);
  EXPECT_EQ(db->sectors[5].flags, 0x00);
}

}  // namespace
}  // namespace quoralt
