#include "analysis/output/region_details.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "analysis/default_engine.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"
#include "database/sector_explored.h"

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

TEST(RegionDetailsTest, PortsTradeWhenEachSellsWhatTheOtherBuys) {
  const struct {
    int a, b;
    bool trade;
  } cases[] = {
      {1, 2, true},   // BBS sells equipment to BSB, which sells it organics
      {2, 3, true},   // BSB and SBB: organics one way, fuel ore the other
      {4, 1, true},   // SSB and BBS
      {4, 5, true},   // SSB and SBS
      {1, 1, false},  // the same class buys and sells the same
      {2, 6, false},  // BSB and BSS both sell organics, and BSS buys nothing BSB sells
      {7, 8, false},  // SSS sells all, BBB buys all: one way only
      {7, 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortsTrade(c.a, c.b), c.trade) << c.a << " " << c.b;
    EXPECT_EQ(PortsTrade(c.b, c.a), c.trade) << c.b << " " << c.a;
  }
  EXPECT_STREQ(PortClassName(0), "class 0");
  EXPECT_STREQ(PortClassName(3), "SBB");
}

// What the checks below looked at.
struct Seen {
  int described = 0;
  int withWaysOut = 0;
  int oneWay = 0;
  int doorsHolding = 0;  // doors that alone hold some sector back
  int tradePairs = 0;
  int nextTo = 0;  // regions next to sector 1, the dock or a class 0 port
};

// The distances, ways out and unexplored sectors of every set `engine`
// reports for `query` on `db`, against a computation straight from the
// map's warp slots: breadth first from every sector, the doors from a walk
// with the set closed, and every warp out of the region looked at one by
// one.
void CheckAgainstTheWarps(const SectorDatabase& db, const BlockingSetEngine& engine,
                          SearchQuery query, Seen& seen) {
  const int n = query.sectorCount;
  const int center = query.center;
  std::vector<std::set<int>> warps(n + 1);
  for (int s = 1; s <= n; ++s) {
    const SectorRecord& record = db.sectors[s];
    for (int i = 1; i <= record.warpCount; ++i) {
      const int t = record.warps[i];
      if (t >= 1 && t <= n && t != s) warps[s].insert(t);
    }
  }
  // Warps from a to b: far[a][b]; -1 for no way.
  std::vector<std::vector<int>> far(n + 1, std::vector<int>(n + 1, -1));
  for (int a = 1; a <= n; ++a) {
    std::vector<int> queue{a};
    far[a][a] = 0;
    for (std::size_t h = 0; h < queue.size(); ++h) {
      for (int t : warps[queue[h]]) {
        if (far[a][t] < 0) {
          far[a][t] = far[a][queue[h]] + 1;
          queue.push_back(t);
        }
      }
    }
  }
  for (int s = 1; s <= n; ++s) {
    for (int t : warps[s]) seen.oneWay += warps[t].count(s) == 0 ? 1 : 0;
  }
  CollectingFormat found;
  query.format = &found;
  RunEngine(engine, db, query);
  const RegionDetailer detailer(db, n, center);
  std::map<int, int> cutAlone;  // door: how many sectors it cuts off alone
  for (const auto& [members, region] : found.sets) {
    const std::set<int> closed(members.begin(), members.end());
    const std::set<int> inside(region.begin(), region.end());
    // Reached with the set closed: a closed sector is reached, not left.
    std::vector<char> reached(n + 1, 0);
    std::vector<int> queue{center};
    reached[center] = 1;
    for (std::size_t h = 0; h < queue.size(); ++h) {
      if (closed.count(queue[h]) != 0) continue;
      for (int t : warps[queue[h]]) {
        if (!reached[t]) {
          reached[t] = 1;
          queue.push_back(t);
        }
      }
    }
    std::vector<int> doors;
    for (int m : members) {
      bool intoRegion = false;
      for (int t : warps[m]) intoRegion = intoRegion || inside.count(t) != 0;
      if (reached[m] && intoRegion) doors.push_back(m);
    }
    auto nearest = [&](int from, int to) {  // from < 0: each door to `to`
      int best = -1;
      for (int d : doors) {
        const int w = from > 0 ? far[from][d] : far[d][to];
        if (w >= 0 && (best < 0 || w < best)) best = w;
      }
      return best;
    };
    std::vector<std::pair<int, int>> waysOut;
    std::vector<int> unexplored;
    for (int s : region) {
      if (!SectorExplored(db, s)) unexplored.push_back(s);
      for (int t : warps[s]) {
        if (inside.count(t) == 0 && !std::binary_search(doors.begin(), doors.end(), t)) {
          waysOut.emplace_back(s, t);
        }
      }
    }
    const int dock = db.spaceDock;
    // Each door closed alone, and the sectors it cuts off.
    std::vector<int> holds;
    for (int door : doors) {
      auto [held, added] = cutAlone.try_emplace(door, 0);
      if (added) held->second = BruteForceSeal(db, n, center, {door}).protectedSectors.size();
      holds.push_back(held->second);
    }
    std::vector<std::pair<int, int>> pairs;
    for (int a : region) {
      for (int b : region) {
        const int pa = db.sectors[a].portClass;
        const int pb = db.sectors[b].portClass;
        if (a < b && pa >= 1 && pa <= 8 && pb >= 1 && pb <= 8 && warps[a].count(b) != 0 &&
            warps[b].count(a) != 0 && PortsTrade(pa, pb)) {
          pairs.emplace_back(a, b);
        }
      }
    }
    std::set<int> near(region.begin(), region.end());
    near.insert(doors.begin(), doors.end());
    auto nextTo = [&](auto is) {
      for (int x : near) {
        if (is(x)) return true;
        for (int t = 1; t <= n; ++t) {
          if (is(t) && (warps[x].count(t) != 0 || warps[t].count(x) != 0)) return true;
        }
      }
      return false;
    };
    const RegionDetails d = detailer.Describe(members, region);
    EXPECT_EQ(d.doorHolds, holds);
    EXPECT_EQ(d.tradePairs, pairs);
    EXPECT_EQ(d.nextToSectorOne, nextTo([](int t) { return t == 1; }));
    EXPECT_EQ(d.nextToDock, dock > 0 && nextTo([&](int t) { return t == dock; }));
    EXPECT_EQ(d.nextToClassZero, nextTo([&](int t) { return db.sectors[t].portClass == 0; }));
    EXPECT_EQ(d.dockKnown, dock > 0);
    for (int h : holds) seen.doorsHolding += h > 0 ? 1 : 0;
    seen.tradePairs += static_cast<int>(pairs.size());
    seen.nextTo += d.nextToSectorOne || d.nextToDock || d.nextToClassZero ? 1 : 0;
    ASSERT_EQ(d.doors, doors);
    EXPECT_EQ(d.centerToDoor, nearest(center, 0));
    EXPECT_EQ(d.doorToCenter, nearest(-1, center));
    EXPECT_EQ(d.dockToDoor, dock > 0 ? nearest(dock, 0) : -1);
    EXPECT_EQ(d.doorToDock, dock > 0 ? nearest(-1, dock) : -1);
    EXPECT_EQ(d.waysOut, waysOut);
    EXPECT_EQ(d.unexplored, unexplored);
    ++seen.described;
    seen.withWaysOut += waysOut.empty() ? 0 : 1;
  }
}

// Random maps with one-way warps, dead ends and bubbles, ports of every
// class; the Space Dock anywhere, or unknown.
TEST(RegionDetailsTest, DistancesAndWaysOutMatchAComputationFromTheWarps) {
  Seen seen;
  std::mt19937 random(3);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 12 + static_cast<int>(seed % 5) * 6;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    db->spaceDock = static_cast<SectorNumber>(seed % 4 == 0 ? 0 : 1 + seed * 7 % n);
    for (int s = 1; s <= n; ++s) {
      db->sectors[s].portClass = static_cast<std::int8_t>(static_cast<int>(random() % 12) - 3);
      if (db->sectors[s].portClass < 0) db->sectors[s].portClass = -1;
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    CheckAgainstTheWarps(
        *db, *MakeReferenceEngine(),
        MakeQuery(n, 1 + static_cast<int>(seed % 3), 0, 1 + static_cast<int>(seed % 3)), seen);
  }
  // The maps hold what the fields are about.
  EXPECT_GT(seen.described, 300);
  EXPECT_GT(seen.withWaysOut, 20);
  EXPECT_GT(seen.oneWay, 100);
  EXPECT_GT(seen.doorsHolding, 100);
  EXPECT_GT(seen.tradePairs, 20);
  EXPECT_GT(seen.nextTo, 100);
}

// The sample universe, from Terra and from the Space Dock.
TEST(RegionDetailsTest, DistancesAndWaysOutMatchOnTheSampleUniverse) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  Seen seen;
  for (int center : {1, static_cast<int>(db->spaceDock)}) {
    for (auto [minimum, k] : {std::pair{3, 1}, std::pair{25, 2}}) {
      SCOPED_TRACE("center " + std::to_string(center) + " k " + std::to_string(k));
      CheckAgainstTheWarps(*db, *MakeDefaultEngine(), MakeQuery(MaxSector, center, minimum, k),
                           seen);
    }
  }
  EXPECT_GT(seen.described, 500);
  EXPECT_GT(seen.withWaysOut, 10);
}

}  // namespace
}  // namespace quoralt
