#include "app/options.h"

#include <charconv>
#include <span>
#include <string_view>

#include "database/sector_database.h"

namespace quoralt {
namespace {

constexpr int kMaxThreads = 1024;
constexpr int kMaxShards = 1000000;
// The largest --maximum, as large as the largest minimum an answer may give.
constexpr int kMaxMaximum = 32767;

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

// The file name an option names into `file`; what is wrong, or "".
std::string TakeFileName(const std::string* value, std::string_view option, std::string& file) {
  if (value == nullptr || value->empty()) return std::string(option) + " needs a file name";
  file = *value;
  return std::string();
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

// One value of an option that names one of a few choices, with its line of
// --help (lines after the first start in the help's second column).
template <typename Value>
struct Choice {
  std::string_view name;
  Value value;
  std::string_view help;
};

constexpr Choice<EngineKind> kEngines[] = {
    {"fast", EngineKind::kDefault,
     "picks the method per run (default): dominator trees\n"
     "for k = 1 and 2, separators for k = 3 to 5"},
    {"tree", EngineKind::kTree, "the search by dominator trees, for every k"},
    {"separators", EngineKind::kSeparators,
     "the search from the small separators, for every k;\n"
     "for k = 3 to 5 the trees write the first lines\n"
     "while the separators are prepared, and the whole\n"
     "report where they would not fit in memory"},
    {"reference", EngineKind::kReference,
     "one reachability search per set tried (slow; the\n"
     "plain method the other engines are checked against)"},
};

// "a, b or c": the names of a table's entries (choices or output formats).
template <typename Entry>
std::string ChoiceNames(std::span<const Entry> choices) {
  std::string names;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) names += i + 1 == choices.size() ? " or " : ", ";
    names += choices[i].name;
  }
  return names;
}

// The entry named `name`; null when there is none.
template <typename Entry>
const Entry* Find(std::span<const Entry> choices, std::string_view name) {
  for (const Entry& choice : choices) {
    if (choice.name == name) return &choice;
  }
  return nullptr;
}

// An option of the command line: its name, how --help shows it, and what
// it does with its value. An option whose `shown` is empty is shown once
// per choice, from its choice table.
struct OptionSpec {
  std::string_view name;
  bool takesValue;
  std::string_view shown;
  std::string help;
  // Takes the value (empty for a flag; null when the command line ends
  // before an option's value) into `options`; returns what is wrong, or "".
  std::string (*apply)(Options& options, const std::string* value);
};

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> table = {
      {"--center", true, "--center=N", "answers the center question with N (default: asked)",
       [](Options& o, const std::string* v) {
         if (v == nullptr) return std::string("--center needs a value");
         o.centerAnswer = *v;
         return std::string();
       }},
      {"--minimum", true, "--minimum=M", "answers the minimum question with M (default: asked)",
       [](Options& o, const std::string* v) {
         if (v == nullptr) return std::string("--minimum needs a value");
         o.minimumAnswer = *v;
         return std::string();
       }},
      {"--k", true, "--k=K",
       "answers the set size question with K (default: asked);\n"
       "an answer given here is checked as if typed, and its\n"
       "question is still printed",
       [](Options& o, const std::string* v) {
         if (v == nullptr) return std::string("--k needs a value");
         o.kAnswer = *v;
         return std::string();
       }},
      {"--maximum", true, "--maximum=M",
       "only the sets that protect at most M sectors, M above\n"
       "the minimum (default: no limit)",
       [](Options& o, const std::string* v) {
         int maximum = 0;
         if (v != nullptr && ParseNumber(*v, 0, kMaxMaximum, maximum)) {
           o.maximum = maximum;
           return std::string();
         }
         return "--maximum needs a number from 0 to " + std::to_string(kMaxMaximum);
       }},
      {"--explored-only", false, "--explored-only",
       "only the sets whose seal is sure on this map: no\n"
       "unexplored sector the center still reaches could open\n"
       "them (the sets not provisional)",
       [](Options& o, const std::string*) {
         o.exploredOnly = true;
         return std::string();
       }},
      {"--minimal", false, "--minimal",
       "only the minimal blocking sets of 1 to k members: each\n"
       "passes and no set with one member fewer does; smallest\n"
       "first (default: every set of k members)",
       [](Options& o, const std::string*) {
         o.minimal = true;
         return std::string();
       }},
      {"--format", true, "", "",
       [](Options& o, const std::string* v) {
         if (v == nullptr) return "--format needs a value: " + ChoiceNames(OutputFormats());
         if (const OutputFormat* format = Find(OutputFormats(), *v)) {
           o.format = format;
           return std::string();
         }
         return "unknown format \"" + *v + "\" (" + ChoiceNames(OutputFormats()) + ")";
       }},
      {"--detail", false, "--detail",
       "text: a line of region details under each report line\n"
       "(default: none; jsonl and csv always carry them)",
       [](Options& o, const std::string*) {
         o.detail = true;
         return std::string();
       }},
      {"--shard", true, "--shard=I/N",
       "only the I-th of N contiguous parts of the report, of\n"
       "about equal work; parts 1 to N one after another are\n"
       "the whole report (default: 1/1)",
       [](Options& o, const std::string* v) {
         if (v != nullptr && ParseShard(*v, o.shardIndex, o.shardCount)) return std::string();
         return "--shard needs I/N with 1 <= I <= N <= " + std::to_string(kMaxShards);
       }},
      {"--receipt", true, "--receipt=FILE",
       "once the report is whole, writes FILE: which search\n"
       "and shard it is, and standard output's lines, bytes\n"
       "and cksum (scripts/join-shards checks parts by it)",
       [](Options& o, const std::string* v) {
         return TakeFileName(v, "--receipt", o.receiptFile);
       }},
      {"--engine", true, "", "",
       [](Options& o, const std::string* v) {
         const std::span<const Choice<EngineKind>> engines = kEngines;
         if (v == nullptr) return "--engine needs a value: " + ChoiceNames(engines);
         if (const Choice<EngineKind>* engine = Find(engines, *v)) {
           o.engine = engine->value;
           return std::string();
         }
         return "unknown engine \"" + *v + "\" (" + ChoiceNames(engines) + ")";
       }},
      {"--threads", true, "--threads=N",
       "threads that search at once, the separators'\n"
       "preparation among them; one more writes (default:\n"
       "the CPUs the process may run on, its affinity mask)",
       [](Options& o, const std::string* v) {
         if (v != nullptr && ParseNumber(*v, 1, kMaxThreads, o.threads)) return std::string();
         return "--threads needs a number from 1 to " + std::to_string(kMaxThreads);
       }},
      {"--html", true, "--html=FILE",
       "also writes an HTML page of the report to FILE, with\n"
       "a picture of every protected region",
       [](Options& o, const std::string* v) { return TakeFileName(v, "--html", o.htmlFile); }},
      {"--map-format", true, "--map-format=F",
       "the map's format: auto (by content, the default),\n"
       "database, cim, warpspec, twx or twx-xml",
       [](Options& o, const std::string* v) {
         if (v != nullptr && ParseMapFormat(*v, o.map.format)) return std::string();
         return std::string(
             "--map-format needs one of auto, database, cim, warpspec, twx, twx-xml");
       }},
      {"--sectors", true, "--sectors=N",
       "the universe's size when the map does not show it\n"
       "(1 to " +
           std::to_string(MaxUniverse) + "; not smaller than the map)",
       [](Options& o, const std::string* v) {
         if (v != nullptr && ParseNumber(*v, 1, MaxUniverse, o.map.sectors)) return std::string();
         return "--sectors needs a number from 1 to " + std::to_string(MaxUniverse);
       }},
      {"--help", false, "--help", "this text",
       [](Options& o, const std::string*) {
         o.help = true;
         return std::string();
       }},
      {"--version", false, "--version", "the version",
       [](Options& o, const std::string*) {
         o.version = true;
         return std::string();
       }},
  };
  return table;
}

// Appends an option's lines of --help: `shown` in the first column, the
// help's lines in the second.
void AppendHelpRows(std::string& text, std::string_view shown, std::string_view help) {
  constexpr std::size_t kSecondColumn = 23;
  std::string row = "  " + std::string(shown);
  row.resize(std::max(row.size() + 2, kSecondColumn), ' ');
  for (std::size_t start = 0; start <= help.size();) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    text += row;
    text += help.substr(start, end - start);
    text += '\n';
    row.assign(kSecondColumn, ' ');
    start = end + 1;
  }
}

template <typename Entry>
void AppendChoiceRows(std::string& text, std::string_view name, std::span<const Entry> choices) {
  for (const Entry& choice : choices) {
    AppendHelpRows(text, std::string(name) + "=" + std::string(choice.name), choice.help);
  }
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
    const OptionSpec* chosen = nullptr;
    for (const OptionSpec& option : OptionTable()) {
      if (option.name == name && (option.takesValue || !hasValue)) chosen = &option;
    }
    if (chosen == nullptr) {
      options.error = "unknown option " + arg;
      return options;
    }
    const bool missing = chosen->takesValue && !hasValue && i + 1 >= args.size();
    if (chosen->takesValue && !hasValue && !missing) value = args[++i];
    options.error = chosen->apply(options, missing ? nullptr : &value);
    if (!options.error.empty()) return options;
  }
  if (options.minimal && options.shardCount > 1) {
    // A minimal set is known only once every smaller set has been tried.
    options.error = "--shard cannot be combined with --minimal";
  }
  // A minimum given as a number is checked here; any other answer, and a
  // typed one, when the dialogue has read it.
  int minimum = 0;
  if (options.maximum && options.minimumAnswer &&
      ParseNumber(*options.minimumAnswer, -32768, 32767, minimum) && *options.maximum <= minimum) {
    options.error = "--maximum=" + std::to_string(*options.maximum) +
                    " is not above --minimum=" + std::to_string(minimum) +
                    " (a set is reported when it protects more than the minimum)";
  }
  return options;
}

std::string HelpText() {
  std::string text =
      "Usage: quoralt [options] [map-file]\n"
      "\n"
      "Loads a map: a sector database file, a CIM capture, a warpspec or a TWX\n"
      "export (asking for its name when none is given),\n"
      "asks for a center sector, a minimum and a set size k (1 to 5), and lists\n"
      "every set of k sectors that, closed off together, cuts more than the\n"
      "minimum number of sectors off from the center.\n"
      "\n"
      "options:\n";
  for (const OptionSpec& option : OptionTable()) {
    if (option.name == "--format") {
      AppendChoiceRows(text, option.name, OutputFormats());
    } else if (option.name == "--engine") {
      AppendChoiceRows<Choice<EngineKind>>(text, option.name, kEngines);
    } else {
      AppendHelpRows(text, option.shown, option.help);
    }
  }
  AppendHelpRows(text, "--", "ends the options: the next argument is the file name");
  text +=
      "\n"
      "Region details: doors (members the center reaches that have a warp into\n"
      "the region), each member's distance in warps from the center, the deepest\n"
      "protected sector and its distance from the doors, the ports inside by\n"
      "class, whether the Space Dock is inside, the warps from the center and\n"
      "from the Space Dock to the nearest door and back, the ways out (warps\n"
      "from inside to outside, not to a door), the unexplored sectors inside and\n"
      "around, the unreached sectors with a warp in, whether the region is\n"
      "provisional, how many sectors each door holds back alone, the trading\n"
      "pairs inside, and whether it is next to sector 1, the Space Dock or a\n"
      "class 0 port.\n"
      "\n"
      "While a search runs longer than a second and standard error is a terminal,\n"
      "a progress line is shown there; standard output carries only the dialogue\n"
      "and the report, or with jsonl and csv only the records.\n"
      "\n"
      "Exit status: 0 when the run ends by its own decision, 1 on a failure (one\n"
      "line says what and where), 2 on a wrong command line, 3 when a check\n"
      "inside the search finds Quoralt itself at fault.\n";
  return text;
}

}  // namespace quoralt
