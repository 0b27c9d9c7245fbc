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

// The three writers of a field that is one of the details' sector lists,
// distances or yes-or-nos, named in the text by `Text`.
template <std::vector<int> RegionDetails::*List>
Json ListJson(const Record& r) {
  return Json(r.details.*List);
}
template <std::vector<int> RegionDetails::*List>
void ListCsv(std::string& out, const Record& r) {
  AppendList(out, r.details.*List);
}
template <std::vector<int> RegionDetails::*List, const char* Text>
void ListDetail(std::string& out, const Record& r, PortNames) {
  AppendListItem(out, Text, r.details.*List);
}
template <int RegionDetails::*Warps>
Json DistanceJsonOf(const Record& r) {
  return DistanceJson(r.details.*Warps);
}
template <int RegionDetails::*Warps>
void DistanceCsv(std::string& out, const Record& r) {
  AppendDistance(out, r.details.*Warps, "");
}
template <int RegionDetails::*Warps, const char* Text>
void DistanceDetail(std::string& out, const Record& r, PortNames) {
  out += Text;
  AppendDistance(out, r.details.*Warps, "-");
}
template <bool RegionDetails::*Flag>
Json FlagJson(const Record& r) {
  return Json(r.details.*Flag);
}
template <bool RegionDetails::*Flag>
void FlagCsv(std::string& out, const Record& r) {
  out += BoolCsv(r.details.*Flag);
}
template <bool RegionDetails::*Flag, const char* Text>
void FlagDetail(std::string& out, const Record& r, PortNames) {
  out += Text;
  out += YesNo(r.details.*Flag);
}

// The fields' names in the text, for the templates above.
constexpr char kDoors[] = "doors";
constexpr char kUnexplored[] = "unexplored";
constexpr char kUnexploredAround[] = "unexplored around";
constexpr char kUnreachedIn[] = "unreached in";
constexpr char kCenterToDoor[] = "center to door ";
constexpr char kDockToDoor[] = "dock to door ";
constexpr char kBack[] = "back ";
constexpr char kProvisional[] = "provisional ";
constexpr char kNextToSectorOne[] = "next to sector 1 ";
constexpr char kClassZero[] = "class 0 ";

const RecordField kFields[] = {
    {"members", "members", "", [](const Record& r) { return Json(Listed(r.members)); },
     [](std::string& out, const Record& r) { AppendList(out, r.members); }, nullptr},
    {"count", "count", "", [](const Record& r) { return Json(r.protectedSectors.size()); },
     [](std::string& out, const Record& r) { out += std::to_string(r.protectedSectors.size()); },
     nullptr},
    {"protected", "protected", "", [](const Record& r) { return Json(Listed(r.protectedSectors)); },
     [](std::string& out, const Record& r) { AppendList(out, r.protectedSectors); }, nullptr},
    {"doors", "doors", "; ", ListJson<&RegionDetails::doors>, ListCsv<&RegionDetails::doors>,
     ListDetail<&RegionDetails::doors, kDoors>},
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
    {"center_to_door", "center_to_door", "; ", DistanceJsonOf<&RegionDetails::centerToDoor>,
     DistanceCsv<&RegionDetails::centerToDoor>,
     DistanceDetail<&RegionDetails::centerToDoor, kCenterToDoor>},
    {"door_to_center", "door_to_center", ", ", DistanceJsonOf<&RegionDetails::doorToCenter>,
     DistanceCsv<&RegionDetails::doorToCenter>,
     DistanceDetail<&RegionDetails::doorToCenter, kBack>},
    {"dock_to_door", "dock_to_door", "; ", DistanceJsonOf<&RegionDetails::dockToDoor>,
     DistanceCsv<&RegionDetails::dockToDoor>,
     DistanceDetail<&RegionDetails::dockToDoor, kDockToDoor>},
    {"door_to_dock", "door_to_dock", ", ", DistanceJsonOf<&RegionDetails::doorToDock>,
     DistanceCsv<&RegionDetails::doorToDock>, DistanceDetail<&RegionDetails::doorToDock, kBack>},
    {"ways_out", "ways_out", "; ", [](const Record& r) { return PairsJson(r.details.waysOut); },
     [](std::string& out, const Record& r) { AppendPairs(out, r.details.waysOut, ">"); },
     [](std::string& out, const Record& r, PortNames) {
       AppendPairsItem(out, "ways out", r.details.waysOut, ">");
     }},
    {"unexplored", "unexplored", "; ", ListJson<&RegionDetails::unexplored>,
     ListCsv<&RegionDetails::unexplored>, ListDetail<&RegionDetails::unexplored, kUnexplored>},
    {"unexplored_around", "unexplored_around", "; ", ListJson<&RegionDetails::unexploredAround>,
     ListCsv<&RegionDetails::unexploredAround>,
     ListDetail<&RegionDetails::unexploredAround, kUnexploredAround>},
    {"unreached_in", "unreached_in", "; ", ListJson<&RegionDetails::unreachedIn>,
     ListCsv<&RegionDetails::unreachedIn>, ListDetail<&RegionDetails::unreachedIn, kUnreachedIn>},
    {"provisional", "provisional", "; ", FlagJson<&RegionDetails::provisional>,
     FlagCsv<&RegionDetails::provisional>, FlagDetail<&RegionDetails::provisional, kProvisional>},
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
    {"next_to_sector_1", "next_to_sector_1", "; ", FlagJson<&RegionDetails::nextToSectorOne>,
     FlagCsv<&RegionDetails::nextToSectorOne>,
     FlagDetail<&RegionDetails::nextToSectorOne, kNextToSectorOne>},
    {"next_to_dock", "next_to_dock", ", ",
     [](const Record& r) { return MaybeJson(r.details.dockKnown, r.details.nextToDock); },
     [](std::string& out, const Record& r) {
       out += MaybeCsv(r.details.dockKnown, r.details.nextToDock);
     },
     [](std::string& out, const Record& r, PortNames) {
       out += "dock ";
       out += MaybeYesNo(r.details.dockKnown, r.details.nextToDock);
     }},
    {"next_to_class_0", "next_to_class_0", ", ", FlagJson<&RegionDetails::nextToClassZero>,
     FlagCsv<&RegionDetails::nextToClassZero>,
     FlagDetail<&RegionDetails::nextToClassZero, kClassZero>},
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
