#include "app/options.h"

#include <charconv>

#include "database/sector_database.h"

namespace quoralt {
namespace {

constexpr int kMaxThreads = 1024;

// A whole decimal number lo..hi.
bool ParseCount(const std::string& text, int lo, int hi, int& count) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
    return false;
  }
  count = value;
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
        options.error = "--engine needs a value: fast or reference";
      } else if (value == "fast") {
        options.engine = EngineKind::kFast;
      } else if (value == "reference") {
        options.engine = EngineKind::kReference;
      } else {
        options.error = "unknown engine \"" + value + "\" (fast or reference)";
      }
    } else if (name == "--threads") {
      if (!takeValue() || !ParseCount(value, 1, kMaxThreads, options.threads)) {
        options.error = "--threads needs a number from 1 to " + std::to_string(kMaxThreads);
      }
    } else if (name == "--map-format") {
      if (!takeValue() || !ParseMapFormat(value, options.map.format)) {
        options.error = "--map-format needs one of auto, database, cim, warpspec, twx, twx-xml";
      }
    } else if (name == "--sectors") {
      if (!takeValue() || !ParseCount(value, 1, MaxUniverse, options.map.sectors)) {
        options.error = "--sectors needs a number from 1 to " + std::to_string(MaxUniverse);
      }
    } else {
      options.error = "unknown option " + arg;
    }
    if (!options.error.empty()) return options;
  }
  return options;
}

std::string HelpText() {
  return "usage: quoralt [options] [map-file]\n"
         "\n"
         "Loads a map: a sector database file, a CIM capture, a warpspec or a TWX\n"
         "export (asking for its name when none is given),\n"
         "asks for a center sector, a minimum and a set size k (1 to 5), and lists\n"
         "every set of k sectors that, closed off together, cuts more than the\n"
         "minimum number of sectors off from the center.\n"
         "\n"
         "options:\n"
         "  --engine=fast        the search by dominator trees (default)\n"
         "  --engine=reference   one reachability search per set tried (slow; the\n"
         "                       plain method the fast engine is checked against)\n"
         "  --threads=N          worker threads for the fast engine (default: one per\n"
         "                       hardware thread it may use)\n"
         "  --map-format=F       the map's format: auto (by content, the default),\n"
         "                       database, cim, warpspec, twx or twx-xml\n"
         "  --sectors=N          the universe's size when the map does not show it\n"
         "                       (1 to 20000; not smaller than the map)\n"
         "  --help               this text\n"
         "  --version            the version\n"
         "  --                   ends the options: the next argument is the file name\n"
         "\n"
         "While a search runs longer than a second and standard error is a terminal,\n"
         "a progress line is shown there; standard output carries only the dialogue\n"
         "and the report.\n";
}

}  // namespace quoralt
