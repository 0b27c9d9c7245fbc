#include "report/report_overview.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quoralt {
namespace {

constexpr const char* kDockColour = "#2c7fb8";

// Which ways a warp lies on: a bit per tree.
constexpr int kFromCenter = 1;
constexpr int kFromDock = 2;

// The warps on the ways, each with its bits; ordered by (from, to), so a
// sector's warps on the ways are adjacent.
using WayWarps = std::map<std::pair<int, int>, int>;

// For each sector, the one before it on a shortest way from `root`: the
// first sector to reach it, breadth first (so the ways form a tree). -1 where
// `root` does not reach; `root` itself at the root.
std::vector<int> ShortestWays(const WarpGraph& graph, int root) {
  std::vector<int> before(graph.sectorCount + 1, -1);
  before[root] = root;
  std::vector<int> queue{root};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int s = queue[head];
    for (const int t : graph.succ[s]) {
      if (before[t] < 0) {
        before[t] = s;
        queue.push_back(t);
      }
    }
  }
  return before;
}

// Adds the way from the root of `before` to `target` with the bit `way`,
// walking back from `target` until a warp that has the bit: from there on
// the tree's way is the same.
void AddWay(const std::vector<int>& before, int target, int way, WayWarps& warps) {
  if (before[target] < 0) return;
  for (int s = target; before[s] != s; s = before[s]) {
    int& bits = warps[{before[s], s}];
    if (bits & way) return;
    bits |= way;
  }
}

// A DOT name: the sector's number in quotes.
std::string Quoted(int sector) {
  std::string name = "\"";
  name += std::to_string(sector);
  name += '"';
  return name;
}

std::string WayAttributes(int bits) {
  switch (bits) {
    case kFromCenter:
      return std::string("class=\"way from-center\", color=\"") + kCenterColour + "\"";
    case kFromDock:
      return std::string("class=\"way from-dock\", color=\"") + kDockColour + "\"";
    default:  // both: two lines side by side
      return std::string("class=\"way from-center from-dock\", color=\"") + kCenterColour + ":" +
             kDockColour + "\"";
  }
}

// Between the smallest and the largest region nodes, in inches: the area
// grows with the sector count, up to a region of about 1,400 sectors.
double RegionWidth(std::size_t sectors) {
  return std::min(2.0, 0.9 + 0.03 * std::sqrt(static_cast<double>(sectors)));
}

}  // namespace

std::string ReportOverviewDot(const SceneMap& map, std::span<const RegionScene> regions) {
  const WarpGraph& graph = map.graph;
  const int center = map.center;
  const int dock = map.db.spaceDock;  // 0: the map does not know it
  std::vector<int> doors;
  for (const RegionScene& region : regions) {
    doors.insert(doors.end(), region.doors.begin(), region.doors.end());
  }
  std::sort(doors.begin(), doors.end());
  doors.erase(std::unique(doors.begin(), doors.end()), doors.end());

  // Step 1: the ways, from the center to each door and to the Space Dock,
  // and from the Space Dock to each door and to the center.
  WayWarps warps;
  const std::vector<int> fromCenter = ShortestWays(graph, center);
  for (int door : doors) AddWay(fromCenter, door, kFromCenter, warps);
  if (dock > 0) {
    AddWay(fromCenter, dock, kFromCenter, warps);
    const std::vector<int> fromDock = ShortestWays(graph, dock);
    for (int door : doors) AddWay(fromDock, door, kFromDock, warps);
    AddWay(fromDock, center, kFromDock, warps);
  }

  // Step 2: the sectors shown: the center, the Space Dock, the doors and
  // every sector where ways part or meet. Any other sector on the ways has
  // one warp in and one out, and the same ways through both, since a way
  // starts and ends at a shown sector.
  std::map<int, int> warpsIn;
  std::map<int, int> warpsOut;
  for (const auto& [warp, bits] : warps) {
    ++warpsOut[warp.first];
    ++warpsIn[warp.second];
  }
  auto isShown = [&](int s) {
    return s == center || s == dock || std::binary_search(doors.begin(), doors.end(), s) ||
           warpsIn[s] != 1 || warpsOut[s] != 1;
  };
  std::set<int> waySectors;  // sectors drawn that are no center, dock or door
  auto addSector = [&](int s) {
    if (s != center && s != dock && !std::binary_search(doors.begin(), doors.end(), s)) {
      waySectors.insert(s);
    }
  };

  // Step 3: each stretch of the ways from a shown sector to the next.
  std::string edges;
  for (const auto& [warp, bits] : warps) {
    if (!isShown(warp.first)) continue;
    std::vector<int> stretch{warp.first, warp.second};
    while (!isShown(stretch.back())) {
      const auto next = warps.lower_bound({stretch.back(), INT_MIN});  // its one warp out
      assert(next != warps.end() && next->first.first == stretch.back());
      stretch.push_back(next->first.second);
    }
    addSector(stretch.front());
    addSector(stretch.back());
    const std::string attributes = WayAttributes(bits);
    const int length = static_cast<int>(stretch.size()) - 1;
    if (length <= kWayDrawnThrough) {
      for (int i = 0; i < length; ++i) {
        if (i > 0) addSector(stretch[i]);
        edges += "  " + Quoted(stretch[i]) + " -> " + Quoted(stretch[i + 1]) + " [" + attributes +
                 "];\n";
      }
    } else {
      std::string sectors;
      for (int s : stretch) sectors += (sectors.empty() ? "" : " > ") + std::to_string(s);
      edges += "  " + Quoted(stretch.front()) + " -> " + Quoted(stretch.back()) + " [" +
               attributes + ", label=\"" + std::to_string(length) + " warps\", tooltip=\"" +
               sectors + "\"];\n";
    }
  }

  // Step 4: the nodes, and a line from each door to each region it opens.
  std::string dot = "digraph overview {\n";
  AppendPictureDefaults(dot);
  dot += "  graph [rankdir=LR, nodesep=0.15, ranksep=0.4];\n";
  dot += "  edge [fontname=\"Helvetica,Arial,sans-serif\", fontsize=8];\n";
  dot += "  node [shape=ellipse, width=0.3, height=0.25, margin=0.03];\n";
  auto sectorNode = [&](int s, std::string classes, std::string label, std::string extra) {
    const std::string name = std::to_string(s);
    dot += "  " + Quoted(s) + " [id=\"ov-" + name + "\", class=\"" + classes + "\", label=\"" +
           name + label + "\"" + extra + "];\n";
  };
  sectorNode(center, "center", "\\ncenter",
             std::string(", fillcolor=\"") + kCenterColour + "\", fontcolor=\"white\"");
  if (dock > 0 && dock != center) {
    sectorNode(
        dock, "dock", "\\nSpace Dock",
        std::string(", shape=doubleoctagon, fillcolor=\"#d6e8f5\", color=\"") + kDockColour + "\"");
  }
  for (int door : doors) {
    if (door == center || door == dock) continue;  // a set may close either; its node stands
    sectorNode(door, "door", "",
               std::string(", shape=box, fillcolor=\"") + kDoorColour + "\", penwidth=2");
  }
  for (int s : waySectors) {
    sectorNode(s, "way-sector", "", ", fillcolor=\"#eeeeee\", fontsize=8");
  }
  for (const RegionScene& region : regions) {
    const std::string number = std::to_string(region.number);
    const std::string size = std::to_string(region.protectedSectors.size());
    char width[16];
    std::snprintf(width, sizeof width, "%.2f", RegionWidth(region.protectedSectors.size()));
    dot += "  \"region-" + number + "\" [id=\"ov-region-" + number +
           "\", class=\"region\", shape=circle, fixedsize=true, width=" + width + ", fillcolor=\"" +
           RegionColour(region.number - 1) + "\", label=\"region " + number + "\\n" + size +
           " sectors\", href=\"#region-" + number + "\", tooltip=\"region " + number + ": " + size +
           " protected sectors\"];\n";
    for (int door : region.doors) {
      dot += "  " + Quoted(door) + " -> \"region-" + number +
             "\" [class=\"opens\", dir=none, penwidth=1.5];\n";
    }
  }
  dot += edges;
  dot += "}\n";
  return dot;
}

}  // namespace quoralt
