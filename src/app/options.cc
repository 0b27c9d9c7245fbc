#include "app/options.h"

#include <charconv>

namespace quoralt {
namespace {

constexpr int kMaxThreads = 1024;
constexpr const char* kEngineNames = "fast, tree, separators or reference";

bool ParseThreads(const std::string& text, int& threads) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kMaxThreads) {
    return false;
  }
  threads = value;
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
      if (!takeValue() || !ParseThreads(value, options.threads)) {
        options.error = "--threads needs a number from 1 to " + std::to_string(kMaxThreads);
      }
    } else {
      options.error = "unknown option " + arg;
    }
    if (!options.error.empty()) return options;
  }
  return options;
}

std::string HelpText() {
  return "usage: quoralt [options] [database-file]\n"
         "\n"
         "Loads a sector database file (asking for its name when none is given),\n"
         "asks for a center sector, a minimum and a set size k (1 to 5), and lists\n"
         "every set of k sectors that, closed off together, cuts more than the\n"
         "minimum number of sectors off from the center.\n"
         "\n"
         "options:\n"
         "  --engine=fast        picks the faster method per run (default): dominator\n"
         "                       trees for k = 1 to 3, separators for k = 4 and 5\n"
         "  --engine=tree        the search by dominator trees, for every k\n"
         "  --engine=separators  the search from the small separators, for every k\n"
         "  --engine=reference   one reachability search per set tried (slow; the\n"
         "                       plain method the other engines are checked against)\n"
         "  --threads=N          worker threads for the fast engines (default: one per\n"
         "                       hardware thread they may use)\n"
         "  --help               this text\n"
         "  --version            the version\n"
         "  --                   ends the options: the next argument is the file name\n"
         "\n"
         "While a search runs longer than a second and standard error is a terminal,\n"
         "a progress line is shown there; standard output carries only the dialogue\n"
         "and the report.\n";
}

}  // namespace quoralt
