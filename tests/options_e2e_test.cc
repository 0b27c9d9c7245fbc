// End-to-end cases of the options that script a run and shape its report:
// answers given in advance, minimal sets, record formats and details, and
// the options block of the usage page.
#include <gtest/gtest.h>

#include <algorithm>

#include "binary_runner.h"
#include "database/reader_fixture.h"

namespace quoralt {
namespace {

const std::string kExample = ExampleFile();
const std::string kDialogue =
    "Quoralt : " QUORALT_VERSION
    "\r\n"
    "Finds the sets of sectors that, closed off, cut sectors off from a center.\r\n"
    "Reads several map formats; writes a file only when an option asks for one.\r\n"
    "\r\n"
    "Space Dock location 455\r\n"
    "Info for 2 notes \r\n"
    "Info for 3 ports\r\n"
    "Finished reading 7 sectors, 5 ports, 1 etc.\r\n"
    "Where should the \"center\" be located?  (usually 1 or stardock) "
    "What is the minimum number \"protected\" to be interesting? "
    "How many cut vertices? [max 5] ";

BinaryRun RunExample(std::vector<std::string> args, const std::string& input) {
  args.push_back("map.dat");
  return RunBinary(QUORALT_BINARY, args, {{"map.dat", kExample}}, input);
}

// An answer given as an option prints its question and is checked as the
// same answer typed: the whole transcript and the status are those of the
// typed run, failures included.
TEST(OptionsEndToEndTest, GivenAnswersKeepTheTypedTranscript) {
  struct Case {
    std::vector<std::string> options;
    std::string stillTyped;
    std::string allTyped;
  };
  const Case cases[] = {
      {{"--center=1", "--minimum=0", "--k=1"}, "", "1\n0\n1\n"},
      {{"--k=2", "--center", "1"}, "1\n", "1\n1\n2\n"},
      {{"--minimum=-1"}, "1\n1\n", "1\n-1\n1\n"},
      {{"--center=12 junk", "--minimum=0", "--k=1"}, "", "12 junk\n0\n1\n"},
      {{"--k=0", "--center=1", "--minimum=0"}, "", "1\n0\n0\n"},
      {{"--k=6"}, "1\n0\n", "1\n0\n6\n"},
      {{"--center=1001"}, "", "1001\n"},
      {{"--center=0"}, "", "0\n"},
      {{"--center=1", "--minimum=5x"}, "", "1\n5x\n"},
      {{"--center=1", "--minimum=0", "--k=-1"}, "", "1\n0\n-1\n"},
  };
  for (const Case& c : cases) {
    const BinaryRun typed = RunExample({}, c.allTyped);
    const BinaryRun given = RunExample(c.options, c.stillTyped);
    EXPECT_EQ(given.out, typed.out) << c.options[0];
    EXPECT_EQ(given.status, typed.status) << c.options[0];
    EXPECT_EQ(given.err, "") << c.options[0];
  }
}

// Center 1 of the example: 12 cuts off 47 and the Space Dock 455 (ports of
// classes 2 and 8) behind it; 47 cuts off 455. Sector 231 is unreached.
TEST(OptionsEndToEndTest, RecordsAndDetails) {
  const std::vector<std::string> question = {"--center=1", "--minimum=0", "--k=1"};
  struct Case {
    std::string option;
    std::string out;
  };
  const Case cases[] = {
      {"--detail",
       kDialogue +
           "Blocking set [   12 ] protects   47  455 \r\n"
           "    doors 12; from center 1; deepest 455 at 2 warps; ports 2:1 8:1; dock inside; "
           "center to door 1, back 1; dock to door 2, back 2; ways out none; unexplored none; "
           "unexplored around none; unreached in none; provisional no; door holds 12:2; "
           "trade pairs none; next to sector 1 yes, dock yes, class 0 no\r\n"
           "Blocking set [   47 ] protects  455 \r\n"
           "    doors 47; from center 2; deepest 455 at 1 warp; ports 8:1; dock inside; "
           "center to door 2, back 2; dock to door 1, back 1; ways out none; unexplored none; "
           "unexplored around none; unreached in none; provisional no; door holds 47:1; "
           "trade pairs none; next to sector 1 no, dock yes, class 0 no\r\n"},
      {"--format=jsonl",
       "{\"members\":[12],\"count\":2,\"protected\":[47,455],\"doors\":[12],\"distances\":[1],"
       "\"deepest\":{\"sector\":455,\"warps\":2},\"ports\":[0,0,1,0,0,0,0,0,1],\"dock\":true,"
       "\"center_to_door\":1,\"door_to_center\":1,\"dock_to_door\":2,\"door_to_dock\":2,"
       "\"ways_out\":[],\"unexplored\":[],\"unexplored_around\":[],\"unreached_in\":[],"
       "\"provisional\":false,\"door_holds\":[2],\"trade_pairs\":[],\"next_to_sector_1\":true,"
       "\"next_to_dock\":true,\"next_to_class_0\":false}\n"
       "{\"members\":[47],\"count\":1,\"protected\":[455],\"doors\":[47],\"distances\":[2],"
       "\"deepest\":{\"sector\":455,\"warps\":1},\"ports\":[0,0,0,0,0,0,0,0,1],\"dock\":true,"
       "\"center_to_door\":2,\"door_to_center\":2,\"dock_to_door\":1,\"door_to_dock\":1,"
       "\"ways_out\":[],\"unexplored\":[],\"unexplored_around\":[],\"unreached_in\":[],"
       "\"provisional\":false,\"door_holds\":[1],\"trade_pairs\":[],\"next_to_sector_1\":false,"
       "\"next_to_dock\":true,\"next_to_class_0\":false}\n"},
      {"--format=csv",
       "members,count,protected,doors,distances,deepest,deepest_warps,ports_class_0,"
       "ports_class_1,ports_class_2,ports_class_3,ports_class_4,ports_class_5,ports_class_6,"
       "ports_class_7,ports_class_8,dock,center_to_door,door_to_center,dock_to_door,"
       "door_to_dock,ways_out,unexplored,unexplored_around,unreached_in,provisional,"
       "door_holds,trade_pairs,next_to_sector_1,next_to_dock,next_to_class_0\r\n"
       "12,2,47 455,12,1,455,2,0,0,1,0,0,0,0,0,1,true,1,1,2,2,,,,,false,2,,true,true,false\r\n"
       "47,1,455,47,2,455,1,0,0,0,0,0,0,0,0,1,true,2,2,1,1,,,,,false,1,,false,true,false\r\n"},
      {"--format=text", kDialogue + "Blocking set [   12 ] protects   47  455 \r\n"
                                    "Blocking set [   47 ] protects  455 \r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = question;
    args.push_back(c.option);
    const BinaryRun run = RunExample(args, "");
    EXPECT_EQ(run.status, 0) << c.option;
    EXPECT_EQ(run.out, c.out) << c.option;
    // With records apart, the dialogue goes to standard error unchanged.
    const bool apart = c.option == "--format=jsonl" || c.option == "--format=csv";
    EXPECT_EQ(run.err, apart ? kDialogue : "") << c.option;
  }

  // An unreached member has no distance; a member behind the door is none.
  const BinaryRun pairs = RunExample({"--center=1", "--minimum=1", "--k=2", "--format=jsonl"}, "");
  EXPECT_NE(pairs.out.find("{\"members\":[12,231],\"count\":2,\"protected\":[47,455],"
                           "\"doors\":[12],\"distances\":[1,null],"),
            std::string::npos);
  EXPECT_NE(pairs.out.find("{\"members\":[12,47],\"count\":2,\"protected\":[47,455],"
                           "\"doors\":[12],\"distances\":[1,2],"),
            std::string::npos);
  // A set that protects nothing has no doors and no deepest sector.
  const std::vector<std::string> every = {"--center=1", "--minimum=-1", "--k=1"};
  struct Empty {
    std::string option;
    std::string record;
  };
  const Empty empties[] = {
      {"--format=jsonl",
       "\n{\"members\":[3],\"count\":0,\"protected\":[],\"doors\":[],\"distances\":[1],"
       "\"deepest\":null,\"ports\":[0,0,0,0,0,0,0,0,0],\"dock\":false,\"center_to_door\":null,"
       "\"door_to_center\":null,\"dock_to_door\":null,\"door_to_dock\":null,\"ways_out\":[],"
       "\"unexplored\":[],\"unexplored_around\":[],\"unreached_in\":[],\"provisional\":false,"
       "\"door_holds\":[],\"trade_pairs\":[],\"next_to_sector_1\":false,\"next_to_dock\":false,"
       "\"next_to_class_0\":false}\n"},
      {"--format=csv", "\n3,0,,,1,,,0,0,0,0,0,0,0,0,0,false,,,,,,,,,false,,,false,false,false\r\n"},
      {"--detail",
       "\nBlocking set [    3 ] protects \r\n    doors none; from center 1; ports none; dock no; "
       "center to door -, back -; dock to door -, back -; ways out none; unexplored none; "
       "unexplored around none; unreached in none; provisional no; door holds none; "
       "trade pairs none; next to sector 1 no, dock no, class 0 no\r\n"},
  };
  for (const Empty& e : empties) {
    std::vector<std::string> args = every;
    args.push_back(e.option);
    EXPECT_NE(RunExample(args, "").out.find(e.record), std::string::npos) << e.option;
  }

  // Records that cannot be written end the run; the dialogue says why.
  const BinaryRun full =
      RunBinary(QUORALT_BINARY, {"--format=jsonl", "--center=1", "--minimum=0", "--k=1", "map.dat"},
                {{"map.dat", kExample}}, "", "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            kDialogue + "\r\nquoralt: cannot write standard output: No space left on device\r\n");
  // A failure after the questions goes to standard error; no records.
  const BinaryRun failed = RunExample({"--format=csv", "--center=1", "--minimum=0", "--k=7x"}, "");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, kDialogue + "\r\nquoralt: k question: \"7x\" is not a number\r\n");
}

// 12 or 345 alone cut off one sector each; 13 and 14 together cut off 999,
// which is reached through either alone. Every other set that passes holds
// one of these. (The reference engine stops at k = 2 to stay quick.)
TEST(OptionsEndToEndTest, MinimalSetsSmallestFirst) {
  const std::string map =
      "::Tradewars Data file::\r\nSpace Dock: 0\r\n0\r\n0\r\nSector data starts here...\r\n"
      "1 2 12 345 -1 0\r\n12 1 13 -1 0\r\n345 1 14 -1 0\r\n13 1 999 -1 0\r\n14 1 999 -1 0\r\n";
  for (const char* engine : {"--engine=fast", "--engine=reference"}) {
    const std::string k = engine == std::string("--engine=fast") ? "--k=3" : "--k=2";
    const BinaryRun run =
        RunBinary(QUORALT_BINARY, {engine, "--minimal", "--center=1", "--minimum=0", k, "map.dat"},
                  {{"map.dat", map}}, "");
    EXPECT_EQ(run.status, 0);
    const std::size_t start = run.out.find("[max 5] ");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(run.out.substr(start + 8),
              "Blocking set [   12 ] protects   13 \r\n"
              "Blocking set [  345 ] protects   14 \r\n"
              "Blocking set [   13   14 ] protects  999 \r\n")
        << engine;
  }
}

// Center 1 of the example at minimum 0: 12 protects two sectors, 47 one.
// A maximum keeps the sets that protect at most that many, in every format
// and with --minimal; a minimum given or typed that is not below it fails
// once the dialogue has it, naming the answer.
TEST(OptionsEndToEndTest, MaximumKeepsTheSmallSets) {
  const std::string twelve = "Blocking set [   12 ] protects   47  455 \r\n";
  const std::string fortySeven = "Blocking set [   47 ] protects  455 \r\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string report;
  };
  const Case cases[] = {
      {{"--maximum=1", "--center=1", "--minimum=0", "--k=1"}, "", fortySeven},
      {{"--maximum=2", "--center=1", "--minimum=0", "--k=1"}, "", twelve + fortySeven},
      {{"--maximum=1", "--minimal", "--center=1", "--minimum=0", "--k=2"}, "", fortySeven},
      {{"--maximum=1", "--format=csv"}, "1\n0\n1\n", "47,1,455,47,2,455,1"},
  };
  for (const Case& c : cases) {
    const BinaryRun run = RunExample(c.args, c.input);
    EXPECT_EQ(run.status, 0) << c.args[1];
    if (c.args[1] == "--format=csv") {
      // The header row and one row.
      EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
      EXPECT_NE(run.out.find("\r\n" + c.report + ","), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, kDialogue + c.report) << c.args[1];
    }
  }
  const std::string upToMinimum = kDialogue.substr(0, kDialogue.find("How many"));
  for (const Case& c :
       {Case{{"--maximum=1"}, "1\n1\n", ""}, Case{{"--maximum=1", "--minimum= 3"}, "1\n", ""}}) {
    const BinaryRun run = RunExample(c.args, c.input);
    EXPECT_EQ(run.status, 1);
    const std::string answer = c.input == "1\n1\n" ? "1" : "3";
    EXPECT_EQ(run.out, upToMinimum + "\r\nquoralt: minimum question: answer " + answer +
                           " is not below --maximum=1\r\n");
  }
}

// A region entered through 5 (two-way with 6), with a one-way loop
// 6 > 8 > 7 > 6 and a way out 9 > 1; the Space Dock 8 inside, a port in 6.
// Each entry lists every protected sector's warps by how they join it.
TEST(OptionsEndToEndTest, RegionsEntriesForReading) {
  const std::string map =
      "::Tradewars Data file::\r\nSpace Dock: 8\r\n0\r\n0\r\nSector data starts here...\r\n"
      "1 2 2 5 -1 0\r\n2 1 1 -1 0\r\n5 2 1 6 -1 0\r\n6 3 5 7 8 3 0\r\n7 2 6 9 -1 0\r\n"
      "8 1 7 -1 0\r\n9 1 1 -1 0\r\n";
  const BinaryRun run = RunBinary(
      QUORALT_BINARY, {"--format=regions", "--center=1", "--minimum=1", "--k=1", "map.dat"},
      {{"map.dat", map}}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::size_t start = run.out.find("[max 5] ");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(run.out.substr(start + 8),
            "Set 5 (k = 1): 4 sectors behind 1 door, 5\r\n"
            "  sectors 6 7 8 9\r\n"
            "     6  door 5; two-way 7; one-way out 8\r\n"
            "     7  two-way 6; one-way in 8; one-way out 9\r\n"
            "     8  one-way in 6; one-way out 7\r\n"
            "     9  one-way in 7; one-way out 1\r\n"
            "  details doors 5; from center 1; deepest 9 at 3 warps; ports SBB:1;\r\n"
            "    dock inside; center to door 1, back 1; dock to door 3, back 2; ways out 9>1;\r\n"
            "    unexplored none; unexplored around none; unreached in none; provisional no;\r\n"
            "    door holds 5:4; trade pairs none; next to sector 1 yes, dock yes, class 0 no\r\n"
            "  seal test: avoid 5, plot a course from 1 to 9: no course, sealed\r\n"
            "\r\n"
            "Set 6 (k = 1): 3 sectors behind 1 door, 6\r\n"
            "  sectors 7 8 9\r\n"
            "     7  door 6; one-way in 8; one-way out 9\r\n"
            "     8  door 6; one-way out 7\r\n"
            "     9  one-way in 7; one-way out 1\r\n"
            "  details doors 6; from center 2; deepest 9 at 2 warps; ports none; dock inside;\r\n"
            "    center to door 2, back 2; dock to door 2, back 1; ways out 9>1;\r\n"
            "    unexplored none; unexplored around none; unreached in none; provisional no;\r\n"
            "    door holds 6:3; trade pairs none; next to sector 1 yes, dock yes, class 0 no\r\n"
            "  seal test: avoid 6, plot a course from 1 to 9: no course, sealed\r\n"
            "\r\n");
  // The same region's record: the ways out as pairs, the distances both ways.
  const BinaryRun jsonl =
      RunBinary(QUORALT_BINARY, {"--format=jsonl", "--center=1", "--minimum=3", "--k=1", "map.dat"},
                {{"map.dat", map}}, "");
  EXPECT_EQ(jsonl.out,
            "{\"members\":[5],\"count\":4,\"protected\":[6,7,8,9],\"doors\":[5],"
            "\"distances\":[1],\"deepest\":{\"sector\":9,\"warps\":3},"
            "\"ports\":[0,0,0,1,0,0,0,0,0],\"dock\":true,\"center_to_door\":1,"
            "\"door_to_center\":1,\"dock_to_door\":3,\"door_to_dock\":2,"
            "\"ways_out\":[[9,1]],\"unexplored\":[],\"unexplored_around\":[],"
            "\"unreached_in\":[],\"provisional\":false,\"door_holds\":[4],\"trade_pairs\":[],"
            "\"next_to_sector_1\":true,\"next_to_dock\":true,\"next_to_class_0\":false}\n");
}

// A capture in which 6 is unexplored (only a warp's target) and 7, which the
// center does not reach, has a warp into 3; the Space Dock is unknown.
// Door 2 holds 3 and 4, whose warp to 6 is the likely way back in; door 5
// holds 8 and 9, which no unknown warp can reach.
TEST(OptionsEndToEndTest, PartialMapSealIsJudgedInEveryFormat) {
  const std::map<std::string, std::string> files = {
      {"part.log",
       ": \r\n   1   2   5\r\n   2   1   3\r\n   3   4\r\n   4   3   6\r\n   5   1   6   8\r\n"
       "   7   3\r\n   8   9\r\n   9   8\r\n\r\n"}};
  auto run = [&](std::vector<std::string> options) {
    for (const char* answer : {"--center=1", "--minimum=1", "--k=1", "part.log"}) {
      options.push_back(answer);
    }
    const BinaryRun result = RunBinary(QUORALT_BINARY, options, files, "");
    EXPECT_EQ(result.status, 0) << options[0];
    const std::size_t start = result.out.find("[max 5] ");
    return start == std::string::npos ? result.out : result.out.substr(start + 8);
  };
  EXPECT_EQ(run({"--format=regions"}),
            "Set 2 (k = 1): 2 sectors behind 1 door, 2, provisional\r\n"
            "  sectors 3 4\r\n"
            "     3  door 2; two-way 4; one-way in 7\r\n"
            "     4  two-way 3; unexplored 6\r\n"
            "  details doors 2; from center 1; deepest 4 at 2 warps; ports none; dock ?;\r\n"
            "    center to door 1, back 1; dock to door -, back -; ways out 4>6;\r\n"
            "    unexplored none; unexplored around 6; unreached in 7; provisional yes;\r\n"
            "    door holds 2:2; trade pairs none; next to sector 1 yes, dock ?, class 0 no\r\n"
            "  seal test: avoid 2, plot a course from 1 to 4: no course, sealed\r\n"
            "\r\n"
            "Set 5 (k = 1): 2 sectors behind 1 door, 5\r\n"
            "  sectors 8 9\r\n"
            "     8  door 5; two-way 9\r\n"
            "     9  two-way 8\r\n"
            "  details doors 5; from center 1; deepest 9 at 2 warps; ports none; dock ?;\r\n"
            "    center to door 1, back 1; dock to door -, back -; ways out none;\r\n"
            "    unexplored none; unexplored around none; unreached in none; provisional no;\r\n"
            "    door holds 5:2; trade pairs none; next to sector 1 yes, dock ?, class 0 no\r\n"
            "  seal test: avoid 5, plot a course from 1 to 9: no course, sealed\r\n"
            "\r\n"
            "Explore next: 1 sector that 1 provisional entry waits on\r\n"
            "  6: 2 warps from the center; settles 1 entry: 2\r\n"
            "\r\n");
  const std::string jsonl = run({"--format=jsonl"});
  EXPECT_NE(jsonl.find("{\"members\":[2],\"count\":2,\"protected\":[3,4],\"doors\":[2],"
                       "\"distances\":[1],\"deepest\":{\"sector\":4,\"warps\":2},"
                       "\"ports\":[0,0,0,0,0,0,0,0,0],\"dock\":null,\"center_to_door\":1,"
                       "\"door_to_center\":1,\"dock_to_door\":null,\"door_to_dock\":null,"
                       "\"ways_out\":[[4,6]],\"unexplored\":[],\"unexplored_around\":[6],"
                       "\"unreached_in\":[7],\"provisional\":true,\"door_holds\":[2],"
                       "\"trade_pairs\":[],\"next_to_sector_1\":true,\"next_to_dock\":null,"
                       "\"next_to_class_0\":false}\n"),
            std::string::npos)
      << jsonl;
  EXPECT_NE(run({"--format=csv"})
                .find("\r\n2,2,3 4,2,1,4,2,0,0,0,0,0,0,0,0,0,,1,1,,,4>6,,6,7,"
                      "true,2,,true,,false\r\n"),
            std::string::npos);
  // Only the sure set is kept, in every format; the regions list then has
  // nothing to explore.
  EXPECT_EQ(run({"--explored-only"}), "Blocking set [    5 ] protects    8    9 \r\n");
  const std::string sure = run({"--explored-only", "--format=regions"});
  EXPECT_EQ(sure.find("Set 2 "), std::string::npos);
  EXPECT_EQ(sure.find("Explore next"), std::string::npos);
  EXPECT_NE(sure.find("Set 5 "), std::string::npos);
}

// Text shards: the report lines after each part's dialogue, joined in
// order, are the whole run's, for both engines and every k.
TEST(OptionsEndToEndTest, TextShardsJoinToTheWholeReport) {
  const std::size_t dialogueEnd = kDialogue.size();
  for (const char* engine : {"--engine=fast", "--engine=reference"}) {
    for (const char* k : {"--k=1", "--k=2"}) {
      const std::vector<std::string> question = {engine, "--center=1", "--minimum=-1", k};
      const BinaryRun whole = RunExample(question, "");
      ASSERT_EQ(whole.out.compare(0, dialogueEnd, kDialogue), 0);
      std::string joined;
      for (int i = 1; i <= 3; ++i) {
        std::vector<std::string> args = question;
        args.push_back("--shard=" + std::to_string(i) + "/3");
        const BinaryRun part = RunExample(args, "");
        EXPECT_EQ(part.status, 0);
        ASSERT_EQ(part.out.compare(0, dialogueEnd, kDialogue), 0);
        joined += part.out.substr(dialogueEnd);
      }
      EXPECT_TRUE(joined == whole.out.substr(dialogueEnd)) << engine << " " << k;
    }
  }
}

// docs/usage.md shows the options block of --help (the lines after
// "options:" up to the blank line) in a fenced block between two markers,
// byte for byte, so that the page cannot drift from the program.
TEST(OptionsEndToEndTest, UsagePageHoldsTheOptionsOfHelp) {
  const BinaryRun help = RunBinary(QUORALT_BINARY, {"--help"}, {}, "");
  ASSERT_EQ(help.status, 0);
  const std::string heading = "\noptions:\n";
  const std::size_t heads = help.out.find(heading);
  ASSERT_NE(heads, std::string::npos) << help.out;
  const std::size_t begin = heads + heading.size();
  const std::size_t end = help.out.find("\n\n", begin);
  ASSERT_NE(end, std::string::npos);
  const std::string options = help.out.substr(begin, end + 1 - begin);

  const std::string page = ReadFileBytes(QUORALT_USAGE_PAGE);
  const std::string open = "<!-- options of quoralt --help: begin -->\n```\n";
  const std::string close = "```\n<!-- options of quoralt --help: end -->\n";
  const std::size_t opens = page.find(open);
  ASSERT_NE(opens, std::string::npos) << QUORALT_USAGE_PAGE << " lacks the opening marker";
  const std::size_t from = opens + open.size();
  const std::size_t closes = page.find(close, from);
  ASSERT_NE(closes, std::string::npos) << QUORALT_USAGE_PAGE << " lacks the closing marker";
  EXPECT_EQ(page.substr(from, closes - from), options)
      << "paste the options block of quoralt --help into " << QUORALT_USAGE_PAGE;
}

}  // namespace
}  // namespace quoralt
