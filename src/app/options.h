// The command line: options that begin with "--", then the map file
// name (the first other argument; the rest are ignored). "--" ends the
// options, for a file whose name begins with two dashes.
#pragma once

#include <string>
#include <vector>

#include "database/map_format.h"

namespace quoralt {

enum class EngineKind { kFast, kReference };

struct Options {
  EngineKind engine = EngineKind::kFast;
  int threads = 0;  // 0: one per hardware thread the process may use
  MapOptions map;   // --map-format and --sectors
  bool help = false;
  bool version = false;
  std::string dataFileName;  // empty: ask for it
  std::string error;         // not empty: the command line is wrong; says why
};

Options ParseOptions(const std::vector<std::string>& args);

// The text --help prints, lines ended by "\n".
std::string HelpText();

}  // namespace quoralt
