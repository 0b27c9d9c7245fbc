// The center's regions against a model (every set of at most k members,
// closed by a search), and the reports written from them against the
// reference's bytes.
#include "analysis/engine/center_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/graph/reachability.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// What the center reaches with `closed` entered but never left.
std::vector<bool> Reached(const WarpGraph& graph, int center, const std::vector<bool>& closed) {
  std::vector<bool> reached(static_cast<std::size_t>(graph.sectorCount) + 1, false);
  std::vector<int> queue{center};
  reached[center] = true;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int s = queue[head];
    if (closed[s]) continue;
    for (const auto w : graph.succ[s]) {
      if (!reached[w]) {
        reached[w] = true;
        queue.push_back(w);
      }
    }
  }
  return reached;
}

using Region = std::pair<std::vector<int>, std::vector<std::uint64_t>>;

std::vector<Region> Sorted(const std::vector<CenterRegion>& regions) {
  std::vector<Region> sorted;
  for (const CenterRegion& region : regions) sorted.emplace_back(region.members, region.cut.words);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Every set B of at most k sectors that the center reaches whole with B
// closed, within the limit.
std::vector<Region> ModelRegions(const WarpGraph& graph, const SectorBits& base, int center, int k,
                                 int limit) {
  const int n = graph.sectorCount;
  std::vector<Region> regions;
  std::vector<int> members;
  std::vector<bool> closed(static_cast<std::size_t>(n) + 1, false);
  std::function<void(int)> choose = [&](int from) {
    const std::vector<bool> reached = Reached(graph, center, closed);
    int size = 0;
    bool whole = true;
    SectorBits cut = base;
    for (int s = 1; s <= n; ++s) {
      if (!reached[s]) continue;
      ++size;
      cut.words[s >> 6] &= ~(std::uint64_t{1} << (s & 63));
    }
    for (const int m : members) whole = whole && reached[m];
    if (whole && size <= limit) regions.emplace_back(members, cut.words);
    if (static_cast<int>(members.size()) == k) return;
    for (int s = from; s <= n; ++s) {
      if (s == center) continue;
      members.push_back(s);
      closed[s] = true;
      choose(s + 1);
      closed[s] = false;
      members.pop_back();
    }
  };
  choose(1);
  std::sort(regions.begin(), regions.end());
  return regions;
}

SectorBits BaseOf(const WarpGraph& graph, int center) {
  const std::vector<bool> reached = Reached(
      graph, center, std::vector<bool>(static_cast<std::size_t>(graph.sectorCount) + 1, false));
  SectorBits base(graph.sectorCount);
  for (int s = 1; s <= graph.sectorCount; ++s) {
    if (reached[s]) base.Set(s);
  }
  return base;
}

// Centers worth trying: those with one or two ways out first, then 1.
std::vector<int> FewExitCenters(const WarpGraph& graph) {
  std::vector<int> centers;
  for (int exits = 1; exits <= 2; ++exits) {
    for (int s = 1; s <= graph.sectorCount && static_cast<int>(centers.size()) < 2 * exits; ++s) {
      if (graph.OutDegree(s) == exits) centers.push_back(s);
    }
  }
  centers.push_back(1);
  return centers;
}

TEST(CenterRegionsTest, MatchTheModelForEveryLimitAndK) {
  constexpr CenterRegionBudget kUnbounded{~std::uint64_t{0}, ~std::uint64_t{0}, ~std::size_t{0}};
  int compared = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const int n = 9 + static_cast<int>(seed % 6);  // 9..14
    const WarpGraph graph = seed % 3 == 0   ? ArbitraryGraph(seed, n, 3)
                            : seed % 3 == 1 ? BuildWarpGraph(RandomMap(seed, n)->sectors, n)
                                            : BuildWarpGraph(SeparatorRichMap(seed, n)->sectors, n);
    for (const int center : FewExitCenters(graph)) {
      const SectorBits base = BaseOf(graph, center);
      const int reached = base.Count();
      for (int k = 1; k <= MaxCutVertices; ++k) {
        for (int limit = 1; limit <= reached; ++limit) {
          const auto regions = FindCenterRegions(graph, base, center, k, limit, kUnbounded);
          ASSERT_TRUE(regions.has_value());
          ASSERT_EQ(Sorted(*regions), ModelRegions(graph, base, center, k, limit))
              << "seed " << seed << " center " << center << " k " << k << " limit " << limit;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

// Two ways out of {1, 2, 3}: 2 4 6 7 and 3 5. Closing 2 leaves R = {1, 2,
// 3, 5} (5 warps back to the center), exactly the limit of 4; the way
// from 3 is one sector short of proving R must pass it.
TEST(CenterRegionsTest, AWayOutShortOfTheLimitProvesNothing) {
  auto db = MakeMap({{1, {2, 3}}, {2, {4}}, {3, {5}}, {4, {6}}, {5, {1}}, {6, {7}}, {7, {1}}});
  const WarpGraph graph = BuildWarpGraph(db->sectors, 7);
  const SectorBits base = BaseOf(graph, 1);
  const auto regions = FindCenterRegions(graph, base, 1, 1, 4, kCenterRegionBudget);
  ASSERT_TRUE(regions.has_value());
  ASSERT_EQ(regions->size(), 1u);
  EXPECT_EQ(regions->front().members, std::vector<int>{2});
  std::vector<int> cut;
  ListSectors(regions->front().cut, cut);
  EXPECT_EQ(cut, (std::vector<int>{4, 6, 7}));
}

TEST(CenterRegionsTest, GiveUpPastTheirBudget) {
  const int n = 14;
  const WarpGraph graph = ArbitraryGraph(3, n, 3);
  const SectorBits base = BaseOf(graph, 1);
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  EXPECT_FALSE(FindCenterRegions(graph, base, 1, 5, base.Count(), {50, kAll, 1000}));
  EXPECT_FALSE(FindCenterRegions(graph, base, 1, 5, base.Count(), {kAll, 64, 1000}));
  EXPECT_FALSE(FindCenterRegions(graph, base, 1, 5, base.Count(), {kAll, kAll, 2}));
  EXPECT_TRUE(FindCenterRegions(graph, base, 1, 5, base.Count(), {kAll, kAll, 1000}));
}

// An engine that must answer from the regions: its own plan is the
// reference's, and it counts how often that was needed.
class RegionsFirstEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    ++fellBack;
    return reference->Plan(setup);
  }
  mutable int fellBack = 0;
  std::unique_ptr<BlockingSetEngine> reference = MakeReferenceEngine();
};

int Reaches(const SectorDatabase& db, int center, int n) {
  auto base = std::make_unique<SectorSet>();
  std::string ignored;
  TextOutput quiet(MakeStringSink(ignored), false);
  return CountReachable(db.sectors, center, *base, quiet, n);
}

// Minimums from a third of the reach below it up to the universe's size,
// every k from 2, centers with one or two exits, threads and shards: the
// reference's bytes, and the regions answer wherever the minimum is near
// enough.
TEST(CenterRegionsTest, WriteTheReferencesReport) {
  const RegionsFirstEngine engine;
  const std::unique_ptr<BlockingSetEngine> reference = MakeReferenceEngine();
  int answered = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int n = 40 + static_cast<int>(seed) * 6;  // 46..76
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const WarpGraph graph = BuildWarpGraph(db->sectors, n);
    for (const int center : FewExitCenters(graph)) {
      const int reached = Reaches(*db, center, n);
      for (int k = 2; k <= (n <= 46 ? 5 : n <= 58 ? 4 : 3); ++k) {
        for (int minimum = reached - 1 - reached / 3; minimum <= n; minimum += 3) {
          SearchQuery query = MakeQuery(n, center, minimum, k);
          query.threads = 1 + static_cast<int>(seed % 3);
          const std::string where = "seed " + std::to_string(seed) + " center " +
                                    std::to_string(center) + " k " + std::to_string(k) +
                                    " minimum " + std::to_string(minimum);
          const std::string expected = RunEngine(*reference, *db, query);
          const int before = engine.fellBack;
          ASSERT_TRUE(RunEngine(engine, *db, query) == expected) << where;
          if (engine.fellBack == before) ++answered;
          std::string joined;
          for (int index = 1; index <= 3; ++index) {
            query.shardIndex = index;
            query.shardCount = 3;
            joined += RunEngine(engine, *db, query);
          }
          ASSERT_TRUE(joined == expected) << where << " in three shards";
        }
      }
    }
  }
  EXPECT_GT(answered, 200);
}

}  // namespace
}  // namespace quoralt
