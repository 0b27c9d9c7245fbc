#include "database/warpspec_reader.h"

#include <vector>

#include "database/map_builder.h"
#include "database/map_text.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

// ":" with nothing but blanks after it.
bool IsColonLine(std::string_view line) {
  return !line.empty() && line[0] == ':' && IsBlankLine(line.substr(1));
}

}  // namespace

std::unique_ptr<SectorDatabase> ReadWarpspec(std::string_view bytes, const std::string& name,
                                             int statedSectors) {
  MapBuilder builder(name, "line", statedSectors);
  const std::vector<std::string> lines = SplitMapLines(bytes);
  std::vector<long long> numbers;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int place = static_cast<int>(i) + 1;
    if (IsColonLine(line) || IsBlankLine(line)) continue;
    if (!ReadNumberLine(line, numbers)) {
      throw RunError(builder.Where(place) + ": not a sector followed by its warps");
    }
    builder.AddWarps(numbers[0], std::vector<long long>(numbers.begin() + 1, numbers.end()), place);
  }
  if (!builder.anyWarps()) {
    throw RunError(builder.Where(static_cast<int>(lines.size())) +
                   ": the file lists no sector with warps");
  }
  return builder.Finish();
}

bool LooksLikeWarpspec(std::string_view bytes) {
  const std::vector<std::string> lines = SplitMapLines(bytes);
  std::size_t last = lines.size();
  while (last > 0 && IsBlankLine(lines[last - 1])) --last;
  if (last < 2 || !IsColonLine(lines[0]) || !IsColonLine(lines[last - 1])) return false;
  for (const std::string& line : lines) {
    if (line.find('%') != std::string::npos) return false;  // a CIM port report
  }
  return true;
}

}  // namespace quoralt
