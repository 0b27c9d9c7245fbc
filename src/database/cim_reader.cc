#include "database/cim_reader.h"

#include <vector>

#include "database/map_builder.h"
#include "database/map_text.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

bool IsPromptLine(std::string_view line) { return !line.empty() && line[0] == ':'; }

bool IsEndLine(std::string_view line) { return line.find("ENDINTERROG") != std::string_view::npos; }

bool IsPortLine(std::string_view line) { return line.find('%') != std::string_view::npos; }

// A port line: the sector, then for fuel ore, organics and equipment an
// optional "-" (the port buys it), the amount and the percent with "%".
// The sign is taken as a token of its own or glued to the amount, so that
// an amount too wide for its column, which shifts the later columns, still
// reads right. False when the line does not have this shape.
bool ParsePortLine(std::string_view line, long long& sector, bool buys[3]) {
  std::vector<std::string_view> tokens = SplitTokens(line);
  std::size_t t = 0;
  if (tokens.empty() || !ParseDecimal(tokens[t++], sector)) return false;
  for (int product = 0; product < 3; ++product) {
    buys[product] = false;
    if (t < tokens.size() && tokens[t] == "-") {
      buys[product] = true;
      ++t;
    }
    long long amount = 0;
    if (t >= tokens.size()) return false;
    std::string_view amountText = tokens[t++];
    if (!amountText.empty() && amountText[0] == '-') {
      buys[product] = true;
      amountText.remove_prefix(1);
    }
    if (!ParseDecimal(amountText, amount) || amount < 0) return false;
    if (t >= tokens.size()) return false;
    std::string_view percent = tokens[t++];
    long long value = 0;
    if (percent.size() < 2 || percent.back() != '%' ||
        !ParseDecimal(percent.substr(0, percent.size() - 1), value) || value < 0 ||
        value > MaxPercent) {
      return false;
    }
  }
  return t == tokens.size();
}

}  // namespace

int PortClassOfPattern(bool buysOre, bool buysOrganics, bool buysEquipment) {
  // Indexed by ore * 4 + organics * 2 + equipment, 1 meaning "buys":
  // SSS 7, SSB 4, SBS 5, SBB 3, BSS 6, BSB 2, BBS 1, BBB 8.
  static constexpr int kClass[8] = {7, 4, 5, 3, 6, 2, 1, 8};
  return kClass[(buysOre ? 4 : 0) + (buysOrganics ? 2 : 0) + (buysEquipment ? 1 : 0)];
}

std::unique_ptr<SectorDatabase> ReadCimCapture(std::string_view bytes, const std::string& name,
                                               int statedSectors) {
  MapBuilder builder(name, "line", statedSectors);
  const std::vector<std::string> lines = SplitMapLines(bytes);
  // The older habit of a report file of its own: a blank first line.
  bool inReport = !lines.empty() && IsBlankLine(lines[0]);
  std::vector<long long> numbers;
  for (std::size_t i = inReport ? 1 : 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int place = static_cast<int>(i) + 1;
    if (IsPromptLine(line)) {
      inReport = !IsEndLine(line);
      continue;
    }
    if (!inReport) continue;
    if (IsBlankLine(line)) {
      inReport = false;
    } else if (ReadNumberLine(line, numbers)) {
      std::vector<long long> warps(numbers.begin() + 1, numbers.end());
      builder.AddWarps(numbers[0], warps, place);
    } else if (IsPortLine(line)) {
      long long sector = 0;
      bool buys[3];
      if (!ParsePortLine(line, sector, buys)) {
        throw RunError(builder.Where(place) + ": port line does not parse");
      }
      builder.SetPort(sector, PortClassOfPattern(buys[0], buys[1], buys[2]), place);
    } else {
      inReport = false;  // game text: the report is over
    }
  }
  if (!builder.anyWarps()) {
    throw RunError(builder.Where(static_cast<int>(lines.size())) +
                   (builder.anyListed() ? ": the CIM warp report lists no warps"
                                        : ": the capture holds no CIM warp report"));
  }
  return builder.Finish();
}

bool LooksLikeCimCapture(std::string_view bytes) {
  const std::vector<std::string> lines = SplitMapLines(bytes);
  std::vector<long long> numbers;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const bool opens =
        (i == 0 && IsBlankLine(lines[0])) || (IsPromptLine(lines[i]) && !IsEndLine(lines[i]));
    if (opens && (ReadNumberLine(lines[i + 1], numbers) || IsPortLine(lines[i + 1]))) return true;
  }
  return false;
}

}  // namespace quoralt
