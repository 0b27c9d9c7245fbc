#include "app/record_fields.h"

#include <vector>

namespace quoralt {
namespace {

using Json = nlohmann::ordered_json;

// "<name> " and the sectors, or "none".
void AppendListItem(std::string& out, const char* name, std::span<const int> values) {
  out += name;
  out += ' ';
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

void AppendPairsItem(std::string& out, const char* name,
                     const std::vector<std::pair<int, int>>& pairs, const char* joint) {
  out += name;
  out += ' ';
  if (pairs.empty()) {
    out += "none";
  } else {
    AppendPairs(out, pairs, joint);
  }
}

Json PairsJson(const std::vector<std::pair<int, int>>& pairs) {
  Json list = Json::array();
  for (const auto& [a, b] : pairs) list.push_back({a, b});
  return list;
}

// A distance in warps: null (JSON), empty (CSV) or "-" (text) for -1.
Json DistanceJson(int warps) { return warps < 0 ? Json(nullptr) : Json(warps); }
void AppendDistance(std::string& out, int warps, const char* none) {
  out += warps < 0 ? std::string(none) : std::to_string(warps);
}

// A yes-or-no, or one that may not be known: null (JSON), empty (CSV) or
// "?" (text).
Json MaybeJson(bool known, bool value) { return known ? Json(value) : Json(nullptr); }
const char* BoolCsv(bool value) { return value ? "true" : "false"; }
const char* MaybeCsv(bool known, bool value) { return known ? BoolCsv(value) : ""; }
const char* YesNo(bool value) { return value ? "yes" : "no"; }
const char* MaybeYesNo(bool known, bool value) { return known ? YesNo(value) : "?"; }

std::vector<int> Listed(std::span<const int> sectors) { return {sectors.begin(), sectors.end()}; }

const RecordField kFields[] = {
    {"members", "members", "", [](const Record& r) { return Json(Listed(r.members)); },
     [](std::string& out, const Record& r) { AppendList(out, r.members); }, nullptr},
    {"count", "count", "", [](const Record& r) { return Json(r.protectedSectors.size()); },
     [](std::string& out, const Record& r) { out += std::to_string(r.protectedSectors.size()); },
     nullptr},
    {"protected", "protected", "", [](const Record& r) { return Json(Listed(r.protectedSectors)); },
     [](std::string& out, const Record& r) { AppendList(out, r.protectedSectors); }, nullptr},
    {"doors", "doors", "; ", [](const Record& r) { return Json(r.details.doors); },
     [](std::string& out, const Record& r) { AppendList(out, r.details.doors); },
     [](std::string& out, const Record& r, PortNames) {
       AppendListItem(out, "doors", r.details.doors);
     }},
    {"distances", "distances", "; ",
     [](const Record& r) {
       Json distances = Json::array();
       for (int d : r.details.distances) distances.push_back(DistanceJson(d));
       return distances;
     },
     [](std::string& out, const Record& r) { AppendList(out, r.details.distances); },
     [](std::string& out, const Record& r, PortNames) {
       out += "from center ";
       AppendList(out, r.details.distances);
     }},
    {"deepest", "deepest,deepest_warps", "; ",
     [](const Record& r) {
       const RegionDetails& d = r.details;
       return d.deepest == 0 ? Json(nullptr)
                             : Json({{"sector", d.deepest}, {"warps", d.deepestDistance}});
     },
     [](std::string& out, const Record& r) {
       const RegionDetails& d = r.details;
       out += d.deepest == 0 ? std::string(",")
                             : std::to_string(d.deepest) + ',' + std::to_string(d.deepestDistance);
     },
     [](std::string& out, const Record& r, PortNames) {
       const RegionDetails& d = r.details;
       if (d.deepest == 0) return;  // nothing is protected
       out += "deepest " + std::to_string(d.deepest) + " at " + std::to_string(d.deepestDistance) +
              (d.deepestDistance == 1 ? " warp" : " warps");
     }},
    {"ports",
     "ports_class_0,ports_class_1,ports_class_2,ports_class_3,ports_class_4,ports_class_5,"
     "ports_class_6,ports_class_7,ports_class_8",
     "; ", [](const Record& r) { return Json(r.details.portsByClass); },
     [](std::string& out, const Record& r) {
       for (std::size_t c = 0; c < r.details.portsByClass.size(); ++c) {
         if (c > 0) out += ',';
         out += std::to_string(r.details.portsByClass[c]);
       }
     },
     [](std::string& out, const Record& r, PortNames names) {
       out += "ports";
       bool any = false;
       for (int c = 0; c < static_cast<int>(r.details.portsByClass.size()); ++c) {
         if (r.details.portsByClass[c] == 0) continue;
         out += ' ';
         out += names == PortNames::kClassNames ? PortClassName(c) : std::to_string(c);
         out += ':' + std::to_string(r.details.portsByClass[c]);
         any = true;
       }
       if (!any) out += " none";
     }},
    {"dock", "dock", "; ",
     [](const Record& r) { return MaybeJson(r.details.dockKnown, r.details.dockProtected); },
     [](std::string& out, const Record& r) {
       out += MaybeCsv(r.details.dockKnown, r.details.dockProtected);
     },
     [](std::string& out, const Record& r, PortNames) {
       const RegionDetails& d = r.details;
       out += !d.dockKnown ? "dock ?" : d.dockProtected ? "dock inside" : "dock no";
     }},
    {"center_to_door", "center_to_door", "; ",
     [](const Record& r) { return DistanceJson(r.details.centerToDoor); },
     [](std::string& out, const Record& r) { AppendDistance(out, r.details.centerToDoor, ""); },
     [](std::string& out, const Record& r, PortNames) {
       out += "center to door ";
       AppendDistance(out, r.details.centerToDoor, "-");
     }},
    {"door_to_center", "door_to_center", ", ",
     [](const Record& r) { return DistanceJson(r.details.doorToCenter); },
     [](std::string& out, const Record& r) { AppendDistance(out, r.details.doorToCenter, ""); },
     [](std::string& out, const Record& r, PortNames) {
       out += "back ";
       AppendDistance(out, r.details.doorToCenter, "-");
     }},
    {"dock_to_door", "dock_to_door", "; ",
     [](const Record& r) { return DistanceJson(r.details.dockToDoor); },
     [](std::string& out, const Record& r) { AppendDistance(out, r.details.dockToDoor, ""); },
     [](std::string& out, const Record& r, PortNames) {
       out += "dock to door ";
       AppendDistance(out, r.details.dockToDoor, "-");
     }},
    {"door_to_dock", "door_to_dock", ", ",
     [](const Record& r) { return DistanceJson(r.details.doorToDock); },
     [](std::string& out, const Record& r) { AppendDistance(out, r.details.doorToDock, ""); },
     [](std::string& out, const Record& r, PortNames) {
       out += "back ";
       AppendDistance(out, r.details.doorToDock, "-");
     }},
    {"ways_out", "ways_out", "; ", [](const Record& r) { return PairsJson(r.details.waysOut); },
     [](std::string& out, const Record& r) { AppendPairs(out, r.details.waysOut, ">"); },
     [](std::string& out, const Record& r, PortNames) {
       AppendPairsItem(out, "ways out", r.details.waysOut, ">");
     }},
    {"unexplored", "unexplored", "; ", [](const Record& r) { return Json(r.details.unexplored); },
     [](std::string& out, const Record& r) { AppendList(out, r.details.unexplored); },
     [](std::string& out, const Record& r, PortNames) {
       AppendListItem(out, "unexplored", r.details.unexplored);
     }},
    {"unexplored_around", "unexplored_around", "; ",
     [](const Record& r) { return Json(r.details.unexploredAround); },
     [](std::string& out, const Record& r) { AppendList(out, r.details.unexploredAround); },
     [](std::string& out, const Record& r, PortNames) {
       AppendListItem(out, "unexplored around", r.details.unexploredAround);
     }},
    {"unreached_in", "unreached_in", "; ",
     [](const Record& r) { return Json(r.details.unreachedIn); },
     [](std::string& out, const Record& r) { AppendList(out, r.details.unreachedIn); },
     [](std::string& out, const Record& r, PortNames) {
       AppendListItem(out, "unreached in", r.details.unreachedIn);
     }},
    {"provisional", "provisional", "; ",
     [](const Record& r) { return Json(r.details.provisional); },
     [](std::string& out, const Record& r) { out += BoolCsv(r.details.provisional); },
     [](std::string& out, const Record& r, PortNames) {
       out += "provisional ";
       out += YesNo(r.details.provisional);
     }},
    {"door_holds", "door_holds", "; ", [](const Record& r) { return Json(r.details.doorHolds); },
     [](std::string& out, const Record& r) { AppendList(out, r.details.doorHolds); },
     [](std::string& out, const Record& r, PortNames) {
       const RegionDetails& d = r.details;
       out += "door holds";
       bool any = false;
       for (std::size_t i = 0; i < d.doors.size(); ++i) {
         if (d.doorHolds[i] == 0) continue;
         out += ' ' + std::to_string(d.doors[i]) + ':' + std::to_string(d.doorHolds[i]);
         any = true;
       }
       if (!any) out += " none";
     }},
    {"trade_pairs", "trade_pairs", "; ",
     [](const Record& r) { return PairsJson(r.details.tradePairs); },
     [](std::string& out, const Record& r) { AppendPairs(out, r.details.tradePairs, "<>"); },
     [](std::string& out, const Record& r, PortNames) {
       AppendPairsItem(out, "trade pairs", r.details.tradePairs, "<>");
     }},
    {"next_to_sector_1", "next_to_sector_1", "; ",
     [](const Record& r) { return Json(r.details.nextToSectorOne); },
     [](std::string& out, const Record& r) { out += BoolCsv(r.details.nextToSectorOne); },
     [](std::string& out, const Record& r, PortNames) {
       out += "next to sector 1 ";
       out += YesNo(r.details.nextToSectorOne);
     }},
    {"next_to_dock", "next_to_dock", ", ",
     [](const Record& r) { return MaybeJson(r.details.dockKnown, r.details.nextToDock); },
     [](std::string& out, const Record& r) {
       out += MaybeCsv(r.details.dockKnown, r.details.nextToDock);
     },
     [](std::string& out, const Record& r, PortNames) {
       out += "dock ";
       out += MaybeYesNo(r.details.dockKnown, r.details.nextToDock);
     }},
    {"next_to_class_0", "next_to_class_0", ", ",
     [](const Record& r) { return Json(r.details.nextToClassZero); },
     [](std::string& out, const Record& r) { out += BoolCsv(r.details.nextToClassZero); },
     [](std::string& out, const Record& r, PortNames) {
       out += "class 0 ";
       out += YesNo(r.details.nextToClassZero);
     }},
};

}  // namespace

std::span<const RecordField> RecordFields() { return kFields; }

void AppendList(std::string& out, std::span<const int> values, const char* unreached) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    out += values[i] < 0 ? std::string(unreached) : std::to_string(values[i]);
  }
}

}  // namespace quoralt
