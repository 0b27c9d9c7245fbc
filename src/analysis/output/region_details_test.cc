#include "analysis/output/region_details.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// Keeps every reported set, for looking at what the engines found.
class CollectingFormat : public ReportFormat {
 public:
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override {
    std::lock_guard lock(mutex_);
    sets.push_back({std::vector<int>(members.begin(), members.end()),
                    std::vector<int>(protectedSectors.begin(), protectedSectors.end())});
    out += "x";
  }
  mutable std::vector<std::pair<std::vector<int>, std::vector<int>>> sets;

 private:
  mutable std::mutex mutex_;
};

// Door 4 leads into the region 5..8, 12, 13; member 5 is closed inside it,
// 9 touches it not, 10 is never reached. 8 and 12 lie three warps deep.
std::unique_ptr<SectorDatabase> RegionMap() {
  auto db = MakeMap({{1, {2, 3, 9}},
                     {2, {4, 1}},
                     {3, {1}},
                     {4, {5, 6, 2}},
                     {5, {6, 7}},
                     {6, {7, 13}},
                     {7, {8}},
                     {9, {1}},
                     {10, {4}},
                     {13, {12}}});
  db->sectors[6].portClass = 2;
  db->sectors[7].portClass = 2;
  db->sectors[12].portClass = 0;
  db->sectors[3].portClass = 1;  // outside the region
  db->spaceDock = 12;
  return db;
}

TEST(RegionDetailsTest, DescribesDoorsDepthPortsAndDock) {
  auto db = RegionMap();
  const std::vector<int> members = {4, 5, 9, 10};
  CollectingFormat found;
  SearchQuery query = MakeQuery(13, 1, 5, 4);
  query.format = &found;
  RunEngine(*MakeReferenceEngine(), *db, query);
  const std::vector<int> region = {5, 6, 7, 8, 12, 13};
  auto set = std::find_if(found.sets.begin(), found.sets.end(),
                          [&](const auto& s) { return s.first == members; });
  ASSERT_NE(set, found.sets.end());
  ASSERT_EQ(set->second, region);

  RegionDetails d = RegionDetailer(*db, 13, 1).Describe(members, region);
  EXPECT_EQ(d.doors, std::vector<int>({4}));
  EXPECT_EQ(d.distances, std::vector<int>({2, 3, 1, -1}));
  EXPECT_EQ(d.deepest, 8);
  EXPECT_EQ(d.deepestDistance, 3);
  EXPECT_EQ(d.portsByClass, (std::array<int, 9>{1, 0, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(d.dockProtected);

  RegionDetails none = RegionDetailer(*db, 13, 1).Describe(std::vector<int>{9}, {});
  EXPECT_TRUE(none.doors.empty());
  EXPECT_EQ(none.deepest, 0);
  EXPECT_FALSE(none.dockProtected);
}

// Every protected sector lies behind a door (an assertion checks that each
// is reached from one); a set that protects anything has at least one door,
// and no door is protected.
TEST(RegionDetailsTest, EveryReportedRegionHasDoorsOnRandomMaps) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const int n = 20 + static_cast<int>(seed % 4) * 10;
    auto db = RandomMap(seed, n);
    CollectingFormat found;
    SearchQuery query = MakeQuery(n, 1, 1, 2);
    query.format = &found;
    RunEngine(*MakeReferenceEngine(), *db, query);
    RegionDetailer detailer(*db, n, 1);
    for (const auto& [members, region] : found.sets) {
      RegionDetails d = detailer.Describe(members, region);
      ASSERT_FALSE(d.doors.empty()) << "seed " << seed;
      for (int door : d.doors) EXPECT_FALSE(std::binary_search(region.begin(), region.end(), door));
      EXPECT_GE(d.deepestDistance, 1);
    }
  }
}

}  // namespace
}  // namespace quoralt
