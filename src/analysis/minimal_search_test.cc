#include "analysis/minimal_search.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "analysis/graph/reachability.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

std::vector<int> MembersOf(const std::string& line) {
  std::istringstream in(line.substr(line.find('[') + 1, line.find(']') - line.find('[') - 1));
  std::vector<int> members;
  for (int s; in >> s;) members.push_back(s);
  return members;
}

// The model: the plain reports of sizes 1..k, each line kept when no line
// of the size below names one of its subsets with a member left out.
std::string MinimalFromPlainReports(const std::vector<std::string>& reports) {
  std::string minimal;
  std::set<std::vector<int>> smaller;
  for (const std::string& report : reports) {
    std::set<std::vector<int>> passing;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      const std::vector<int> members = MembersOf(line);
      passing.insert(members);
      bool isMinimal = true;
      for (std::size_t i = 0; i < members.size() && members.size() > 1; ++i) {
        std::vector<int> subset = members;
        subset.erase(subset.begin() + static_cast<long>(i));
        if (smaller.count(subset) != 0) isMinimal = false;
      }
      if (isMinimal) minimal += line + "\n";
    }
    smaller.swap(passing);
  }
  return minimal;
}

std::string RunMinimal(EngineKind engine, SectorDatabase& db, const SearchQuery& query,
                       bool listFew = true, int familyUpTo = MaxCutVertices) {
  std::string bytes;
  {
    TextOutput out(MakeStringSink(bytes), false);
    auto baseSet = std::make_unique<SectorSet>();
    int baseCount = CountReachable(db.sectors, query.center, *baseSet, out, query.sectorCount);
    SearchMinimalSets(engine, db, query, *baseSet, baseCount, out, listFew, familyUpTo);
  }
  return bytes;
}

constexpr EngineKind kEveryEngine[] = {EngineKind::kReference, EngineKind::kTree,
                                       EngineKind::kSeparators, EngineKind::kDefault};

// On random maps at several minimums, with every engine (at k = 3 and 4
// the separators and the default take the sets from the separator family,
// from one list or a smallest member at a time): the minimal report is
// what the brute-force plain reports of sizes 1..k leave. The highest
// minimum is near the map's size, where the plain reports come from the
// center's regions.
TEST(MinimalSearchTest, MatchesThePlainReportsOnRandomMaps) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const int n = 18 + static_cast<int>(seed) * 2;
    auto db = RandomMap(seed, n);
    const int k = n <= 30 ? 4 : 3;
    for (int minimum : {0, 2, n / 4, n / 2, n - n / 6}) {
      std::vector<std::string> reports;
      for (int r = 1; r <= k; ++r) {
        reports.push_back(
            BruteForceReport(*db, MakeQuery(n, 1 + static_cast<int>(seed % 3), minimum, r)));
      }
      const std::string expected = MinimalFromPlainReports(reports);
      SearchQuery query = MakeQuery(n, 1 + static_cast<int>(seed % 3), minimum, k);
      query.threads = 2;
      for (EngineKind engine : kEveryEngine) {
        EXPECT_TRUE(RunMinimal(engine, *db, query) == expected)
            << "seed " << seed << " minimum " << minimum << " engine " << static_cast<int>(engine);
      }
      for (EngineKind engine : {EngineKind::kSeparators, EngineKind::kDefault}) {
        EXPECT_TRUE(RunMinimal(engine, *db, query, false) == expected)
            << "seed " << seed << " minimum " << minimum << " engine " << static_cast<int>(engine)
            << " a smallest member at a time";
      }
    }
  }
}

// A family that passes its budget after the smaller sizes were written
// from theirs: the plain searches go on from its size, knowing the passing
// sets of one member fewer, and the report is the same.
TEST(MinimalSearchTest, PlainSearchesGoOnWhereAFamilyGivesUp) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const int n = 22 + static_cast<int>(seed) * 2;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    SearchQuery query = MakeQuery(n, 1 + static_cast<int>(seed % 3), 1 + n / 8, 4);
    query.threads = 2;
    const std::string expected = RunMinimal(EngineKind::kReference, *db, query);
    EXPECT_NE(expected, "");
    for (int familyUpTo : {1, 2, 3}) {
      EXPECT_TRUE(RunMinimal(EngineKind::kDefault, *db, query, true, familyUpTo) == expected)
          << "seed " << seed << " families up to " << familyUpTo;
    }
  }
}

// The sample universe at minimums players use, against the plain reports
// (at k = 4 the minimal sets come from the separator family).
TEST(MinimalSearchTest, MatchesThePlainReportsOnTheSampleUniverse) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  auto plain = MakeDefaultEngine();
  for (auto [minimum, k] : {std::pair{25, 2}, std::pair{60, 3}, std::pair{100, 4}}) {
    std::vector<std::string> reports;
    for (int r = 1; r <= k; ++r)
      reports.push_back(RunEngine(*plain, *db, MakeQuery(MaxSector, 1, minimum, r)));
    const std::string minimal =
        RunMinimal(EngineKind::kDefault, *db, MakeQuery(MaxSector, 1, minimum, k));
    EXPECT_NE(minimal, "");
    EXPECT_TRUE(minimal == MinimalFromPlainReports(reports)) << "minimum " << minimum;
  }
}

// With a maximum the minimal report is the minimal report's lines of sets
// that protect at most that many sectors: closing more never protects
// fewer, so a set within the maximum has only subsets within it, and one
// whose subset passes the minimum above the maximum is itself above it.
TEST(MinimalSearchTest, MaximumKeepsTheMinimalReportsSmallSets) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const int n = 20 + static_cast<int>(seed) * 2;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int k = n <= 30 ? 4 : 3;
    SearchQuery query = MakeQuery(n, 1 + static_cast<int>(seed % 3), 1, k);
    query.threads = 2;
    for (EngineKind engine : kEveryEngine) {
      const std::string minimal = RunMinimal(engine, *db, query);
      for (int maximum : {2, 4, n / 3, n / 2}) {
        SearchQuery bounded = query;
        bounded.maximum = maximum;
        EXPECT_TRUE(RunMinimal(engine, *db, bounded) == LinesProtectingAtMost(minimal, maximum))
            << "seed " << seed << " maximum " << maximum << " engine " << static_cast<int>(engine);
      }
    }
  }
}

// With exploredOnly the minimal report is the minimal report's lines of sets
// that are not provisional: the minimal sets are found among all passing
// sets, and only then are the provisional ones left out.
TEST(MinimalSearchTest, ExploredOnlyLeavesTheProvisionalMinimalSetsOut) {
  std::size_t dropped = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const int n = 20 + static_cast<int>(seed) * 2;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    SearchQuery query = MakeQuery(n, 1 + static_cast<int>(seed % 3), 1, n <= 30 ? 4 : 3);
    query.threads = 2;
    for (EngineKind engine : kEveryEngine) {
      const std::string minimal = RunMinimal(engine, *db, query);
      const std::string sure = LinesNotProvisional(minimal, *db, n, query.center);
      dropped += minimal.size() - sure.size();
      SearchQuery explored = query;
      explored.exploredOnly = true;
      EXPECT_TRUE(RunMinimal(engine, *db, explored) == sure)
          << "seed " << seed << " engine " << static_cast<int>(engine);
    }
  }
  EXPECT_GT(dropped, 0u);
}

// A negative minimum is passed by the empty set, so no set is minimal.
TEST(MinimalSearchTest, NegativeMinimumHasNoMinimalSets) {
  auto db = RandomMap(3, 24);
  for (EngineKind engine : kEveryEngine) {
    for (int k : {1, 4}) EXPECT_EQ(RunMinimal(engine, *db, MakeQuery(24, 1, -1, k)), "");
  }
}

}  // namespace
}  // namespace quoralt
