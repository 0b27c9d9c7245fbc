#include "app/options.h"

#include <charconv>
#include <string_view>

#include "database/sector_database.h"

namespace quoralt {
namespace {

constexpr int kMaxThreads = 1024;
constexpr const char* kEngineNames = "fast, tree, separators or reference";
constexpr int kMaxShards = 1000000;

// A whole decimal number in lo..hi.
bool ParseNumber(std::string_view text, int lo, int hi, int& number) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
    return false;
  }
  number = value;
  return true;
}

// "I/N" with 1 <= I <= N <= kMaxShards.
bool ParseShard(const std::string& text, int& index, int& count) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int i = 0;
  int n = 0;
  if (!ParseNumber(std::string_view(text).substr(0, slash), 1, kMaxShards, i) ||
      !ParseNumber(std::string_view(text).substr(slash + 1), 1, kMaxShards, n) || i > n) {
    return false;
  }
  index = i;
  count = n;
  return true;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool haveName = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      if (!haveName) options.dataFileName = arg;
      haveName = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    auto takeValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (name == "--help" && !hasValue) {
      options.help = true;
    } else if (name == "--version" && !hasValue) {
      options.version = true;
    } else if (name == "--engine") {
      if (!takeValue()) {
        options.error = "--engine needs a value: " + std::string(kEngineNames);
      } else if (value == "fast") {
        options.engine = EngineKind::kFast;
      } else if (value == "tree") {
        options.engine = EngineKind::kTree;
      } else if (value == "separators") {
        options.engine = EngineKind::kSeparators;
      } else if (value == "reference") {
        options.engine = EngineKind::kReference;
      } else {
        options.error = "unknown engine \"" + value + "\" (" + kEngineNames + ")";
      }
    } else if (name == "--threads") {
      if (!takeValue() || !ParseNumber(value, 1, kMaxThreads, options.threads)) {
        options.error = "--threads needs a number from 1 to " + std::to_string(kMaxThreads);
      }
    } else if (name == "--html") {
      if (!takeValue() || value.empty()) {
        options.error = "--html needs a file name";
      } else {
        options.htmlFile = value;
      }
    } else if (name == "--center" || name == "--minimum" || name == "--k") {
      if (!takeValue()) {
        options.error = name + " needs a value";
      } else {
        (name == "--center"    ? options.centerAnswer
         : name == "--minimum" ? options.minimumAnswer
                               : options.kAnswer) = value;
      }
    } else if (name == "--minimal" && !hasValue) {
      options.minimal = true;
    } else if (name == "--detail" && !hasValue) {
      options.detail = true;
    } else if (name == "--format") {
      if (!takeValue()) {
        options.error = "--format needs a value: text, jsonl or csv";
      } else if (value == "text") {
        options.format = RecordFormat::kText;
      } else if (value == "jsonl") {
        options.format = RecordFormat::kJsonLines;
      } else if (value == "csv") {
        options.format = RecordFormat::kCsv;
      } else {
        options.error = "unknown format \"" + value + "\" (text, jsonl or csv)";
      }
    } else if (name == "--shard") {
      if (!takeValue() || !ParseShard(value, options.shardIndex, options.shardCount)) {
        options.error = "--shard needs I/N with 1 <= I <= N <= " + std::to_string(kMaxShards);
      }
    } else if (name == "--map-format") {
      if (!takeValue() || !ParseMapFormat(value, options.map.format)) {
        options.error = "--map-format needs one of auto, database, cim, warpspec, twx, twx-xml";
      }
    } else if (name == "--sectors") {
      if (!takeValue() || !ParseNumber(value, 1, MaxUniverse, options.map.sectors)) {
        options.error = "--sectors needs a number from 1 to " + std::to_string(MaxUniverse);
      }
    } else {
      options.error = "unknown option " + arg;
    }
    if (!options.error.empty()) return options;
  }
  if (options.minimal && options.shardCount > 1) {
    // A minimal set is known only once every smaller set has been tried.
    options.error = "--shard cannot be combined with --minimal";
  }
  return options;
}

std::string HelpText() {
  return "Usage: quoralt [options] [map-file]\n"
         "\n"
         "Loads a map: a sector database file, a CIM capture, a warpspec or a TWX\n"
         "export (asking for its name when none is given),\n"
         "asks for a center sector, a minimum and a set size k (1 to 5), and lists\n"
         "every set of k sectors that, closed off together, cuts more than the\n"
         "minimum number of sectors off from the center.\n"
         "\n"
         "options:\n"
         "  --center=N           answers the center question with N (default: asked)\n"
         "  --minimum=M          answers the minimum question with M (default: asked)\n"
         "  --k=K                answers the set size question with K (default: asked);\n"
         "                       an answer given here is checked as if typed, and its\n"
         "                       question is still printed\n"
         "  --minimal            only the minimal blocking sets of 1 to k members: each\n"
         "                       passes and no set with one member fewer does; smallest\n"
         "                       first (default: every set of k members)\n"
         "  --format=text        report lines on standard output, after the dialogue\n"
         "                       (default)\n"
         "  --format=jsonl       one JSON object per reported set on standard output;\n"
         "                       the dialogue goes to standard error\n"
         "  --format=csv         a header row and one row per reported set on standard\n"
         "                       output; the dialogue goes to standard error\n"
         "  --detail             text: a line of region details under each report line\n"
         "                       (default: none; jsonl and csv always carry them)\n"
         "  --shard=I/N          only the I-th of N contiguous parts of the report, of\n"
         "                       about equal work; parts 1 to N one after another are\n"
         "                       the whole report (default: 1/1)\n"
         "  --engine=fast        picks the faster method per run (default): dominator\n"
         "                       trees for k = 1 to 3, separators for k = 4 and 5\n"
         "  --engine=tree        the search by dominator trees, for every k\n"
         "  --engine=separators  the search from the small separators, for every k\n"
         "  --engine=reference   one reachability search per set tried (slow; the\n"
         "                       plain method the other engines are checked against)\n"
         "  --threads=N          worker threads for the fast engines (default: one per\n"
         "                       hardware thread they may use)\n"
         "  --html=FILE          also writes an HTML page of the report to FILE, with\n"
         "                       a picture of every protected region\n"
         "  --map-format=F       the map's format: auto (by content, the default),\n"
         "                       database, cim, warpspec, twx or twx-xml\n"
         "  --sectors=N          the universe's size when the map does not show it\n"
         "                       (1 to 30000; not smaller than the map)\n"
         "  --help               this text\n"
         "  --version            the version\n"
         "  --                   ends the options: the next argument is the file name\n"
         "\n"
         "Region details: doors (members the center reaches that have a warp into\n"
         "the region), each member's distance in warps from the center, the deepest\n"
         "protected sector and its distance from the doors, the ports inside by\n"
         "class, and whether the Space Dock is inside.\n"
         "\n"
         "While a search runs longer than a second and standard error is a terminal,\n"
         "a progress line is shown there; standard output carries only the dialogue\n"
         "and the report, or with jsonl and csv only the records.\n"
         "\n"
         "Exit status: 0 when the run ends by its own decision, 1 on a failure (one\n"
         "line says what and where), 2 on a wrong command line.\n";
}

}  // namespace quoralt
