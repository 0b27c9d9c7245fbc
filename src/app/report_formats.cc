#include "app/report_formats.h"

#include <nlohmann/json.hpp>

#include "textio/text_output.h"

namespace quoralt {
namespace {

void AppendList(std::string& out, std::span<const int> values, const char* unreached = "-") {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    out += values[i] < 0 ? std::string(unreached) : std::to_string(values[i]);
  }
}

// "from>to" for each way out, separated by blanks.
void AppendWaysOut(std::string& out, const std::vector<std::pair<int, int>>& waysOut) {
  for (std::size_t i = 0; i < waysOut.size(); ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(waysOut[i].first) + '>' + std::to_string(waysOut[i].second);
  }
}

// A distance, or `none` for -1.
std::string DistanceText(int warps, const char* none) {
  return warps < 0 ? std::string(none) : std::to_string(warps);
}

nlohmann::json DistanceJson(int warps) {
  return warps < 0 ? nlohmann::json(nullptr) : nlohmann::json(warps);
}

}  // namespace

void AppendDetailItems(std::string& out, const RegionDetails& details) {
  out += "doors ";
  if (details.doors.empty()) {
    out += "none";
  } else {
    AppendList(out, details.doors);
  }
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
    out += ' ' + std::to_string(c) + ':' + std::to_string(details.portsByClass[c]);
    anyPort = true;
  }
  if (!anyPort) out += " none";
  out += details.dockProtected ? "; dock inside" : "; dock no";
  out += "; center to door " + DistanceText(details.centerToDoor, "-") + ", back " +
         DistanceText(details.doorToCenter, "-");
  out += "; dock to door " + DistanceText(details.dockToDoor, "-") + ", back " +
         DistanceText(details.doorToDock, "-");
  out += "; ways out ";
  if (details.waysOut.empty()) {
    out += "none";
  } else {
    AppendWaysOut(out, details.waysOut);
  }
  out += "; unexplored ";
  if (details.unexplored.empty()) {
    out += "none";
  } else {
    AppendList(out, details.unexplored);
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
  record["dock"] = details.dockProtected;
  record["center_to_door"] = DistanceJson(details.centerToDoor);
  record["door_to_center"] = DistanceJson(details.doorToCenter);
  record["dock_to_door"] = DistanceJson(details.dockToDoor);
  record["door_to_dock"] = DistanceJson(details.doorToDock);
  nlohmann::json waysOut = nlohmann::json::array();
  for (const auto& [from, to] : details.waysOut) waysOut.push_back({from, to});
  record["ways_out"] = std::move(waysOut);
  record["unexplored"] = details.unexplored;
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
  out += details.dockProtected ? ",true" : ",false";
  for (int warps : {details.centerToDoor, details.doorToCenter, details.dockToDoor,
                    details.doorToDock}) {
    out += ',' + DistanceText(warps, "");
  }
  out += ',';
  AppendWaysOut(out, details.waysOut);
  out += ',';
  AppendList(out, details.unexplored);
  out += kLineEnd;
}

std::string CsvHeader() {
  std::string header = "members,count,protected,doors,distances,deepest,deepest_warps";
  for (int c = 0; c <= 8; ++c) header += ",ports_class_" + std::to_string(c);
  header += ",dock,center_to_door,door_to_center,dock_to_door,door_to_dock,ways_out,unexplored";
  header += kLineEnd;
  return header;
}

std::unique_ptr<ReportFormat> MakeReportFormat(RecordFormat format, bool detail,
                                               const RegionDetailer& detailer, int sectorCount) {
  switch (format) {
    case RecordFormat::kJsonLines:
      return std::make_unique<JsonLinesReportFormat>(detailer);
    case RecordFormat::kCsv:
      return std::make_unique<CsvReportFormat>(detailer);
    case RecordFormat::kText:
    case RecordFormat::kRegions:
      break;
  }
  const int width = SectorFieldWidth(sectorCount);
  if (detail) return std::make_unique<DetailedTextReportFormat>(detailer, sectorCount, width);
  return std::make_unique<TextReportFormat>(sectorCount, width);
}

}  // namespace quoralt
