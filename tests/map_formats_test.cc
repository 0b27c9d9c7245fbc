// End-to-end cases for the maps other than the database file: the same
// universe in every format, larger universes, and the diagnostics.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "binary_runner.h"

namespace quoralt {
namespace {

const std::string kBanner =
    "Quoralt : " QUORALT_VERSION
    "\r\n"
    "Finds the sets of sectors that, closed off, cut sectors off from a center.\r\n"
    "Reads several map formats; writes a file only when an option asks for one.\r\n"
    "\r\n";
// The three questions stand on one line because answers come from the input and are not echoed.
// This unbroken string appears only once the dialogue has got as far as the third question.
const std::string kQuestions =
    "Where should the \"center\" be located?  (usually 1 or stardock) "
    "What is the minimum number \"protected\" to be interesting? "
    "How many cut vertices? [max 5] ";

std::string Generate(const std::vector<std::string>& args) {
  // The generator gets no files and no input; its standard output is the map. The check is an
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value, so
  // after a failure the caller goes on with whatever was printed.
  BinaryRun run = RunBinary(MAKE_UNIVERSE_BINARY, args, {}, "");
  EXPECT_EQ(run.status, 0);
  return run.out;
}

// What follows the last question: the report.
std::string Report(const BinaryRun& run) {
  std::size_t at = run.out.find(kQuestions);
  // A run that stopped before the last question yields its whole output behind a marker, so a
  // failed comparison shows what the program said instead of an empty report.
  return at == std::string::npos ? "(no questions) " + run.out
                                 : run.out.substr(at + kQuestions.size());
}

TEST(MapFormatsTest, EveryFormatOfOneUniverseGivesTheSameReport) {
  const struct {
    const char* format;
    // The accounts differ in ports and Space Dock from format to format, while sectors and warps
    // agree. The report has to be the same all the same.
    const char* account;
  } formats[] = {
      {"cim",
       "Finished reading CIM capture: 1000 sectors, 2590 warps, 284 ports, Space Dock unknown"},
      {"warpspec",
       "Finished reading warpspec: 1000 sectors, 2590 warps, 0 ports, Space Dock unknown"},
      {"twx", "Finished reading TWX export: 1000 sectors, 2590 warps, 285 ports, Space Dock 975"},
      {"twx-xml",
       "Finished reading TWX XML export: 1000 sectors, 2590 warps, 285 ports, Space Dock 975"},
  };
  const std::map<std::string, std::string> database = {{"u.dat", Generate({})}};
  for (const char* answers : {"1\n5\n1\n", "500\n20\n2\n"}) {
    BinaryRun expected = RunBinary(QUORALT_BINARY, {"u.dat"}, database, answers);
    ASSERT_EQ(expected.status, 0);
    // Without this, a report with no sets in it would let the comparisons below pass while showing
    // nothing.
    ASSERT_NE(Report(expected).find("Blocking set"), std::string::npos) << answers;
    for (const auto& f : formats) {
      // The file has the same name in each format, so the name gives no hint of which one it
      // holds.
      const std::map<std::string, std::string> files = {
          {"u.map", Generate({std::string("--format=") + f.format})}};
      BinaryRun run = RunBinary(QUORALT_BINARY, {"u.map"}, files, answers);
      EXPECT_EQ(run.status, 0) << f.format;
      EXPECT_EQ(run.out, kBanner + f.account + "\r\n" + kQuestions + Report(expected))
          << f.format << " " << answers;
    }
  }
}

TEST(MapFormatsTest, DefaultEngineMatchesTheReferenceOnLargerUniverses) {
  // A generated 5000-sector capture, and a small map whose sector numbers
  // need five columns.
  const std::string fiveDigits =
      ": \r\n    1 10001\r\n10001     1     7 10002 10003\r\n    7 10001\r\n10002 10001\r\n"
      "10003 10004\r\n10004 10003\r\n\r\n";
  const struct {
    const char* name;
    std::string map;
    // Center, minimum and k, in the order of the questions. A set is reported when it protects
    // more sectors than the minimum, so -1 lets through even sets that protect none.
    const char* answers;
    std::string report;  // empty: only the two engines are compared
  } cases[] = {
      {"5000 sectors, k = 1", Generate({"--sectors=5000", "--format=cim"}), "1\n2\n1\n", ""},
      {"5000 sectors from sector 2500, k = 1", Generate({"--sectors=5000", "--format=twx"}),
       "2500\n-1\n1\n", ""},
      {"five-digit fields", fiveDigits, "1\n0\n1\n",
       "Blocking set [ 10001 ] protects     7 10002 10003 10004 \r\n"
       "Blocking set [ 10003 ] protects 10004 \r\n"},
  };
  for (const auto& c : cases) {
    const std::map<std::string, std::string> files = {{"u.map", c.map}};
    BinaryRun fast = RunBinary(QUORALT_BINARY, {"--threads=3", "u.map"}, files, c.answers);
    BinaryRun reference =
        RunBinary(QUORALT_BINARY, {"--engine=reference", "u.map"}, files, c.answers);
    EXPECT_EQ(fast.status, 0) << c.name;
    // The outputs are compared inside EXPECT_TRUE so that a mismatch names the case without
    // printing two reports of thousands of sectors.
    EXPECT_TRUE(fast.out == reference.out) << c.name;
    if (!c.report.empty()) {
      EXPECT_EQ(Report(fast), c.report) << c.name;
    }
  }
}

// The report of k = 1 by a plain method, on warps taken from the warpspec
// text apart from any reader. One breadth-first tree from the center; a
// sector closed off can cut off only sectors of its own subtree, since
// every other sector keeps its tree path. So for each sector x the search
// is within x's subtree: a sector there is still reached when a warp comes
// into it from outside the subtree, or from one so reached, never from x.
std::string PlainReportOfOne(const std::string& warpspec, int sectorCount, int center,
                             int minimum) {
  // Indexed by sector number, with slot 0 unused. The numbers in the text and the center must lie
  // in 1..sectorCount, as they are used as indexes directly.
  std::vector<std::vector<int>> out(sectorCount + 1);
  std::vector<std::vector<int>> in(sectorCount + 1);
  std::istringstream lines(warpspec);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream numbers(line);
    int sector = 0;
    // A blank line fails here as well. The carriage return that ends a line counts as white space,
    // so it does not disturb the reading of numbers.
    if (!(numbers >> sector)) continue;  // the ":" lines
    for (int warp = 0; numbers >> warp;) {
      out[sector].push_back(warp);
      in[warp].push_back(sector);
    }
  }
  // The tree, and each sector's place in a depth-first walk of it: the
  // subtree of x is the sectors placed in [enter[x], leave[x]).
  std::vector<int> parent(sectorCount + 1, -1);
  std::vector<std::vector<int>> children(sectorCount + 1);
  std::vector<int> queue{center};
  // 0 is no sector; it only marks the center as seen, since -1 means not reached yet.
  parent[center] = 0;
  // The queue grows during the loop and nothing is removed, so it is walked by index. A sector
  // gets its parent before it is queued and therefore enters once.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for (int t : out[queue[head]]) {
      if (parent[t] == -1) {
        parent[t] = queue[head];
        children[queue[head]].push_back(t);
        queue.push_back(t);
      }
    }
  }
  // Sectors with no path from the center keep -1, which the search below uses to tell them apart.
  std::vector<int> enter(sectorCount + 1, -1);
  std::vector<int> leave(sectorCount + 1, -1);
  std::vector<int> walk;  // sectors in the order the walk enters them
  std::vector<std::pair<int, std::size_t>> stack{{center, 0}};
  enter[center] = 0;
  walk.push_back(center);
  while (!stack.empty()) {
    // Both names refer into the stack's last element. The push below may move the elements, so the
    // child is copied and next advanced before it.
    auto& [s, next] = stack.back();
    if (next == children[s].size()) {
      // One past the last descendant. If 1 has children 2 and 3, and 2 has child 4, the walk is 1
      // 2 4 3: enter[2] is 1 and leave[2] is 3, which covers 2 and 4.
      leave[s] = static_cast<int>(walk.size());
      stack.pop_back();
      continue;
    }
    const int child = children[s][next++];
    enter[child] = static_cast<int>(walk.size());
    walk.push_back(child);
    stack.push_back({child, 0});
  }
  // Four columns at least, more when the largest sector number needs them: 1000 gives 4, 30000
  // gives 5.
  const int width = std::max<int>(4, static_cast<int>(std::to_string(sectorCount).size()));
  auto field = [width](int s) {
    std::string digits = std::to_string(s);
    return std::string(width - digits.size(), ' ') + digits + " ";
  };
  // Marking with x itself spares clearing the array for each sector, as marks left by an earlier x
  // do not match.
  std::vector<int> keptBy(sectorCount + 1, 0);  // x when x's search still reaches it
  std::string report;
  for (int x = 1; x <= sectorCount; ++x) {
    // Closing an unreached sector cuts nothing off, so with a minimum of 0 or more it could not be
    // reported.
    if (x == center || enter[x] < 0) continue;
    // This range includes x, so a warp from x does not count as one from outside. An unreached
    // sector, at -1, falls outside.
    auto inside = [&](int s) { return enter[s] >= enter[x] && enter[s] < leave[x]; };
    std::vector<int> kept;
    for (int i = enter[x] + 1; i < leave[x]; ++i) {
      const int y = walk[i];
      for (int p : in[y]) {
        // An unreached sector is outside too but brings no path, hence the first test. Example:
        // with warps 1 to 2 and 3, and both 2 and 3 to 4, the tree puts 4 under 2; closing 2 still
        // leaves the warp from 3, so 4 is kept.
        if (enter[p] >= 0 && !inside(p)) {
          keptBy[y] = x;
          kept.push_back(y);
          break;
        }
      }
    }
    // The list serves as its own queue: sectors appended below are visited in turn, so being
    // reached spreads through the subtree.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      for (int t : out[kept[i]]) {
        if (t != x && inside(t) && keptBy[t] != x) {
          keptBy[t] = x;
          kept.push_back(t);
        }
      }
    }
    std::vector<int> cut;
    for (int i = enter[x] + 1; i < leave[x]; ++i) {
      if (keptBy[walk[i]] != x) cut.push_back(walk[i]);
    }
    // The count must exceed the minimum: at 40, a set needs 41 protected sectors.
    if (static_cast<int>(cut.size()) <= minimum) continue;
    // The walk is in depth-first order, while the report lists sectors by number.
    std::sort(cut.begin(), cut.end());
    report += "Blocking set [ " + field(x) + "] protects ";
    for (int s : cut) report += field(s);
    report += "\r\n";
  }
  return report;
}

TEST(MapFormatsTest, TheLargestUniverseGivesThePlainReportInEveryFormat) {
  const std::string warpspec = Generate({"--sectors=30000", "--format=warpspec"});
  // The center 1, minimum 40 and k of 1 must stay in step with the answers typed in the loop
  // below.
  const std::string expected = PlainReportOfOne(warpspec, 30000, 1, 40);
  // Fields are five wide here, so a single space before the 2 means a member from 20000 to 29999;
  // a shorter number would have more padding.
  ASSERT_NE(expected.find("Blocking set [ 2"), std::string::npos);  // five-digit members
  for (const char* format : {"cim", "warpspec", "twx", "twx-xml"}) {
    const std::map<std::string, std::string> files = {
        {"u.map", format == std::string("warpspec")
                      ? warpspec
                      : Generate({std::string("--format=") + format, "--sectors=30000"})}};
    BinaryRun run = RunBinary(QUORALT_BINARY, {"--threads=2", "u.map"}, files, "1\n40\n1\n");
    EXPECT_EQ(run.status, 0) << format;
    EXPECT_TRUE(Report(run) == expected) << format;
    // The comma straight after "sectors" also shows that no sectors were counted as unexplored.
    EXPECT_NE(run.out.find(": 30000 sectors, 77471 warps"), std::string::npos) << format;
  }
}

TEST(MapFormatsTest, UnexploredShareLeavesOutOnlyTheirOwnWarps) {
  // One sector in 12 of 1000: 83 lose their warp line and nothing else.
  const std::string full = Generate({"--format=warpspec"});
  const std::string partial = Generate({"--format=warpspec", "--unexplored=12"});
  std::multiset<std::string> fullLines;
  std::istringstream fullText(full);
  for (std::string line; std::getline(fullText, line);) fullLines.insert(line);
  std::istringstream partialText(partial);
  std::size_t kept = 0;
  for (std::string line; std::getline(partialText, line); ++kept) {
    EXPECT_NE(fullLines.find(line), fullLines.end()) << line;
  }
  EXPECT_EQ(fullLines.size() - kept, 83u);
  // Sector 1 and the Space Dock, 975, are never left unexplored.
  EXPECT_NE(partial.find("\n1    "), std::string::npos);
  EXPECT_NE(partial.find("\n975  "), std::string::npos);

  // Every format marks the same sectors, so the reports agree.
  const std::map<std::string, std::string> partialFiles = {{"u.map", partial}};
  const std::string expected =
      Report(RunBinary(QUORALT_BINARY, {"u.map"}, partialFiles, "1\n5\n1\n"));
  ASSERT_NE(expected.find("Blocking set"), std::string::npos);
  for (const char* format : {"cim", "warpspec", "twx", "twx-xml"}) {
    const std::map<std::string, std::string> files = {
        {"u.map", Generate({std::string("--format=") + format, "--unexplored=12"})}};
    BinaryRun run = RunBinary(QUORALT_BINARY, {"u.map"}, files, "1\n5\n1\n");
    EXPECT_EQ(run.status, 0) << format;
    EXPECT_NE(run.out.find(": 1000 sectors (83 unexplored), 2366 warps"), std::string::npos)
        << format;
    EXPECT_TRUE(Report(run) == expected) << format;
  }

  BinaryRun refused = RunBinary(MAKE_UNIVERSE_BINARY, {"--unexplored=12"}, {}, "");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("a database file cannot mark a sector unexplored"), std::string::npos);
}

TEST(MapFormatsTest, SealCheckFindsTheRegionsThatHiddenWarpsOpen) {
  // Sectors 5 and 9 are unexplored on the partial map. Behind door 2, 4 is
  // sealed; behind door 3, 6 is sure on the partial map but opened by the
  // one-way warp 5>6; behind door 7, 8 is provisional (its warp to 9, which
  // the center reaches), and 9>8 opens it.
  const std::string full =
      ":\r\n1 2 3 5 7 9\r\n2 1 4\r\n3 1 6\r\n4 2\r\n5 1 6\r\n6 3\r\n7 1 8\r\n8 7 9\r\n"
      "9 1 8\r\n:\r\n";
  const std::string partial =
      ":\r\n1 2 3 5 7 9\r\n2 1 4\r\n3 1 6\r\n4 2\r\n6 3\r\n7 1 8\r\n8 7 9\r\n:\r\n";
  BinaryRun report =
      RunBinary(QUORALT_BINARY,
                {"--format=jsonl", "--minimal", "--center=1", "--minimum=0", "--k=1", "p.map"},
                {{"p.map", partial}}, "");
  ASSERT_EQ(report.status, 0);
  const std::map<std::string, std::string> files = {
      {"full.map", full}, {"p.map", partial}, {"r.jsonl", report.out}};
  const struct {
    std::vector<std::string> filters;
    const char* out;
  } cases[] = {
      {{},
       "records 3, kept by the filters 3\n"
       "not provisional: 2, opened by hidden warps 1 (1 by a one-way warp from an unexplored "
       "sector)\n"
       "no unexplored sector inside: 3, opened by hidden warps 2\n"},
      {{"--count=2..80", "--doors=1..2"},
       "records 3, kept by the filters 0\n"
       "not provisional: 0, opened by hidden warps 0 (0 by a one-way warp from an unexplored "
       "sector)\n"
       "no unexplored sector inside: 0, opened by hidden warps 0\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.filters;
    for (const char* arg : {"--partial=p.map", "full.map", "r.jsonl"}) args.push_back(arg);
    BinaryRun run = RunBinary(SEAL_CHECK_BINARY, args, files, "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // The report belongs to the partial map: on the full one it is refused.
  BinaryRun wrong =
      RunBinary(SEAL_CHECK_BINARY, {"--partial=full.map", "full.map", "r.jsonl"}, files, "");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("r.jsonl line 2: the center reaches the region on the partial map"),
            std::string::npos)
      << wrong.err;
}

TEST(MapFormatsTest, ChoosingFormatAndSizeAndRefusingBadMaps) {
  // Four warps, 1 to 2, 2 to 1 and 3, and 3 to 2: from center 1, closing 2 cuts off 3.
  const std::string capture = ": \r\n   1   2\r\n   2   1   3\r\n   3   2\r\n\r\n";
  const std::string loaded3 =
      "Finished reading CIM capture: 3 sectors, 4 warps, 0 ports, Space Dock unknown\r\n";
  const std::string notADatabase =
      "This is not a trade wars database file!\r\n"
      "If you are generating a file for the first time, don't\r\n"
      "read in the CIM reports, hit return for the database name.\r\n";
  const std::string database =
      "::Tradewars Data file::\r\nSpace Dock: 0\r\n0\r\n0\r\n"
      "Sector data starts here...\r\n1 1 2 -1 0\r\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    // A std::string can hold zero bytes; the truncated export passes its length of 16, as a plain
    // literal would end at the first zero.
    std::string file;
    const char* answers;
    std::string out;
    // Text that is not recognized as a map ends with status 0, while a map refused with a
    // "quoralt:" message ends with 1.
    int status;
  } cases[] = {
      {"a capture by content",
       {"cap.log"},
       capture,
       "1\n0\n1\n",
       kBanner + loaded3 + kQuestions + "Blocking set [    2 ] protects    3 \r\n",
       0},
      {"a name without a dot gets .dat; a name typed at the prompt",
       {"cap"},
       capture,
       "cap.log\n1\n0\n1\n",
       kBanner +
           "Couldn' find the file cap.dat.\r\nHit return to confirm creation of a new "
           "database, or\r\ntype name of database to use: \r\n" +
           loaded3 + kQuestions + "Blocking set [    2 ] protects    3 \r\n",
       0},
      {"the center is asked for within the universe",
       {"cap.log"},
       capture,
       "4\n",
       kBanner + loaded3 +
           "Where should the \"center\" be located?  (usually 1 or stardock) \r\n"
           "quoralt: center question: answer 4 is outside 0..3\r\n",
       1},
      {"--sectors widens the universe",
       {"--sectors=12000", "cap.log"},
       capture,
       "12000\n0\n1\n",
       kBanner +
           "Finished reading CIM capture: 12000 sectors (11997 unexplored), 4 warps, 0 ports, "
           "Space Dock unknown\r\n" +
           kQuestions,
       0},
      {"the account says how many sectors are unexplored",
       {"cap.log"},
       ": \r\n   1   2   4\r\n   2   1\r\n\r\n",
       "1\n0\n1\n",
       kBanner +
           "Finished reading CIM capture: 4 sectors (2 unexplored), 3 warps, 0 ports, Space Dock "
           "unknown\r\n" +
           kQuestions,
       0},
      {"--sectors=30000, the largest universe, with five-digit fields",
       {"--sectors=30000", "cap.log"},
       capture,
       "1\n0\n1\n",
       kBanner +
           "Finished reading CIM capture: 30000 sectors (29997 unexplored), 4 warps, 0 ports, "
           "Space Dock unknown\r\n" +
           kQuestions + "Blocking set [     2 ] protects     3 \r\n",
       0},
      {"--sectors below a sector seen",
       {"--sectors=2", "cap.log"},
       capture,
       "",
       kBanner + "quoralt: cap.log line 3: warp 3 is outside 1..2\r\n",
       1},
      {"--sectors with a database file",
       {"--sectors=5000", "map.dat"},
       database,
       "",
       kBanner + "quoralt: map.dat: a database file holds 1000 sectors, not --sectors=5000\r\n",
       1},
      {"a capture forced to be a database",
       {"--map-format=database", "cap.log"},
       capture,
       "",
       kBanner + notADatabase,
       0},
      {"a database forced to be a capture",
       {"--map-format=cim", "map.dat"},
       database,
       "",
       kBanner + "quoralt: map.dat line 6: the capture holds no CIM warp report\r\n",
       1},
      {"text in no format",
       {"notes.txt"},
       "sector 1 is nice\r\n: ENDINTERROG\r\n",
       "",
       kBanner + notADatabase,
       0},
      {"a bad report line ends the run",
       {"cap.log"},
       ": \r\n 1 2 3 4 5 6 7 8\r\n 2 1\r\n",
       "",
       kBanner + "quoralt: cap.log line 2: sector 1 has 7 warps, more than 6\r\n",
       1},
      {"a truncated export",
       {"map.twx"},
       std::string("TWEX\0\0\0\0\0\0\0\1\0\0\0\2", 16),
       "",
       kBanner +
           "quoralt: map.twx header: the file is 16 bytes, shorter than the 256-byte header\r\n",
       1},
  };
  for (const auto& c : cases) {
    std::string fileName = c.args.back();
    // For the name "cap" the program looks for cap.dat. The file is laid down as cap.log, so that
    // lookup fails and the first typed answer supplies the real name.
    if (fileName.find('.') == std::string::npos) fileName += ".log";
    BinaryRun run = RunBinary(QUORALT_BINARY, c.args, {{fileName, c.file}}, c.answers);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

}  // namespace
}  // namespace quoralt
