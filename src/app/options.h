// The command line: options that begin with "--", then the map file
// name (the first other argument; the rest are ignored). "--" ends the
// options, for a file whose name begins with two dashes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/default_engine.h"
#include "app/report_formats.h"
#include "database/map_format.h"

namespace quoralt {

struct Options {
  EngineKind engine = EngineKind::kDefault;
  int threads = 0;  // 0: the CPUs the process may run on (AvailableThreads)
  MapOptions map;   // --map-format and --sectors
  // Answers given on the command line, kept as typed so that they are read
  // and checked exactly as the same answer at the console would be.
  std::optional<std::string> centerAnswer;
  std::optional<std::string> minimumAnswer;
  std::optional<std::string> kAnswer;
  bool minimal = false;  // only the minimal blocking sets of at most k members
  // --maximum: only the sets that protect at most this many sectors.
  std::optional<int> maximum;
  bool exploredOnly = false;  // only the sets that are not provisional (SealCheck)
  const OutputFormat* format = &OutputFormats().front();  // how reported sets are written
  bool detail = false;  // text: a line of region details under each report line
  int shardIndex = 1;   // the shardIndex-th of shardCount parts of the report
  int shardCount = 1;
  bool help = false;
  bool version = false;
  std::string dataFileName;  // empty: ask for it
  std::string htmlFile;      // --html: the page to write besides the run; empty: none
  std::string receiptFile;   // --receipt: the file that says the report is whole; empty: none
  std::string error;         // not empty: the command line is wrong; says why
};

Options ParseOptions(const std::vector<std::string>& args);

// The text --help prints, lines ended by "\n".
std::string HelpText();

}  // namespace quoralt
