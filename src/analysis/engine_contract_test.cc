// What every engine promises, checked for each: the reference's bytes (the
// reference's own against a brute-force report), shards that join to the
// whole, progress that reaches its total, and the same bytes whatever the
// thread count and chunk size.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "analysis/default_engine.h"
#include "analysis/engine/search_runner.h"
#include "analysis/graph/reachability.h"
#include "analysis/separators/separator_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

struct EngineCase {
  const char* name;
  EngineKind kind;
  // Not 0: the trees hand the order to the separators at task handOverAt - 1,
  // whose minimal sets may take minimalBytes (0: no limit).
  std::size_t handOverAt = 0;
  std::uint64_t minimalBytes = 0;
  // The separators, with their minimal k-sets found as the walk needs
  // them at every k, not only at k = 5, a few at a time, so that the calls
  // narrow their range; with each line's sectors also found by a search,
  // as where asserts run.
  bool fullSizeByFirst = false;
  bool checkLines = false;
  // The separator engine alone, without budgets or the trees.
  bool separatorsAlone = false;
  // The trees from the first task, the separators prepared beside them in
  // the run's places and taking over when ready.
  bool sideBySide = false;
  friend void PrintTo(const EngineCase& engine, std::ostream* out) { *out << engine.name; }
};

class EngineContractTest : public testing::TestWithParam<EngineCase> {
 protected:
  std::unique_ptr<BlockingSetEngine> Engine() const {
    const EngineCase& engine = GetParam();
    if (engine.separatorsAlone) return MakeSeparatorEngine();
    if (engine.sideBySide) {
      return MakeHandOverEngine(HandOverPlan::kWhenReady, 0, std::chrono::milliseconds(0));
    }
    if (engine.fullSizeByFirst || engine.checkLines) {
      return MakeSeparatorEngine(
          nullptr, 0, 0,
          SeparatorOptions{engine.fullSizeByFirst, engine.checkLines || kCheckLinesBySearch,
                           engine.fullSizeByFirst ? std::size_t{2} : 0});
    }
    if (engine.handOverAt != 0) {
      return MakeHandOverEngine(engine.handOverAt - 1, engine.minimalBytes);
    }
    return MakeEngine(engine.kind);
  }
  bool IsReference() const { return GetParam().kind == EngineKind::kReference; }
  // What the engine must write for `query`.
  std::string Expected(const SectorDatabase& db, const SearchQuery& query) const {
    return IsReference() ? BruteForceReport(db, query)
                         : RunEngine(*MakeEngine(EngineKind::kReference), db, query);
  }
};

// Every k, several minimums (negative, 0, typical, above every cut) and two
// centers, on random maps and on maps made to have many separators, with
// 1 to 3 threads. Larger maps stop at smaller k so that the reference
// stays quick.
TEST_P(EngineContractTest, MatchesTheReferenceOnSmallMaps) {
  int compared = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 16 + static_cast<int>(seed * 7 % 61);  // 16..76
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int maxK = n <= 26 ? 5 : n <= 34 ? 4 : n <= 50 ? 3 : 2;
    for (int k = 1; k <= maxK; ++k) {
      for (int center : {1, static_cast<int>(seed % n) + 1}) {
        for (int minimum : {-1, 0, 2, n / 4, n / 2, n - 2}) {
          SearchQuery query = MakeQuery(n, center, minimum, k);
          query.threads = 1 + static_cast<int>(seed % 3);
          ASSERT_EQ(RunEngine(*Engine(), *db, query), Expected(*db, query))
              << "seed " << seed << " n " << n << " k " << k << " center " << center << " minimum "
              << minimum;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 700);
}

// Every k and several shard counts (at k = 1 and 2 more shards than units
// of work): the shards, run one by one, join to the whole report byte for
// byte, and their progress totals add up to all sets.
TEST_P(EngineContractTest, ShardsJoinToTheWholeReport) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const int n = 20 + static_cast<int>(seed) * 4;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    for (int k = 1; k <= 4; ++k) {
      SearchQuery query = MakeQuery(n, 1 + static_cast<int>(seed * 5 % n), seed == 2 ? -1 : 3, k);
      const std::string whole = RunEngine(*Engine(), *db, query);
      for (int count : {2, 7, 64}) {
        std::string joined;
        SetTally sets = 0;
        for (int index = 1; index <= count; ++index) {
          query.shardIndex = index;
          query.shardCount = count;
          query.threads = 1 + index % 3;
          SearchProgress last;
          query.progress = [&last](const SearchProgress& p) { last = p; };
          joined += RunEngine(*Engine(), *db, query);
          ASSERT_EQ(last.setsTried, last.setsTotal) << "k " << k << " shard " << index;
          sets += last.setsTotal;
        }
        query = MakeQuery(n, query.center, query.minimum, k);
        const std::string where = "seed " + std::to_string(seed) + " k " + std::to_string(k) +
                                  " shards " + std::to_string(count);
        EXPECT_TRUE(joined == whole) << where;  // compared as booleans: long reports
        EXPECT_EQ(sets, SetCount(n - 1, k)) << where;
      }
    }
  }
}

// With a maximum, the lines written are the plain report's lines of sets
// that protect at most that many sectors, at every thread count; the
// progress counts only those.
TEST_P(EngineContractTest, MaximumKeepsThePlainReportsSmallSets) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const int n = 18 + static_cast<int>(seed) * 3;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    for (int k = 1; k <= (n <= 30 ? 4 : 3); ++k) {
      const SearchQuery plainQuery = MakeQuery(n, 1 + static_cast<int>(seed % 4), 1, k);
      const std::string plain = RunEngine(*Engine(), *db, plainQuery);
      for (int maximum : {0, 2, 3, n / 3, n}) {
        SearchQuery query = plainQuery;
        query.maximum = maximum;
        query.threads = 1 + static_cast<int>(seed % 3);
        SearchProgress last;
        query.progress = [&last](const SearchProgress& p) { last = p; };
        const std::string expected = LinesProtectingAtMost(plain, maximum);
        ASSERT_TRUE(RunEngine(*Engine(), *db, query) == expected)
            << "seed " << seed << " k " << k << " maximum " << maximum;
        EXPECT_EQ(last.linesWritten,
                  static_cast<std::uint64_t>(std::count(expected.begin(), expected.end(), '\n')));
      }
    }
  }
}

// With exploredOnly, the lines written are the plain report's lines whose
// sets are not provisional, with and without a maximum.
TEST_P(EngineContractTest, ExploredOnlyKeepsThePlainReportsSureSets) {
  std::size_t dropped = 0;  // lines left out, over all runs: the maps have unexplored sectors
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const int n = 18 + static_cast<int>(seed) * 3;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    for (int k = 1; k <= 3; ++k) {
      SearchQuery query = MakeQuery(n, 1 + static_cast<int>(seed % 4), 0, k);
      const std::string plain = RunEngine(*Engine(), *db, query);
      query.exploredOnly = true;
      query.threads = 1 + static_cast<int>(seed % 3);
      const std::string explored = LinesNotProvisional(plain, *db, n, query.center);
      dropped += plain.size() - explored.size();
      ASSERT_TRUE(RunEngine(*Engine(), *db, query) == explored) << "seed " << seed << " k " << k;
      query.maximum = n / 3;
      ASSERT_TRUE(RunEngine(*Engine(), *db, query) ==
                  LinesProtectingAtMost(explored, n / 3))
          << "seed " << seed << " k " << k << " with a maximum";
    }
  }
  EXPECT_GT(dropped, 0u);
}

// No set cuts off the center or a sector a warp from it leads to: at the
// minimum of all the rest the report is empty at once, and one below it the
// sets that cut off all the rest are still reported. Center 1 has one exit,
// 2; closing 2 cuts off 3 to 6, all but two of the six sectors reached.
TEST_P(EngineContractTest, NoSetCutsOffTheCenterOrItsExits) {
  auto db = MakeMap({{1, {2}}, {2, {3, 1}}, {3, {4, 5}}, {4, {6}}, {5, {2}}});
  for (int k = 1; k <= 3; ++k) {
    for (int minimum : {3, 4, 5}) {
      const SearchQuery query = MakeQuery(6, 1, minimum, k);
      const std::string report = RunEngine(*Engine(), *db, query);
      EXPECT_EQ(report, BruteForceReport(*db, query)) << "k " << k << " minimum " << minimum;
      EXPECT_EQ(report.empty(), minimum >= 4) << "k " << k << " minimum " << minimum;
    }
  }
  // Random maps at the bound and one below it, every center.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int n = 14 + static_cast<int>(seed);
    auto map = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    for (int center = 1; center <= n; center += 3) {
      auto base = std::make_unique<SectorSet>();
      std::string ignored;
      TextOutput quiet(MakeStringSink(ignored), false);
      const int reached = CountReachable(map->sectors, center, *base, quiet, n);
      for (int minimum : {reached - 3, reached - 2}) {
        const SearchQuery query = MakeQuery(n, center, minimum, 2);
        ASSERT_EQ(RunEngine(*Engine(), *map, query), BruteForceReport(*map, query))
            << "seed " << seed << " center " << center << " minimum " << minimum;
      }
    }
  }
}

// Near the universe, where every engine but the reference answers from
// the center's regions: centers with one or two exits and center 1, every
// k from 2, minimums from a third of the reach below it up to the map's
// size, on 1 to 3 threads.
TEST_P(EngineContractTest, MatchesTheReferenceNearTheUniverse) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const int n = 26 + static_cast<int>(seed) * 4;  // 30..42
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const WarpGraph graph = BuildWarpGraph(db->sectors, n);
    std::vector<int> centers{1};
    for (int s = 2; s <= n && centers.size() < 3; ++s) {
      if (graph.OutDegree(s) == 1 || graph.OutDegree(s) == 2) centers.push_back(s);
    }
    for (const int center : centers) {
      auto base = std::make_unique<SectorSet>();
      std::string ignored;
      TextOutput quiet(MakeStringSink(ignored), false);
      const int reached = CountReachable(db->sectors, center, *base, quiet, n);
      for (int k = 2; k <= (n <= 34 ? 4 : 3); ++k) {
        for (int minimum = reached - 1 - reached / 3; minimum <= n; minimum += 2) {
          SearchQuery query = MakeQuery(n, center, minimum, k);
          query.threads = 1 + static_cast<int>(seed % 3);
          ASSERT_TRUE(RunEngine(*Engine(), *db, query) == Expected(*db, query))
              << "seed " << seed << " center " << center << " k " << k << " minimum " << minimum;
        }
      }
    }
  }
}

TEST_P(EngineContractTest, ReportsProgressUpToTheTotal) {
  auto db = SeparatorRichMap(5, 40);
  for (int minimum : {4, 45}) {  // lines, and none possible
    SearchQuery query = MakeQuery(40, 3, minimum, 3);
    query.threads = 2;
    SearchProgress last;
    int calls = 0;
    query.progress = [&](const SearchProgress& p) {
      EXPECT_LE(p.setsTried, p.setsTotal);
      last = p;
      ++calls;
    };
    const std::string report = RunEngine(*Engine(), *db, query);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(last.linesWritten,
              static_cast<std::uint64_t>(std::count(report.begin(), report.end(), '\n')));
    EXPECT_EQ(last.setsTotal, SetCount(39, 3));
    EXPECT_EQ(last.setsTried, last.setsTotal);
  }
}

// An engine's plans, each task's part noted as the plan makes it.
class PartsNoted : public BlockingSetEngine {
 public:
  PartsNoted(std::unique_ptr<BlockingSetEngine> engine, std::vector<TaskPart>& parts)
      : engine_(std::move(engine)), parts_(parts) {}
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    return std::make_unique<Noting>(engine_->Plan(setup), parts_);
  }

 private:
  class Noting : public SearchPlan {
   public:
    Noting(std::unique_ptr<SearchPlan> plan, std::vector<TaskPart>& parts)
        : plan_(std::move(plan)), parts_(parts) {}
    std::size_t TaskCount() const override { return plan_->TaskCount(); }
    std::uint64_t SetsOf(std::size_t task) const override { return plan_->SetsOf(task); }
    double WorkOf(std::size_t task) const override { return plan_->WorkOf(task); }
    bool Weighed() const override { return plan_->Weighed(); }
    std::unique_ptr<TaskWorker> MakeWorker() const override { return plan_->MakeWorker(); }
    bool MakeTask(std::size_t id, TaskWorker& worker, TaskPart& part) override {
      if (!plan_->MakeTask(id, worker, part)) return false;
      parts_.push_back(part);
      return true;
    }

   private:
    std::unique_ptr<SearchPlan> plan_;
    std::vector<TaskPart>& parts_;
  };
  std::unique_ptr<BlockingSetEngine> engine_;
  std::vector<TaskPart>& parts_;
};

// The tasks' shares of the work add up to the whole, for every k and
// shard, and so do their sets; the share shown never goes back, nor the
// stage, and the search ends at all of it.
TEST_P(EngineContractTest, TasksShareTheWorkWhole) {
  auto db = SeparatorRichMap(3, 26);
  for (int k = 1; k <= 5; ++k) {
    for (int minimum : {0, 5}) {
      for (const auto& [index, count] : {std::pair{1, 1}, {1, 2}, {2, 2}}) {
        SearchQuery query = MakeQuery(26, 1, minimum, k);
        query.shardIndex = index;
        query.shardCount = count;
        query.threads = 2;
        std::vector<SearchProgress> shown;
        query.progress = [&shown](const SearchProgress& p) { shown.push_back(p); };
        std::vector<TaskPart> parts;
        RunEngine(PartsNoted(Engine(), parts), *db, query);
        std::ostringstream whereText;
        whereText << "k " << k << " minimum " << minimum << " shard " << index << "/" << count;
        const std::string where = whereText.str();
        ASSERT_FALSE(shown.empty()) << where;
        if (shown.back().setsTotal == 0) {  // k = 1: shard 1 holds the one set of sectors
          EXPECT_TRUE(parts.empty()) << where;
          continue;
        }
        ASSERT_FALSE(parts.empty()) << where;
        double work = 0;
        SetTally sets = 0;
        for (std::size_t t = 0; t < parts.size(); ++t) {
          EXPECT_GE(parts[t].work, 0) << where << " task " << t;
          if (t > 0) {
            EXPECT_GE(parts[t].stage, parts[t - 1].stage) << where << " task " << t;
          }
          work += parts[t].work;
          sets += parts[t].sets;
        }
        EXPECT_NEAR(work, 1, 1e-9) << where;
        EXPECT_EQ(sets, shown.back().setsTotal) << where;
        for (std::size_t i = 1; i < shown.size(); ++i) {
          EXPECT_GE(shown[i].workDone, shown[i - 1].workDone) << where << " call " << i;
          EXPECT_GE(shown[i].stage, shown[i - 1].stage) << where << " call " << i;
        }
        EXPECT_EQ(shown.back().workDone, 1) << where;
      }
    }
  }
}

TEST_P(EngineContractTest, EveryThreadCountAndChunkSizeWritesTheSameBytes) {
  auto db = RandomMap(5, IsReference() ? 60 : 120);
  SearchQuery query = MakeQuery(IsReference() ? 60 : 120, 3, 1, 3);
  query.threads = 1;
  const std::string one = RunEngine(*Engine(), *db, query);
  EXPECT_FALSE(one.empty());
  for (int threads : {2, 3, 8, 33}) {
    query.threads = threads;
    EXPECT_EQ(RunEngine(*Engine(), *db, query), one) << threads << " threads";
  }
  // Tasks that pass their lines on in many small chunks.
  query.chunkBytes = 200;
  for (int threads : {1, 4}) {
    query.threads = threads;
    EXPECT_EQ(RunEngine(*Engine(), *db, query), one) << threads << " threads, small chunks";
  }
}

// `db` with every sector number raised by `offset`: sectors 1..offset have
// no warps, and the universe is offset + sectorCount sectors.
std::unique_ptr<SectorDatabase> Shifted(const SectorDatabase& db, int sectorCount, int offset) {
  auto shifted = std::make_unique<SectorDatabase>();
  InitDatabase(*shifted);
  shifted->sectorCount = offset + sectorCount;
  for (int s = 1; s <= sectorCount; ++s) {
    SectorRecord record = db.sectors[s];
    for (int i = 1; i <= record.warpCount; ++i) {
      record.warps[i] = static_cast<SectorNumber>(record.warps[i] + offset);
    }
    shifted->sectors[s + offset] = record;
  }
  return shifted;
}

// The sets of a report, as members and protected sectors, each number
// raised by `offset`.
struct ReportedSet {
  std::vector<int> members;
  std::vector<int> protectedSectors;
};
std::vector<ReportedSet> ReadReport(const std::string& report, int offset) {
  auto numbers = [offset](const std::string& text) {
    std::vector<int> sectors;
    std::istringstream in(text);
    for (int s; in >> s;) sectors.push_back(s + offset);
    return sectors;
  };
  std::vector<ReportedSet> sets;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']');
    const std::size_t rest = line.find("protects") + 8;
    sets.push_back({numbers(line.substr(open + 1, close - open - 1)), numbers(line.substr(rest))});
  }
  return sets;
}

// Sector numbers past 9,999 take five columns. The reference cannot search
// a universe that large, so a small map is raised past 9,980 and the
// reference's reports on the small one say what the engines must write for
// the raised one: its sets, and at k = 2 first every sector without warps
// beside each single sector that passes.
TEST_P(EngineContractTest, MatchesTheReferenceWithFiveDigitSectorNumbers) {
  if (IsReference()) GTEST_SKIP() << "the reference is what the others are checked by";
  const int offset = 9980;
  auto reference = MakeEngine(EngineKind::kReference);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const int n = 24 + static_cast<int>(seed) * 4;
    auto small = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n, false);
    auto large = Shifted(*small, n, offset);
    const TextReportFormat wide(offset + n, SectorFieldWidth(offset + n));
    const int center = 1 + static_cast<int>(seed) % n;
    for (int minimum : {0, n / 4}) {
      auto smallReport = [&](int k) {
        return ReadReport(RunEngine(*reference, *small, MakeQuery(n, center, minimum, k)), offset);
      };
      const std::vector<ReportedSet> singles = smallReport(1);
      for (int k = 1; k <= 2; ++k) {
        std::string expected;
        if (k == 2) {
          for (int idle = 1; idle <= offset; ++idle) {
            for (const ReportedSet& single : singles) {
              wide.AppendRecord(expected, std::vector<int>{idle, single.members[0]},
                                single.protectedSectors);
            }
          }
        }
        for (const ReportedSet& set : k == 1 ? singles : smallReport(2)) {
          wide.AppendRecord(expected, set.members, set.protectedSectors);
        }
        SearchQuery query = MakeQuery(offset + n, offset + center, minimum, k);
        query.format = &wide;
        query.threads = 2;
        ASSERT_EQ(RunEngine(*Engine(), *large, query), expected)
            << "seed " << seed << " k " << k << " minimum " << minimum;
      }
    }
  }
}

// The default engine takes k = 3 from the separators, on a larger
// universe too: the same bytes as the trees.
TEST(DefaultEngineTest, MatchesTheTreesAtThreeOnALargerUniverse) {
  const int n = 1200;
  auto db = RandomMap(21, n);
  for (int minimum : {40, 120}) {
    SearchQuery query = MakeQuery(n, 1, minimum, 3);
    query.threads = 2;
    const std::string expected = RunEngine(*MakeEngine(EngineKind::kTree), *db, query);
    EXPECT_NE(expected, "");
    EXPECT_TRUE(RunEngine(*MakeDefaultEngine(), *db, query) == expected) << "minimum " << minimum;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryEngine, EngineContractTest,
    testing::Values(EngineCase{"reference", EngineKind::kReference},
                    EngineCase{"tree", EngineKind::kTree},
                    EngineCase{"separators", EngineKind::kSeparators},
                    EngineCase{"default", EngineKind::kDefault},
                    EngineCase{"handOverAtTask0", EngineKind::kDefault, 1},
                    EngineCase{"handOverAtTask1", EngineKind::kDefault, 2},
                    EngineCase{"handOverAtTask6", EngineKind::kDefault, 7},
                    EngineCase{"handOverAtTask40", EngineKind::kDefault, 41},
                    // The trees run on after task 3.
                    EngineCase{"preparationGivesUp", EngineKind::kDefault, 4, 1},
                    EngineCase{"separatorsAlone", EngineKind::kSeparators, 0, 0, false, false,
                               true},
                    EngineCase{"treesBesideThePreparation", EngineKind::kDefault, 0, 0, false,
                               false, false, true},
                    EngineCase{"separatorsFullSizeByFirst", EngineKind::kSeparators, 0, 0, true},
                    EngineCase{"separatorsCheckingLines", EngineKind::kSeparators, 0, 0, false,
                               true}),
    [](const testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quoralt
