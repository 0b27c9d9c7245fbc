#include "app/report_formats.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "textio/text_output.h"

namespace quoralt {
namespace {

void AppendList(std::string& out, std::span<const int> values, const char* unreached = "-") {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    out += values[i] < 0 ? std::string(unreached) : std::to_string(values[i]);
  }
}

void AppendListOrNone(std::string& out, std::span<const int> values) {
  if (values.empty()) {
    out += "none";
  } else {
    AppendList(out, values);
  }
}

// "a<joint>b" for each pair (a way out "from>to", a trading pair "a<>b"),
// separated by blanks.
void AppendPairs(std::string& out, const std::vector<std::pair<int, int>>& pairs,
                 const char* joint) {
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(pairs[i].first) + joint + std::to_string(pairs[i].second);
  }
}

nlohmann::json PairsJson(const std::vector<std::pair<int, int>>& pairs) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [a, b] : pairs) list.push_back({a, b});
  return list;
}

// A yes-or-no that may not be known: true, false, or null (JSON) / empty (CSV).
nlohmann::json MaybeJson(bool known, bool value) {
  return known ? nlohmann::json(value) : nlohmann::json(nullptr);
}
const char* MaybeCsv(bool known, bool value) { return !known ? "" : value ? "true" : "false"; }
const char* BoolCsv(bool value) { return value ? "true" : "false"; }

// A distance, or `none` for -1.
std::string DistanceText(int warps, const char* none) {
  return warps < 0 ? std::string(none) : std::to_string(warps);
}

nlohmann::json DistanceJson(int warps) {
  return warps < 0 ? nlohmann::json(nullptr) : nlohmann::json(warps);
}

}  // namespace

void AppendDetailItems(std::string& out, const RegionDetails& details, PortNames names) {
  out += "doors ";
  AppendListOrNone(out, details.doors);
  out += "; from center ";
  AppendList(out, details.distances);
  if (details.deepest != 0) {
    out += "; deepest " + std::to_string(details.deepest) + " at " +
           std::to_string(details.deepestDistance) +
           (details.deepestDistance == 1 ? " warp" : " warps");
  }
  out += "; ports";
  bool anyPort = false;
  for (int c = 0; c < static_cast<int>(details.portsByClass.size()); ++c) {
    if (details.portsByClass[c] == 0) continue;
    out += ' ';
    out += names == PortNames::kClassNames ? PortClassName(c) : std::to_string(c);
    out += ':' + std::to_string(details.portsByClass[c]);
    anyPort = true;
  }
  if (!anyPort) out += " none";
  out += !details.dockKnown ? "; dock ?" : details.dockProtected ? "; dock inside" : "; dock no";
  out += "; center to door " + DistanceText(details.centerToDoor, "-") + ", back " +
         DistanceText(details.doorToCenter, "-");
  out += "; dock to door " + DistanceText(details.dockToDoor, "-") + ", back " +
         DistanceText(details.doorToDock, "-");
  out += "; ways out ";
  if (details.waysOut.empty()) {
    out += "none";
  } else {
    AppendPairs(out, details.waysOut, ">");
  }
  out += "; unexplored ";
  AppendListOrNone(out, details.unexplored);
  out += "; unexplored around ";
  AppendListOrNone(out, details.unexploredAround);
  out += "; unreached in ";
  AppendListOrNone(out, details.unreachedIn);
  out += details.provisional ? "; provisional yes" : "; provisional no";
  out += "; door holds";
  bool anyHeld = false;
  for (std::size_t i = 0; i < details.doors.size(); ++i) {
    if (details.doorHolds[i] == 0) continue;
    out += ' ' + std::to_string(details.doors[i]) + ':' + std::to_string(details.doorHolds[i]);
    anyHeld = true;
  }
  if (!anyHeld) out += " none";
  out += "; trade pairs ";
  if (details.tradePairs.empty()) {
    out += "none";
  } else {
    AppendPairs(out, details.tradePairs, "<>");
  }
  out += "; next to sector 1 ";
  out += details.nextToSectorOne ? "yes" : "no";
  out += ", dock ";
  out += !details.dockKnown ? "?" : details.nextToDock ? "yes" : "no";
  out += ", class 0 ";
  out += details.nextToClassZero ? "yes" : "no";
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
  nlohmann::ordered_json record;
  record["members"] = std::vector<int>(members.begin(), members.end());
  record["count"] = protectedSectors.size();
  record["protected"] = std::vector<int>(protectedSectors.begin(), protectedSectors.end());
  record["doors"] = details.doors;
  nlohmann::json distances = nlohmann::json::array();
  for (int d : details.distances) {
    if (d < 0) {
      distances.push_back(nullptr);
    } else {
      distances.push_back(d);
    }
  }
  record["distances"] = std::move(distances);
  if (details.deepest != 0) {
    record["deepest"] = {{"sector", details.deepest}, {"warps", details.deepestDistance}};
  } else {
    record["deepest"] = nullptr;
  }
  record["ports"] = details.portsByClass;
  record["dock"] = MaybeJson(details.dockKnown, details.dockProtected);
  record["center_to_door"] = DistanceJson(details.centerToDoor);
  record["door_to_center"] = DistanceJson(details.doorToCenter);
  record["dock_to_door"] = DistanceJson(details.dockToDoor);
  record["door_to_dock"] = DistanceJson(details.doorToDock);
  record["ways_out"] = PairsJson(details.waysOut);
  record["unexplored"] = details.unexplored;
  record["unexplored_around"] = details.unexploredAround;
  record["unreached_in"] = details.unreachedIn;
  record["provisional"] = details.provisional;
  record["door_holds"] = details.doorHolds;
  record["trade_pairs"] = PairsJson(details.tradePairs);
  record["next_to_sector_1"] = details.nextToSectorOne;
  record["next_to_dock"] = MaybeJson(details.dockKnown, details.nextToDock);
  record["next_to_class_0"] = details.nextToClassZero;
  out += record.dump();
  out += '\n';
}

void CsvReportFormat::AppendRecord(std::string& out, std::span<const int> members,
                                   std::span<const int> protectedSectors) const {
  const RegionDetails details = detailer_.Describe(members, protectedSectors);
  AppendList(out, members);
  out += ',' + std::to_string(protectedSectors.size()) + ',';
  AppendList(out, protectedSectors);
  out += ',';
  AppendList(out, details.doors);
  out += ',';
  AppendList(out, details.distances);
  out += ',';
  if (details.deepest != 0) {
    out += std::to_string(details.deepest) + ',' + std::to_string(details.deepestDistance);
  } else {
    out += ',';
  }
  for (int count : details.portsByClass) out += ',' + std::to_string(count);
  out += ',';
  out += MaybeCsv(details.dockKnown, details.dockProtected);
  for (int warps :
       {details.centerToDoor, details.doorToCenter, details.dockToDoor, details.doorToDock}) {
    out += ',' + DistanceText(warps, "");
  }
  out += ',';
  AppendPairs(out, details.waysOut, ">");
  for (const std::vector<int>* list :
       {&details.unexplored, &details.unexploredAround, &details.unreachedIn}) {
    out += ',';
    AppendList(out, *list);
  }
  out += ',';
  out += BoolCsv(details.provisional);
  out += ',';
  AppendList(out, details.doorHolds);
  out += ',';
  AppendPairs(out, details.tradePairs, "<>");
  out += ',';
  out += BoolCsv(details.nextToSectorOne);
  out += ',';
  out += MaybeCsv(details.dockKnown, details.nextToDock);
  out += ',';
  out += BoolCsv(details.nextToClassZero);
  out += kLineEnd;
}

std::string CsvHeader() {
  std::string header = "members,count,protected,doors,distances,deepest,deepest_warps";
  for (int c = 0; c <= 8; ++c) header += ",ports_class_" + std::to_string(c);
  header += ",dock,center_to_door,door_to_center,dock_to_door,door_to_dock,ways_out,unexplored";
  header += ",unexplored_around,unreached_in,provisional,door_holds,trade_pairs";
  header += ",next_to_sector_1,next_to_dock,next_to_class_0";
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
  tally_.Add(detailer_.seal().Judge(members, protectedSectors), Joined(members));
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
  if (waitedOn > static_cast<int>(kSectorsListed)) {
    head += ", the first " + std::to_string(kSectorsListed);
  }
  AppendWrapped(out, "", "    ", {head}, "", width);
  for (const ExploreTally::Lead& lead : tally_.Best(kSectorsListed, detailer_)) {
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

std::unique_ptr<ReportFormat> MakeReportFormat(RecordFormat format, bool detail,
                                               const RegionDetailer& detailer, int sectorCount,
                                               int columns) {
  switch (format) {
    case RecordFormat::kJsonLines:
      return std::make_unique<JsonLinesReportFormat>(detailer);
    case RecordFormat::kCsv:
      return std::make_unique<CsvReportFormat>(detailer);
    case RecordFormat::kRegions:
      return std::make_unique<RegionsReportFormat>(detailer, sectorCount, columns);
    case RecordFormat::kText:
      break;
  }
  const int width = SectorFieldWidth(sectorCount);
  if (detail) return std::make_unique<DetailedTextReportFormat>(detailer, sectorCount, width);
  return std::make_unique<TextReportFormat>(sectorCount, width);
}

}  // namespace quoralt
