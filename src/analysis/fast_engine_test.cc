#include "analysis/fast_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "analysis/reachability.h"
#include "analysis/report_format.h"
#include "analysis/separator_engine.h"
#include "analysis/test_maps.h"

namespace quoralt {
namespace {

// Every k, several minimums (negative, 0, typical, above every cut) and a
// few centers on random maps: the fast engine's report equals the
// reference's byte for byte. Larger maps stop at smaller k so that the
// reference stays quick.
TEST(FastEngineTest, MatchesTheReferenceOnRandomMaps) {
  auto reference = MakeReferenceEngine();
  int compared = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 20 + static_cast<int>(seed * 7 % 61);  // 20..80
    auto db = RandomMap(seed, n);
    const int maxK = n <= 26 ? 5 : n <= 40 ? 4 : n <= 60 ? 3 : 2;
    for (int k = 1; k <= maxK; ++k) {
      for (int center : {1, static_cast<int>(seed % n) + 1}) {
        for (int minimum : {-1, 0, 3, n / 3, n / 2, n - 4, n}) {
          SearchQuery query = MakeQuery(n, center, minimum, k);
          std::string expected = RunEngine(*reference, *db, query);
          auto fast = MakeFastEngine(1 + static_cast<int>(seed % 4));
          ASSERT_EQ(RunEngine(*fast, *db, query), expected)
              << "seed " << seed << " n " << n << " k " << k << " center " << center << " minimum "
              << minimum;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 500);
}

TEST(FastEngineTest, MatchesTheReferenceOnFullUniverses) {
  auto reference = MakeReferenceEngine();
  auto fast = MakeFastEngine();
  for (unsigned seed : {7u, 8u}) {
    auto db = RandomMap(seed, MaxSector);
    for (int k = 1; k <= 2; ++k) {
      SearchQuery query = MakeQuery(MaxSector, 1 + static_cast<int>(seed), k == 1 ? 0 : 5, k);
      ASSERT_EQ(RunEngine(*fast, *db, query), RunEngine(*reference, *db, query))
          << "seed " << seed << " k " << k;
    }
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
// reference's reports on the small one say what the fast engines must
// write for the raised one: its sets, and at k = 2 first every sector
// without warps beside each single sector that passes.
TEST(FastEngineTest, MatchesTheReferenceWithFiveDigitSectorNumbers) {
  const int offset = 9980;
  auto reference = MakeReferenceEngine();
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
        const struct {
          const char* name;
          std::unique_ptr<BlockingSetEngine> engine;
        } engines[] = {{"trees", MakeFastEngine(2)},
                       {"separators", MakeSeparatorEngine(2)},
                       {"default", MakeDefaultEngine(2)}};
        for (const auto& e : engines) {
          ASSERT_EQ(RunEngine(*e.engine, *large, query), expected)
              << e.name << " seed " << seed << " k " << k << " minimum " << minimum;
        }
      }
    }
  }
}

TEST(FastEngineTest, MatchesTheReferenceAtThreeWithAHighMinimum) {
  // Few sets pass; the reference takes a while, so one map only.
  auto db = RandomMap(11, 220);
  SearchQuery query = MakeQuery(220, 1, 12, 3);
  std::string expected = RunEngine(*MakeReferenceEngine(), *db, query);
  EXPECT_NE(expected, "");
  EXPECT_EQ(RunEngine(*MakeFastEngine(), *db, query), expected);
}

// The reference takes most of an hour at k = 3 on a full universe, so
// this checks a slice of the sample universe: every set whose first member
// is `first` is evaluated the reference's way, and the fast report must
// hold exactly the lines among them that pass; a sample of its other lines
// is checked set by set.
TEST(FastEngineTest, MatchesTheReferenceOnASliceOfAFullUniverseAtThree) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  const int center = 1;
  const int minimum = 60;
  const int first = 555;  // a member of several pairs that pass
  SearchQuery query = MakeQuery(MaxSector, center, minimum, 3);
  std::string report = RunEngine(*MakeFastEngine(), *db, query);

  std::string ignored;
  TextOutput quiet(MakeStringSink(ignored), false);
  auto base = std::make_unique<SectorSet>();
  auto scratch = std::make_unique<SectorSet>();
  const int baseCount = CountReachable(db->sectors, center, *base, quiet);
  // The line the reference writes for {a, b, v}, or "" when it does not pass.
  auto evaluate = [&](int a, int b, int v) {
    SectorSet members{};
    members[a] = members[b] = members[v] = true;
    MarkBlocked(*db, members);
    int count = CountReachable(db->sectors, center, *scratch, quiet);
    ClearBlocked(*db);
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

TEST(FastEngineTest, EveryThreadCountAndChunkSizeWritesTheSameBytes) {
  auto db = RandomMap(5, 120);
  SearchQuery query = MakeQuery(120, 3, 1, 3);
  std::string one = RunEngine(*MakeFastEngine(1), *db, query);
  EXPECT_FALSE(one.empty());
  for (int threads : {2, 3, 8, 33}) {
    EXPECT_EQ(RunEngine(*MakeFastEngine(threads), *db, query), one) << threads << " threads";
  }
  // Tasks that hand their lines over in many small chunks.
  for (int threads : {1, 4}) {
    EXPECT_EQ(RunEngine(*MakeFastEngine(threads, 200), *db, query), one) << threads << " threads";
  }
}

TEST(FastEngineTest, ReportsProgressUpToTheTotal) {
  auto db = RandomMap(5, 60);
  SearchQuery query = MakeQuery(60, 3, 45, 3);
  SearchProgress last;
  query.progress = [&last](const SearchProgress& p) { last = p; };
  std::string report = RunEngine(*MakeFastEngine(2), *db, query);
  EXPECT_EQ(last.linesWritten,
            static_cast<std::uint64_t>(std::count(report.begin(), report.end(), '\n')));
  EXPECT_EQ(last.setsTotal, SetCount(59, 3));
  EXPECT_EQ(last.setsTried, last.setsTotal);
}

}  // namespace
}  // namespace quoralt
