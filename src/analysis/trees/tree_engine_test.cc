#include "analysis/trees/tree_engine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analysis/graph/reachability.h"
#include "analysis/output/report_format.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

TEST(TreeEngineTest, MatchesTheReferenceOnFullUniverses) {
  auto reference = MakeReferenceEngine();
  auto fast = MakeTreeEngine();
  for (unsigned seed : {7u, 8u}) {
    auto db = RandomMap(seed, MaxSector);
    for (int k = 1; k <= 2; ++k) {
      SearchQuery query = MakeQuery(MaxSector, 1 + static_cast<int>(seed), k == 1 ? 0 : 5, k);
      ASSERT_EQ(RunEngine(*fast, *db, query), RunEngine(*reference, *db, query))
          << "seed " << seed << " k " << k;
    }
  }
}

// Started at a lead (as a plan that takes the order over is), the trees'
// tasks hold the shard's sets from the lead on, and their shares of the
// work add up to what the lead leaves.
TEST(TreeEngineTest, TakesTheOrderOverAtALead) {
  auto db = RandomMap(4, 36);
  for (int k : {3, 4, 5}) {
    for (const auto& [index, count] : {std::pair{1, 1}, {1, 2}, {2, 2}}) {
      SearchQuery query = MakeQuery(36, 1, 2, k);
      query.shardIndex = index;
      query.shardCount = count;
      const std::string whole = RunEngine(*MakeReferenceEngine(), *db, query);
      for (const Lead lead : {Lead{2, 3, 0}, Lead{3, 10, 20}, Lead{10, 11, 12}, Lead{5, 30, 33}}) {
        if (k == 3 && lead.third != 0) continue;  // the trees cut pairs by third from k = 4
        const TakenOver taken = TakeOver(*db, query, lead, 0.25, MakeTreePlan);
        std::ostringstream where;
        where << "k " << k << " shard " << index << "/" << count << " lead " << lead.first << ","
              << lead.second << "," << lead.third;
        EXPECT_NEAR(taken.work, taken.sets == 0 ? 0 : 0.75, 1e-9) << where.str();
        EXPECT_TRUE(RunStartedAt(*db, query, lead, MakeTreePlan) == LinesFrom(whole, lead))
            << where.str();
      }
    }
  }
}

// The trees alone, without the answer from the center's regions that
// every search near the universe takes first.
class TreesAlone : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    return MakeTreePlan(setup);
  }
  bool TakesShortcuts() const override { return false; }
};

// Centers with one and with two exits, where a prefix holding every exit
// makes every completion pass, closing one exit of two moves most of the
// tree (which is then built instead), and from some member on the center
// reaches nearly everything through lower-numbered sectors, so that the
// rest of a loop is skipped. Minimums from 0 up past the most any set
// protects, each against the reference.
TEST(TreeEngineTest, MatchesTheReferenceAtCentersWithFewExits) {
  struct Map {
    unsigned seed;
    int n;
    int k;
  };
  for (const Map map : {Map{21, 160, 3}, Map{22, 150, 3}, Map{23, 48, 4}, Map{24, 26, 5}}) {
    auto db = RandomMap(map.seed, map.n);
    const WarpGraph graph = BuildWarpGraph(db->sectors, map.n);
    for (int exits : {1, 2}) {
      int center = 0;
      for (int s = 1; s <= map.n && center == 0; ++s) {
        if (graph.OutDegree(s) == exits) center = s;
      }
      if (center == 0) continue;
      auto base = std::make_unique<SectorSet>();
      std::string ignored;
      TextOutput quiet(MakeStringSink(ignored), false);
      const int reached = CountReachable(db->sectors, center, *base, quiet, map.n);
      const int most = reached - 1 - exits;
      for (int minimum : {0, most / 8, most / 2, most - 12, most - 4, most - 1, most, map.n}) {
        SearchQuery query = MakeQuery(map.n, center, minimum, map.k);
        query.threads = 2;
        ASSERT_TRUE(RunEngine(TreesAlone(), *db, query) ==
                    RunEngine(*MakeReferenceEngine(), *db, query))
            << "seed " << map.seed << " center " << center << " minimum " << minimum;
      }
    }
  }
}

TEST(TreeEngineTest, MatchesTheReferenceAtThreeWithAHighMinimum) {
  // Few sets pass; the reference takes a while, so one map only.
  auto db = RandomMap(11, 220);
  SearchQuery query = MakeQuery(220, 1, 12, 3);
  std::string expected = RunEngine(*MakeReferenceEngine(), *db, query);
  EXPECT_NE(expected, "");
  EXPECT_EQ(RunEngine(*MakeTreeEngine(), *db, query), expected);
}

// The reference takes most of an hour at k = 3 on a full universe, so
// this checks a slice of the sample universe: every set whose first member
// is `first` is evaluated the reference's way, and the tree engine's report must
// hold exactly the lines among them that pass; a sample of its other lines
// is checked set by set.
TEST(TreeEngineTest, MatchesTheReferenceOnASliceOfAFullUniverseAtThree) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  const int center = 1;
  const int minimum = 60;
  const int first = 555;  // a member of several pairs that pass
  SearchQuery query = MakeQuery(MaxSector, center, minimum, 3);
  std::string report = RunEngine(*MakeTreeEngine(), *db, query);

  std::string ignored;
  TextOutput quiet(MakeStringSink(ignored), false);
  auto base = std::make_unique<SectorSet>();
  auto scratch = std::make_unique<SectorSet>();
  const int baseCount = CountReachable(db->sectors, center, *base, quiet, MaxSector);
  // The line the reference writes for {a, b, v}, or "" when it does not pass.
  auto evaluate = [&](int a, int b, int v) {
    SectorSet members{};
    members[a] = members[b] = members[v] = true;
    MarkBlocked(*db, members, MaxSector);
    int count = CountReachable(db->sectors, center, *scratch, quiet, MaxSector);
    ClearBlocked(*db, MaxSector);
    if (baseCount - count <= minimum) return std::string();
    std::string line = "Blocking set [ ";
    for (int s : {a, b, v}) AppendSectorField(line, s);
    line += "] protects ";
    for (int s = 1; s <= MaxSector; ++s) {
      if ((*base)[s] && !(*scratch)[s]) AppendSectorField(line, s);
    }
    return line + "\r\n";
  };
  std::string slice;
  for (int b = first + 1; b <= MaxSector; ++b) {
    for (int v = b + 1; v <= MaxSector; ++v) slice += evaluate(first, b, v);
  }
  ASSERT_NE(slice, "");
  std::string withFirst = "Blocking set [ ";
  AppendSectorField(withFirst, first);
  std::string reportSlice;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < report.size();) {
    std::size_t end = report.find("\r\n", at) + 2;
    std::string line = report.substr(at, end - at);
    if (line.compare(0, withFirst.size(), withFirst) == 0) {
      reportSlice += line;
    } else if (lines++ % 97 == 0) {  // a sample of the rest, each checked alone
      int a = std::stoi(line.substr(15, 4));
      int b = std::stoi(line.substr(20, 4));
      int v = std::stoi(line.substr(25, 4));
      EXPECT_EQ(line, evaluate(a, b, v));
    }
    at = end;
  }
  EXPECT_EQ(reportSlice, slice);
}

}  // namespace
}  // namespace quoralt
