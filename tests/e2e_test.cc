// End-to-end cases: whole runs of the binary, compared byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "analysis/testing/test_maps.h"
#include "binary_runner.h"
#include "database/reader_fixture.h"

namespace quoralt {
namespace {

// The expected transcripts are put together from these pieces with +. Text on standard output ends
// its lines with CR LF, also on runs whose answers end in a bare line feed. QUORALT_VERSION has to
// be a string literal, since it is joined to its neighbours by literal concatenation.
const std::string kBanner =
    "Quoralt : " QUORALT_VERSION
    "\r\n"
    "Finds the sets of sectors that, closed off, cut sectors off from a center.\r\n"
    "Reads several map formats; writes a file only when an option asks for one.\r\n"
    "\r\n";
// The prompts carry no line end, and piped answers are not echoed, so in a transcript the prompts
// stand back to back and the first report line follows the last one directly.
const std::string kCenter = "Where should the \"center\" be located?  (usually 1 or stardock) ";
const std::string kMinimum = "What is the minimum number \"protected\" to be interesting? ";
const std::string kSize = "How many cut vertices? [max 5] ";
// Built during static initialization, which runs in order of definition within a file: it has to
// stay below the three prompts, or it would read strings not yet constructed.
const std::string kQuestions = kCenter + kMinimum + kSize;

const std::string kExample = ExampleFile();
// The counts belong to the bytes ExampleFile() returns; a change to that example changes these
// lines and kExampleK1 too.
const std::string kExampleLoaded =
    "Space Dock location 455\r\n"
    "Info for 2 notes \r\n"
    "Info for 3 ports\r\n"
    "Finished reading 7 sectors, 5 ports, 1 etc.\r\n";
// The report for center 1, minimum 0 and k = 1. Closing 12 cuts off 47 and 455, closing 47 cuts
// off just 455, and closing 455 cuts off nothing, so with minimum 0 it gets no line. Sector
// numbers are right-aligned to four columns.
const std::string kExampleK1 =
    "Blocking set [   12 ] protects   47  455 \r\n"
    "Blocking set [   47 ] protects  455 \r\n";

const std::string kNotADatabase =
    "This is not a trade wars database file!\r\n"
    "If you are generating a file for the first time, don't\r\n"
    "read in the CIM reports, hit return for the database name.\r\n";

// A database file with no notes or ports and the given sector records.
std::string MapFile(const std::string& records) {
  return "::Tradewars Data file::\r\nSpace Dock: 0\r\n0\r\n0\r\nSector data starts here...\r\n" +
         records;
}
// Matches the fixed header of MapFile, with its zero dock, notes and ports. The "Finished reading"
// line is left to the cases, because it depends on the records and is absent when one of them is
// refused.
const std::string kMapLoadedPrefix =
    "Space Dock location unknown\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n";

// One run and what it must produce. The tables fill the fields by position, so a reordered or
// inserted field changes the meaning of the existing rows.
struct Case {
  const char* name;
  std::vector<std::string> args;
  // File names with their bytes. A name may hold a directory: "maps.dir/x" is there to make
  // maps.dir a directory.
  std::map<std::string, std::string> files;
  std::string input;
  // Complaints about a map or an answer are expected here, on standard output after the prompts
  // already printed; mistakes on the command line go to standard error instead.
  std::string out;
  // 0 does not mean that a search ran: a file that is no database, k = 0 and k = 6 all end with 0,
  // while bad numbers and missing answers end with 1.
  int status;
};

TEST(EndToEndTest, Transcripts) {
  const std::map<std::string, std::string> example = {{"map.dat", kExample}};
  // Numbers pass two checks. An answer of 1001 fails the general range 0..1000; a center of 0
  // passes that and fails as a sector, before the next prompt. For k, 0 and 6 to 1000 get a plain
  // message and status 0. In the map 5 to 3 to 1 to 2 with center 5, closing 3 cuts off 1 and 2,
  // so sector 1 is listed like any other. In "1 3 0 2 1001" the slots 0 and 1001 each give a "bad
  // data" line and the warp to 2 remains.
  const Case cases[] = {
      {"worked example, k = 1",
       {"map.dat"},
       example,
       "1\n0\n1\n",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"name completed with .dat; extra arguments ignored",
       {"map", "other", "--"},
       example,
       "1\r\n0\r\n1\r\n",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"answers ended by CR alone",
       {"map"},
       example,
       "1\r0\r1\r",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"name asked for",
       {},
       example,
       "map\n1\n0\n1\n",
       kBanner + "Name of data file?  " + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"empty name: empty space",
       {},
       {},
       "\n1\n0\n1\n",
       kBanner + "Name of data file?  Initializing with empty space.\r\n" + kQuestions,
       0},
      {"not found, then found as typed",
       {"nomap"},
       example,
       "map.dat\n1\n0\n1\n",
       kBanner + NotFoundLines("nomap.dat") + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"not found, then empty reply",
       {"nomap"},
       {},
       "\n1\n0\n1\n",
       kBanner + NotFoundLines("nomap.dat") + kQuestions,
       0},
      {"a directory counts as not found",
       {"maps.dir"},
       {{"maps.dir/x", ""}},
       "\n1\n0\n1\n",
       kBanner + NotFoundLines("maps.dir") + kQuestions,
       0},
      {"not a database file",
       {"map.dat"},
       {{"map.dat", "hello\r\n"}},
       "",
       kBanner + kNotADatabase,
       0},
      {"line feeds alone in the file",
       {"map.dat"},
       {{"map.dat", "::Tradewars Data file::\n"}},
       "",
       kBanner + kNotADatabase,
       0},
      {"k = 0",
       {"map.dat"},
       example,
       "1\n0\n0\n",
       kBanner + kExampleLoaded + kQuestions + "don't be silly.\r\n",
       0},
      {"k = 6",
       {"map.dat"},
       example,
       "1\n0\n6\n",
       kBanner + kExampleLoaded + kQuestions + "sorry, max of 5\r\n",
       0},
      {"k = 1000",
       {"map.dat"},
       example,
       "1\n0\n1000\n",
       kBanner + kExampleLoaded + kQuestions + "sorry, max of 5\r\n",
       0},
      {"rest of an answer line dropped, blank lines skipped",
       {"map.dat"},
       example,
       "\n\n12 34\n  \n1\n1\n",
       kBanner + kExampleLoaded + kQuestions + "Blocking set [    1 ] protects    2    3 \r\n",
       0},
      {"k = 1001",
       {"map.dat"},
       example,
       "1\n0\n1001\n",
       kBanner + kExampleLoaded + kQuestions +
           "\r\nquoralt: k question: answer 1001 is outside 0..1000\r\n",
       1},
      {"k = -1",
       {"map.dat"},
       example,
       "1\n0\n-1\n",
       kBanner + kExampleLoaded + kQuestions +
           "\r\nquoralt: k question: answer -1 is outside 0..1000\r\n",
       1},
      {"center 0 fails before the second question",
       {"map.dat"},
       example,
       "0\n0\n1\n",
       kBanner + kExampleLoaded + kCenter +
           "\r\nquoralt: center question: sector 0 is outside 1..1000\r\n",
       1},
      {"center 1001",
       {"map.dat"},
       example,
       "1001\n",
       kBanner + kExampleLoaded + kCenter +
           "\r\nquoralt: center question: answer 1001 is outside 0..1000\r\n",
       1},
      {"malformed minimum",
       {"map.dat"},
       example,
       "1\n5x\n",
       kBanner + kExampleLoaded + kCenter + kMinimum +
           "\r\nquoralt: minimum question: \"5x\" is not a number\r\n",
       1},
      {"minimum out of range",
       {"map.dat"},
       example,
       "1\n32768\n",
       kBanner + kExampleLoaded + kCenter + kMinimum +
           "\r\nquoralt: minimum question: answer 32768 is outside -32768..32767\r\n",
       1},
      {"bad value in the database file",
       {"map.dat"},
       {{"map.dat", MapFile("1 1 2 -1 0\r\n12 7 1\r\n")}},
       "",
       kBanner + kMapLoadedPrefix + "quoralt: map.dat line 7: warp count 7 is outside 0..6\r\n",
       1},
      {"sector 1 is listed when cut off",
       {"map.dat"},
       {{"map.dat", MapFile("5 1 3 -1 0\r\n3 1 1 -1 0\r\n1 1 2 -1 0\r\n")}},
       "5\n0\n1\n",
       kBanner + kMapLoadedPrefix + "Finished reading 3 sectors, 0 ports, 0 etc.\r\n" + kQuestions +
           "Blocking set [    1 ] protects    2 \r\n"
           "Blocking set [    3 ] protects    1    2 \r\n",
       0},
      {"refused warp slots are skipped",
       {"map.dat"},
       {{"map.dat", MapFile("1 3 0 2 1001 -1 0\r\n2 1 3 -1 0\r\n")}},
       "1\n0\n1\n",
       kBanner + kMapLoadedPrefix +
           "bad data for sector 1\r\nbad data for sector 1\r\n"
           "Finished reading 2 sectors, 0 ports, 0 etc.\r\n" +
           kQuestions + "Blocking set [    2 ] protects    3 \r\n",
       0},
      {"blocked bits from the file are cleared before the search",
       {"map.dat"},
       {{"map.dat", MapFile("1 1 2 -1 16\r\n2 1 3 -1 16\r\n")}},
       "1\n0\n1\n",
       kBanner + kMapLoadedPrefix + "Finished reading 2 sectors, 0 ports, 2 etc.\r\n" + kQuestions +
           "Blocking set [    2 ] protects    3 \r\n",
       0},
  };
  // EXPECT instead of ASSERT lets the remaining cases run after a failure; the streamed name tells
  // which one failed.
  for (const Case& c : cases) {
    BinaryRun run = RunBinary(QUORALT_BINARY, c.args, c.files, c.input);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

// Bad input that must neither pass for good input nor turn good input away.
TEST(EndToEndTest, HostileInput) {
  const std::map<std::string, std::string> example = {{"map.dat", kExample}};
  // Put before a digit, this makes a number of a million and one characters whose value is still
  // that digit. The case that uses it must print the same report as the answers 1, 0, 1.
  const std::string zeros(1000000, '0');
  const std::string noAnswer = ": no answer before the end of input\r\n";
  std::string deep;  // a 600-character directory path
  // Six directory names of 99 letters and a slash each. The path is long as a whole, while each
  // part stays under the usual 255-byte limit for one file name.
  for (int i = 0; i < 6; ++i) deep += std::string(99, static_cast<char>('a' + i)) + "/";
  const std::string twoRecords = "Finished reading 2 sectors, 0 ports, 0 etc.\r\n";
  // In the refused-slot case the second record for sector 2 replaces warp 5 with 1001. Were the
  // old 5 kept, closing 2 would also protect 5 and 6; the expected line has 3 alone. The count of
  // 4 sectors there is one of records, as sector 2 comes twice. Cutting the example after its
  // first line feed glues its second line to the header: with "::" the file is still taken for a
  // database and refused, with ":" it is read as a CIM report. The literal after \x1a is split
  // because a hex escape would swallow the following 1.
  const Case cases[] = {
      {"a token is converted whole: 32 zeros and junk",
       {"map.dat"},
       {{"map.dat", MapFile("1 1 00000000000000000000000000000000junk -1 0\r\n")}},
       "",
       kBanner + kMapLoadedPrefix +
           "quoralt: map.dat line 6: \"00000000000000000000000000000000junk\" is not a number\r\n",
       1},
      {"a token is converted whole: 32 zeros and 2",
       {"map.dat"},
       {{"map.dat", MapFile("1 1 000000000000000000000000000000002 -1 0\r\n2 1 3 -1 0\r\n")}},
       "1\n0\n1\n",
       kBanner + kMapLoadedPrefix + twoRecords + kQuestions +
           "Blocking set [    2 ] protects    3 \r\n",
       0},
      {"a million leading zeros in an answer",
       {"map.dat"},
       example,
       zeros + "1\n" + zeros + "\n" + zeros + "1\n",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"a refused warp slot holds no warp, whatever came before",
       {"map.dat"},
       {{"map.dat", MapFile("1 1 2 -1 0\r\n2 2 3 5 -1 0\r\n2 2 3 1001 -1 0\r\n5 1 6 -1 0\r\n")}},
       "1\n0\n1\n",
       kBanner + kMapLoadedPrefix +
           "bad data for sector 2\r\nFinished reading 4 sectors, 0 ports, 0 etc.\r\n" + kQuestions +
           "Blocking set [    2 ] protects    3 \r\n",
       0},
      {"a blank line after the last record",
       {"map.dat"},
       {{"map.dat", kExample + "\r\n"}},
       "1\n0\n1\n",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"blanks, tabs and a line feed after the last record",
       {"map.dat"},
       {{"map.dat", kExample + "  \t\r\n\n   "}},
       "1\n0\n1\n",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"no answer to the center question",
       {"map.dat"},
       example,
       "",
       kBanner + kExampleLoaded + kCenter + "\r\nquoralt: center question" + noAnswer,
       1},
      {"no answer to the minimum question",
       {"map.dat"},
       example,
       "1\n  \n",
       kBanner + kExampleLoaded + kCenter + kMinimum + "\r\nquoralt: minimum question" + noAnswer,
       1},
      {"no answer to the k question",
       {"map.dat"},
       example,
       "1\n0\n",
       kBanner + kExampleLoaded + kQuestions + "\r\nquoralt: k question" + noAnswer,
       1},
      {"Ctrl-Z before the k answer",
       {"map.dat"},
       example,
       "1\n0\n\x1a"
       "1\n",
       kBanner + kExampleLoaded + kQuestions + "\r\nquoralt: k question" + noAnswer,
       1},
      {"a long name from the command line is used whole",
       {deep + "map"},
       {{deep + "map.dat", kExample}},
       "1\n0\n1\n",
       kBanner + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"a long name typed at the prompt is used whole",
       {},
       {{deep + "map.dat", kExample}},
       deep + "map.dat\n1\n0\n1\n",
       kBanner + "Name of data file?  " + kExampleLoaded + kQuestions + kExampleK1,
       0},
      {"a line end in a name is shown escaped",
       {"no\nmap"},
       {},
       "\n1\n0\n1\n",
       kBanner + NotFoundLines("no\\nmap.dat") + kQuestions,
       0},
      {"an escape character in a failing file's name is shown escaped",
       {"m\x1b[2Jap.dat"},
       {{"m\x1b[2Jap.dat", MapFile("1 7\r\n")}},
       "",
       kBanner + kMapLoadedPrefix +
           "quoralt: m\\x1b[2Jap.dat line 6: warp count 7 is outside 0..6\r\n",
       1},
      {"a database file whose header line runs on is refused, not read as a capture",
       {"map.dat"},
       {{"map.dat", "::Tradewars Data file::" + kExample.substr(kExample.find('\n') + 1)}},
       "1\n0\n1\n",
       kBanner + kNotADatabase,
       0},
      {"a map read by content that holds no warps is refused",
       {"map.dat"},
       {{"map.dat", ":Tradewars Data file::" + kExample.substr(kExample.find('\n') + 1)}},
       "1\n0\n1\n",
       kBanner + "quoralt: map.dat line 16: the CIM warp report lists no warps\r\n",
       1},
      {"a map that never ends is refused after 64 MiB",
       {"/dev/./zero"},
       {},
       "",
       kBanner + "quoralt: /dev/./zero: larger than 64 MiB, not a map\r\n",
       1},
  };
  for (const Case& c : cases) {
    // Windows gives no file a name with a control character in it.
    bool controlInName = false;
    for (const auto& [name, bytes] : c.files) {
      // Reading the bytes as unsigned keeps those from 0x80 up from turning negative, where char
      // is signed, and counting as control characters.
      for (unsigned char ch : name) controlInName |= ch < 0x20;
    }
    // Just the files to be created are looked at, so the case with a line end in its argument,
    // which creates no file, still runs on the Windows build.
    if (controlInName && TestingWindowsBuild()) continue;
    BinaryRun run = RunBinary(QUORALT_BINARY, c.args, c.files, c.input);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

TEST(EndToEndTest, ReportLinesOfTheExamples) {
  // Sectors 12 and 345 together cut off 13, 14 and 999.
  const std::string map = MapFile(
      "1 2 12 345 -1 0\r\n12 1 13 -1 0\r\n345 1 14 -1 0\r\n13 1 999 -1 0\r\n14 1 999 -1 0\r\n");
  const std::string loaded = kMapLoadedPrefix + "Finished reading 5 sectors, 0 ports, 0 etc.\r\n";
  // Center 1, minimum 2, k = 2: a pair must cut off more than two sectors. Closing 12 and 345 cuts
  // off three. Closing 12 and 14 cuts off 13 and 999, and closing 13 and 345 cuts off 14 and 999;
  // two are not enough, so one line is expected whichever engine runs.
  for (const char* engine :
       {"--engine=fast", "--engine=tree", "--engine=separators", "--engine=reference"}) {
    BinaryRun run = RunBinary(QUORALT_BINARY, {engine, "map.dat"}, {{"map.dat", map}}, "1\n2\n2\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kBanner + loaded + kQuestions +
                           "Blocking set [   12  345 ] protects   13   14  999 \r\n")
        << engine;
  }
  // A negative minimum reports every set, also those that cut nothing off.
  std::string every;
  // Starts at 2 because sector 1 is the center and is not itself a candidate. With no warps
  // nothing is reachable from it, and sectors that were unreachable anyway are not listed as
  // protected.
  for (int s = 2; s <= MaxSector; ++s) {
    // Pads on the left and keeps the last four characters: 7 becomes "   7" and 1000 stays "1000".
    // A number of five digits would lose its first one.
    std::string field = "    " + std::to_string(s);
    every += "Blocking set [ " + field.substr(field.size() - 4) + " ] protects \r\n";
  }
  // The first, empty line answers the file name question and selects empty space. Each set
  // protects 0 sectors, which is more than -1, so each gets a line.
  BinaryRun run = RunBinary(QUORALT_BINARY, {}, {}, "\n1\n-1\n1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBanner + "Name of data file?  Initializing with empty space.\r\n" +
                         kQuestions + every);
  // Checks one line as a plain literal, so that the padding done in the loop above is not the sole
  // witness for the column width.
  EXPECT_NE(run.out.find("\r\nBlocking set [    7 ] protects \r\n"), std::string::npos);
}

TEST(EndToEndTest, OptionsChooseTheEngineAndEndAtDoubleDash) {
  // The second name looks like an option and can be reached as a map just after "--".
  const std::map<std::string, std::string> files = {{"map.dat", kExample}, {"--odd.dat", kExample}};
  const std::string expected = kBanner + kExampleLoaded + kQuestions + kExampleK1;
  // Covers values joined by = and given as the next word, options after the map name, and "--",
  // after which "--odd.dat" is the map and "--ignored" an extra argument that is dropped. Engine
  // and thread count must leave the output unchanged.
  const std::vector<std::vector<std::string>> commandLines = {
      {"--engine=reference", "map.dat"},
      {"map.dat", "--engine", "fast", "--threads=3"},
      {"--threads", "2", "--", "--odd.dat", "--ignored"},
  };
  for (const auto& args : commandLines) {
    BinaryRun run = RunBinary(QUORALT_BINARY, args, files, "1\n0\n1\n");
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.out, expected) << args[0];
    EXPECT_EQ(run.err, "") << args[0];
  }
}

TEST(EndToEndTest, CommandLineMistakesAreRefusedWithStatusTwo) {
  struct Mistake {
    std::vector<std::string> args;
    std::string err;
  };
  // These messages end in a bare line feed, unlike the transcript. Equal limits are refused too: a
  // set is reported when it protects more than the minimum, so --minimum=30 starts at 31, above
  // --maximum=30.
  const Mistake mistakes[] = {
      {{"--bogus", "map.dat"}, "quoralt: unknown option --bogus (see quoralt --help)\n"},
      {{"--engine=slow"},
       "quoralt: unknown engine \"slow\" (fast, tree, separators or reference) (see quoralt "
       "--help)\n"},
      {{"--threads=0"}, "quoralt: --threads needs a number from 1 to 1024 (see quoralt --help)\n"},
      {{"--threads"}, "quoralt: --threads needs a number from 1 to 1024 (see quoralt --help)\n"},
      {{"--help=yes"}, "quoralt: unknown option --help=yes (see quoralt --help)\n"},
      {{"--format=xml"},
       "quoralt: unknown format \"xml\" (text, jsonl, csv or regions) (see quoralt --help)\n"},
      {{"--center"}, "quoralt: --center needs a value (see quoralt --help)\n"},
      {{"--minimal=yes"}, "quoralt: unknown option --minimal=yes (see quoralt --help)\n"},
      {{"--shard=4/3"},
       "quoralt: --shard needs I/N with 1 <= I <= N <= 1000000 (see quoralt --help)\n"},
      {{"--shard=0/3"},
       "quoralt: --shard needs I/N with 1 <= I <= N <= 1000000 (see quoralt --help)\n"},
      {{"--shard=2"},
       "quoralt: --shard needs I/N with 1 <= I <= N <= 1000000 (see quoralt --help)\n"},
      {{"--shard=1/2x"},
       "quoralt: --shard needs I/N with 1 <= I <= N <= 1000000 (see quoralt --help)\n"},
      {{"--minimal", "--shard=1/2"},
       "quoralt: --shard cannot be combined with --minimal (see quoralt --help)\n"},
      {{"--map-format=dat"},
       "quoralt: --map-format needs one of auto, database, cim, warpspec, twx, twx-xml (see "
       "quoralt --help)\n"},
      {{"--maximum=-1"},
       "quoralt: --maximum needs a number from 0 to 32767 (see quoralt --help)\n"},
      {{"--maximum=5x"},
       "quoralt: --maximum needs a number from 0 to 32767 (see quoralt --help)\n"},
      {{"--maximum"}, "quoralt: --maximum needs a number from 0 to 32767 (see quoralt --help)\n"},
      {{"--minimum=30", "--maximum=30"},
       "quoralt: --maximum=30 is not above --minimum=30 (a set is reported when it protects more "
       "than the minimum) (see quoralt --help)\n"},
      {{"--explored-only=yes"},
       "quoralt: unknown option --explored-only=yes (see quoralt --help)\n"},
      {{"--sectors=30001"},
       "quoralt: --sectors needs a number from 1 to 30000 (see quoralt --help)\n"},
  };
  for (const Mistake& m : mistakes) {
    // No files are supplied, although the first mistake names map.dat: options are checked before
    // the map is looked for, so neither the banner nor a "not found" line may appear.
    BinaryRun run = RunBinary(QUORALT_BINARY, m.args, {}, "");
    EXPECT_EQ(run.status, 2) << m.args[0];
    EXPECT_EQ(run.out, "") << m.args[0];
    EXPECT_EQ(run.err, m.err) << m.args[0];
  }
  // map.dat does not exist here either; --help wins over the map name and still ends with 0.
  BinaryRun help = RunBinary(QUORALT_BINARY, {"map.dat", "--help"}, {}, "");
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match just at the start, so this is a "begins with" test.
  EXPECT_EQ(help.out.rfind("Usage: quoralt [options] [map-file]\n", 0), 0u);
  EXPECT_NE(help.out.find("--engine=reference"), std::string::npos);
  BinaryRun version = RunBinary(QUORALT_BINARY, {"--version"}, {}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quoralt " QUORALT_VERSION "\n");
}

TEST(EndToEndTest, WriteFailureIsReportedOnStandardError) {
  // The last argument names where standard output goes. On Linux /dev/full fails writes with "No
  // space left on device", so the loss has to show in the status and on standard error.
  BinaryRun run =
      RunBinary(QUORALT_BINARY, {"map.dat"}, {{"map.dat", kExample}}, "1\n0\n1\n", "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quoralt: cannot write standard output: No space left on device\n");
}

TEST(EndToEndTest, ASignalInTheMiddleOfAWriteLeavesWholeLines) {
  const std::map<std::string, std::string> files = {{"sample.dat", ReadFileBytes(QUORALT_SAMPLE)}};
  // Windows has no SIGTERM (a process ended from outside ends at once).
  const std::vector<int> signals =
      TestingWindowsBuild() ? std::vector<int>{SIGINT} : std::vector<int>{SIGINT, SIGTERM};
  for (const char* engine : {"--engine=fast", "--engine=reference"}) {
    for (int signal : signals) {
      // Every pair is reported, megabytes of lines: the run is held by the
      // full pipe long before it ends.
      BinaryRun run =
          RunBinaryInterrupted(QUORALT_BINARY, {engine, "sample.dat"}, files, "1\n-1\n2\n", signal);
      // SIGTERM follows the shell's convention of 128 plus the signal number, 143 for signal 15;
      // the status for SIGINT comes from the helper.
      EXPECT_EQ(run.status, signal == SIGINT ? InterruptedStatus() : 128 + signal) << engine;
      std::size_t start = run.out.find(kSize);
      // Has to be an ASSERT: the substr below would otherwise start from a meaningless offset.
      ASSERT_NE(start, std::string::npos) << engine;
      std::string report = run.out.substr(start + kSize.size());
      // Shows that the signal came while the report was being written and not before the search
      // had printed anything.
      EXPECT_GT(report.size(), 30000u) << engine;
      // With fewer than two characters, size() - 2 would wrap around and substr would throw.
      ASSERT_GE(report.size(), 2u) << engine;
      EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << engine << " signal " << signal;
      // Steps from one line start to the next and ends when the last CR LF reaches the end of the
      // report. If the last line had no CR LF, npos + 2 would wrap to 1, where the ASSERT fails
      // and ends the test instead of looping on.
      for (std::size_t line = 0; line < report.size(); line = report.find("\r\n", line) + 2) {
        ASSERT_EQ(report.compare(line, 15, "Blocking set [ "), 0) << engine << " at " << line;
      }
    }
  }
}

// The word after the sh -c script becomes $0 and the rest $@, so exec replaces the shell with the
// binary run on sample.dat. An ignored signal stays ignored across exec, and the program must not
// install its own handler over that.
TEST(EndToEndTest, AnIgnoredSignalStaysIgnored) {
  // A shell's `trap '' INT` is what a background job inherits.
  BinaryRun run = RunBinaryInterrupted(
      "/bin/sh", {"-c", "trap '' INT; exec \"$0\" \"$@\"", QUORALT_BINARY, "sample.dat"},
      {{"sample.dat", ReadFileBytes(QUORALT_SAMPLE)}}, "1\n-1\n2\n", SIGINT);
  EXPECT_EQ(run.status, 0);
  // With minimum -1 each pair gets a line, and 999 with 1000 is the last one. Finding it shows
  // that the run went on to its end after the signal.
  EXPECT_NE(run.out.rfind("\r\nBlocking set [  999 1000 ] protects \r\n"), std::string::npos);
}

// The sample is used twice: its bytes go to the binary as a file, and the loaded database goes to
// the brute-force search, whose report text must match what the binary prints after the last
// prompt.
TEST(EndToEndTest, SampleUniverseMatchesBruteForce) {
  const std::string sample = ReadFileBytes(QUORALT_SAMPLE);
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  struct Question {
    int center;
    int minimum;
    int k;
  };
  // The questions cover single sectors with and without empty results, another center with a
  // higher minimum, and pairs. Question is spelled out because a range-for cannot deduce a type
  // from bare inner braces.
  for (Question q :
       {Question{1, 0, 1}, Question{1, -1, 1}, Question{500, 3, 1}, Question{1, 10, 2}}) {
    std::string answers = std::to_string(q.center) + "\n" + std::to_string(q.minimum) + "\n" +
                          std::to_string(q.k) + "\n";
    BinaryRun run = RunBinary(QUORALT_BINARY, {"sample.dat"}, {{"sample.dat", sample}}, answers);
    ASSERT_EQ(run.status, 0);
    std::size_t start = run.out.find(kSize);
    ASSERT_NE(start, std::string::npos);
    SearchQuery query = MakeQuery(MaxSector, q.center, q.minimum, q.k);
    // No --engine is given, so this compares the default engine with brute force.
    EXPECT_EQ(run.out.substr(start + kSize.size()), BruteForceReport(*db, query))
        << "center " << q.center << " minimum " << q.minimum << " k " << q.k;
  }
}

TEST(EndToEndTest, SampleUniverseIsWhatTheGeneratorMakes) {
  BinaryRun run = RunBinary(MAKE_UNIVERSE_BINARY, {}, {}, "");
  EXPECT_EQ(run.status, 0);
  // Comparing inside EXPECT_TRUE keeps a failure to one message; EXPECT_EQ would print both
  // universes in full. A change to the generator's output needs a new examples/sample.dat to go
  // with it.
  EXPECT_TRUE(run.out == ReadFileBytes(QUORALT_SAMPLE))
      << "examples/sample.dat differs from the generator's output";
}

}  // namespace
}  // namespace quoralt
