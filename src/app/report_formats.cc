#include "app/report_formats.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "app/record_fields.h"
#include "textio/text_output.h"

namespace quoralt {

void AppendDetailItems(std::string& out, const RegionDetails& details, PortNames names) {
  const Record record{{}, {}, details};
  bool first = true;
  for (const RecordField& field : RecordFields()) {
    if (field.detail == nullptr) continue;
    const std::size_t before = out.size();
    if (!first) out += field.detailJoin;
    const std::size_t start = out.size();
    field.detail(out, record, names);
    if (out.size() == start) {
      out.resize(before);  // nothing to say
    } else {
      first = false;
    }
  }
}

DetailedTextReportFormat::DetailedTextReportFormat(const RegionDetailer& detailer, int sectorCount,
                                                   int fieldWidth)
    : detailer_(detailer), line_(sectorCount, fieldWidth) {}

void DetailedTextReportFormat::AppendRecord(std::string& out, std::span<const int> members,
                                            std::span<const int> protectedSectors) const {
  line_.AppendRecord(out, members, protectedSectors);
  out += "    ";
  AppendDetailItems(out, detailer_.Describe(members, protectedSectors));
  out += kLineEnd;
}

void JsonLinesReportFormat::AppendRecord(std::string& out, std::span<const int> members,
                                         std::span<const int> protectedSectors) const {
  const RegionDetails details = detailer_.Describe(members, protectedSectors);
  const Record record{members, protectedSectors, details};
  nlohmann::ordered_json json;
  for (const RecordField& field : RecordFields()) json[field.name] = field.json(record);
  out += json.dump();
  out += '\n';
}

void CsvReportFormat::AppendRecord(std::string& out, std::span<const int> members,
                                   std::span<const int> protectedSectors) const {
  const RegionDetails details = detailer_.Describe(members, protectedSectors);
  const Record record{members, protectedSectors, details};
  bool first = true;
  for (const RecordField& field : RecordFields()) {
    if (!first) out += ',';
    field.csv(out, record);
    first = false;
  }
  out += kLineEnd;
}

std::string CsvHeader() {
  std::string header;
  for (const RecordField& field : RecordFields()) {
    if (!header.empty()) header += ',';
    header += field.csvColumns;
  }
  header += kLineEnd;
  return header;
}

namespace {

// Appends `items` wrapped to `width` columns, separated by `separator`: the
// first line starts with `first`, the others with `next`. An item goes
// whole onto the line, or onto a new line when it does not fit; one longer
// than a line is broken at its blanks. Every line ends in CR LF.
void AppendWrapped(std::string& out, const std::string& first, const std::string& next,
                   const std::vector<std::string>& items, std::string_view separator,
                   std::size_t width) {
  std::string line = first;
  bool empty = true;  // nothing after the line's prefix yet
  auto endLine = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += kLineEnd;
    line = next;
    empty = true;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view sep = i + 1 < items.size() ? separator : std::string_view();
    std::string piece = items[i];
    piece += sep;
    const std::size_t trimmed = piece.size() - (sep.empty() || sep.back() != ' ' ? 0 : 1);
    if (!empty && line.size() + trimmed > width) endLine();
    if (line.size() + trimmed <= width) {
      line += piece;
      empty = false;
      continue;
    }
    // Longer than a line: word by word.
    std::size_t start = 0;
    while (start < piece.size()) {
      std::size_t end = piece.find(' ', start);
      end = end == std::string::npos ? piece.size() : end + 1;
      const std::string_view word = std::string_view(piece).substr(start, end - start);
      const std::size_t visible = word.size() - (word.back() == ' ' ? 1 : 0);
      if (!empty && line.size() + visible > width) endLine();
      line += word;
      empty = false;
      start = end;
    }
  }
  if (!empty || items.empty()) endLine();
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string Joined(std::span<const int> sectors) {
  std::string text;
  AppendList(text, sectors);
  return text;
}

}  // namespace

RegionsReportFormat::RegionsReportFormat(const RegionDetailer& detailer, int sectorCount, int width)
    : detailer_(detailer), fieldWidth_(SectorFieldWidth(sectorCount)), width_(width) {}

void RegionsReportFormat::AppendRecord(std::string& out, std::span<const int> members,
                                       std::span<const int> protectedSectors) const {
  const RegionDetails details = detailer_.Describe(members, protectedSectors);
  const std::size_t width = static_cast<std::size_t>(width_);
  auto has = [](std::span<const int> sorted, int s) {
    return std::binary_search(sorted.begin(), sorted.end(), s);
  };
  std::string head = "Set " + Joined(members) + " (k = " + std::to_string(members.size()) +
                     "): " + Plural(protectedSectors.size(), "sector", "sectors");
  if (details.doors.empty()) {
    head += ", no door";
  } else {
    head +=
        " behind " + Plural(details.doors.size(), "door", "doors") + ", " + Joined(details.doors);
  }
  if (details.provisional) head += ", provisional";
  AppendWrapped(out, "", "    ", {head}, "", width);
  std::vector<std::string> items;
  for (int s : protectedSectors) items.push_back(std::to_string(s));
  AppendWrapped(out, "  sectors ", "          ", items, " ", width);

  const WarpGraph& graph = detailer_.graph();
  for (int s : protectedSectors) {
    // Each neighbour once, ascending, with how it is joined to s.
    std::vector<int> neighbours;
    for (int t : graph.succ[s]) neighbours.push_back(t);
    for (int t : graph.pred[s]) neighbours.push_back(t);
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    constexpr const char* kMarks[] = {"door", "two-way", "one-way in", "one-way out", "unexplored"};
    std::vector<int> byMark[5];
    for (int t : neighbours) {
      const auto out = graph.succ[s];
      const auto in = graph.pred[s];
      const bool to = std::find(out.begin(), out.end(), t) != out.end();
      const bool from = std::find(in.begin(), in.end(), t) != in.end();
      int mark = 1;
      if (has(details.doors, t)) {
        mark = 0;
      } else if (to && from) {
        mark = 1;
      } else if (from) {
        mark = detailer_.Explored(s) ? 2 : 4;  // s's warps would show the warp back
      } else {
        mark = detailer_.Explored(t) ? 3 : 4;
      }
      byMark[mark].push_back(t);
    }
    items.clear();
    for (int m = 0; m < 5; ++m) {
      if (!byMark[m].empty()) items.push_back(std::string(kMarks[m]) + ' ' + Joined(byMark[m]));
    }
    if (items.empty()) items.push_back("no warps");
    std::string first = "  ";
    AppendSectorField(first, s, fieldWidth_);
    first += ' ';
    if (!detailer_.Explored(s)) first += "(unexplored) ";
    AppendWrapped(out, first, std::string(first.size(), ' '), items, "; ", width);
  }

  std::string text;
  AppendDetailItems(text, details, PortNames::kClassNames);
  items.clear();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    items.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  AppendWrapped(out, "  details ", "    ", items, "; ", width);
  if (!details.doors.empty()) {
    // The game's own course plotter knows every warp: with the doors
    // avoided, a course from the center to the region's deepest sector
    // exists exactly when the region has another way in.
    AppendWrapped(out, "  seal test: ", "    ",
                  {"avoid " + Joined(details.doors) + ",",
                   "plot a course from " + std::to_string(detailer_.center()) + " to " +
                       std::to_string(details.deepest) + ":",
                   "no course, sealed"},
                  " ", width);
  }
  out += kLineEnd;
}

ExploreNextList::ExploreNextList(const RegionDetailer& detailer, int sectorCount, int width)
    : detailer_(detailer), tally_(sectorCount), width_(width) {}

void ExploreNextList::Observe(std::span<const int> members, std::span<const int> protectedSectors,
                              bool /*written*/) {
  const SealRisks seal = detailer_.seal().Judge(members, protectedSectors);
  tally_.Add(seal.provisional, seal.unexplored, seal.unexploredAround, Joined(members));
}

std::string ExploreNextList::Text() const {
  std::string out;
  if (tally_.provisionalRegions() == 0) return out;
  const std::size_t width = static_cast<std::size_t>(width_);
  const int waitedOn = tally_.sectorsWaitedOn();
  std::string head =
      "Explore next: " + Plural(waitedOn, "sector", "sectors") + " that " +
      Plural(tally_.provisionalRegions(), "provisional entry", "provisional entries") +
      (tally_.provisionalRegions() == 1 ? " waits on" : " wait on");
  if (waitedOn > static_cast<int>(ExploreTally::kSectorsListed)) {
    head += ", the first " + std::to_string(ExploreTally::kSectorsListed);
  }
  AppendWrapped(out, "", "    ", {head}, "", width);
  for (const ExploreTally::Lead& lead : tally_.Best(ExploreTally::kSectorsListed, detailer_)) {
    std::vector<std::string> items = {std::to_string(lead.sector) + ": " +
                                          Plural(lead.fromCenter, "warp", "warps") +
                                          " from the center;",
                                      "settles " + Plural(lead.regions, "entry:", "entries:")};
    for (std::size_t i = 0; i < lead.labels.size(); ++i) {
      items.push_back(lead.labels[i] + (i + 1 < lead.labels.size() ? "," : ""));
    }
    const long long unnamed = lead.regions - static_cast<long long>(lead.labels.size());
    if (unnamed > 0) items.push_back("and " + std::to_string(unnamed) + " more");
    AppendWrapped(out, "  ", "      ", items, " ", width);
  }
  out += kLineEnd;
  return out;
}

namespace {

const OutputFormat kOutputFormats[] = {
    {"text", "report lines on standard output, after the dialogue\n(default)", false, nullptr,
     false,
     [](const FormatContext& c) -> std::unique_ptr<ReportFormat> {
       const int width = SectorFieldWidth(c.sectorCount);
       if (c.detail) {
         return std::make_unique<DetailedTextReportFormat>(c.detailer, c.sectorCount, width);
       }
       return std::make_unique<TextReportFormat>(c.sectorCount, width);
     }},
    {"jsonl",
     "one JSON object per reported set on standard output;\n"
     "the dialogue goes to standard error",
     true, nullptr, false,
     [](const FormatContext& c) -> std::unique_ptr<ReportFormat> {
       return std::make_unique<JsonLinesReportFormat>(c.detailer);
     }},
    {"csv",
     "a header row and one row per reported set on standard\n"
     "output; the dialogue goes to standard error",
     true, CsvHeader, false,
     [](const FormatContext& c) -> std::unique_ptr<ReportFormat> {
       return std::make_unique<CsvReportFormat>(c.detailer);
     }},
    {"regions",
     "after the dialogue, an entry per reported set for\n"
     "reading: its doors, its sectors, each one's warps\n"
     "marked, the region details; 80 columns wide, or the\n"
     "terminal's width",
     false, nullptr, true,
     [](const FormatContext& c) -> std::unique_ptr<ReportFormat> {
       return std::make_unique<RegionsReportFormat>(c.detailer, c.sectorCount, c.columns);
     }},
};

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kOutputFormats; }

}  // namespace quoralt
