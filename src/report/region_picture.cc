#include "report/region_picture.h"

#include <algorithm>
#include <map>
#include <utility>

#include "database/sector_explored.h"

namespace quoralt {
namespace {

constexpr const char* kPalette[] = {"#8dd3c7", "#fdb462", "#bebada", "#fb8072", "#80b1d3",
                                    "#b3de69", "#fccde5", "#ffed6f", "#bc80bd", "#ccebc5"};

bool Contains(const std::vector<int>& ascending, int sector) {
  return std::binary_search(ascending.begin(), ascending.end(), sector);
}

struct DotLine {
  std::string from;  // the node a line declares, or an edge's tail
  std::string to;    // an edge's head; empty for a node
  std::string text;
};

// One edge per connected pair of drawn nodes: a line when both warps exist,
// else an arrow the way the warp runs. `name` maps a sector to its node's
// name, or to "" when it is not drawn (several sectors may share one node).
// Each edge is written from the node of smaller `depth` to the other, so
// that dot ranks the nodes by depth; an arrow against that order is drawn
// reversed (dir=back), pointing the way the warp runs.
template <typename NameOf, typename DepthOf>
std::vector<DotLine> Warps(const WarpGraph& graph, const std::vector<int>& drawn, NameOf name,
                           DepthOf depth) {
  struct Pair {
    bool forward = false;  // a warp from the first node to the second
    bool backward = false;
  };
  std::map<std::pair<std::string, std::string>, Pair> pairs;
  for (int s : drawn) {
    for (const int t : graph.succ[s]) {
      std::string from = name(s);
      std::string to = name(t);
      if (to.empty() || from == to) continue;
      const bool ordered = std::make_pair(depth(from), from) < std::make_pair(depth(to), to);
      Pair& pair = ordered ? pairs[{from, to}] : pairs[{to, from}];
      (ordered ? pair.forward : pair.backward) = true;
    }
  }
  std::vector<DotLine> lines;
  for (const auto& [ends, pair] : pairs) {
    const char* attributes = pair.forward && pair.backward ? " [dir=none, class=\"two-way\"];\n"
                             : pair.forward                ? " [class=\"one-way\"];\n"
                                                           : " [dir=back, class=\"one-way\"];\n";
    lines.push_back(DotLine{ends.first, ends.second,
                            "  \"" + ends.first + "\" -> \"" + ends.second + "\"" + attributes});
  }
  return lines;
}

// Groups `lines` by the connected parts of the graph they describe, in the
// order of each part's first node.
std::vector<std::vector<const DotLine*>> ConnectedParts(const std::vector<DotLine>& lines) {
  std::map<std::string, int> index;
  std::vector<int> parent;
  auto find = [&](const std::string& name) {
    auto [it, added] = index.try_emplace(name, static_cast<int>(parent.size()));
    if (added) parent.push_back(it->second);
    int x = it->second;
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const DotLine& line : lines) {
    const int a = find(line.from);
    if (!line.to.empty()) {
      const int b = find(line.to);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  std::map<int, int> partOfRoot;
  std::vector<std::vector<const DotLine*>> parts;
  for (const DotLine& line : lines) {
    auto [it, added] = partOfRoot.try_emplace(find(line.from), static_cast<int>(parts.size()));
    if (added) parts.emplace_back();
    parts[it->second].push_back(&line);
  }
  return parts;
}

std::string PortLabel(int portClass) {
  return "port " + std::to_string(portClass) + " " + PortPattern(portClass);
}

}  // namespace

const char* RegionColour(int index) {
  return kPalette[index % static_cast<int>(std::size(kPalette))];
}

const char* PortPattern(int portClass) {
  static constexpr const char* kPattern[] = {"special", "BBS", "BSB", "SBB", "SSB",
                                             "SBS",     "BSS", "SSS", "BBB"};
  return kPattern[portClass];
}

void AppendPictureDefaults(std::string& dot) {
  dot +=
      "  graph [fontname=\"Helvetica,Arial,sans-serif\", bgcolor=\"transparent\"];\n"
      "  node [fontname=\"Helvetica,Arial,sans-serif\", fontsize=10, style=filled,"
      " color=\"#4a5a6a\"];\n"
      "  edge [color=\"#7a8a9a\", arrowsize=0.6];\n";
}

namespace {

// Deeper than any sector of a region can lie (a universe has at most
// MaxUniverse sectors): the depth of a node no way-in sector reaches.
constexpr int kDepthNotReached = 1 << 20;
static_assert(kDepthNotReached > MaxUniverse);

// One region's picture as it is put together, in three steps: the nodes
// with their styles (AddNodes), each node's depth from the way in
// (Depths), and the warps, written out as one DOT graph per connected part
// (Parts). A region larger than the limit is collapsed into one node,
// "region", that stands for all of its protected sectors.
class RegionDrawing {
 public:
  RegionDrawing(const SceneMap& map, const RegionScene& scene, int maxDrawnRegion)
      : map_(map),
        scene_(scene),
        prefix_(std::string(kRegionIdToken) + "-"),
        collapsed_(static_cast<int>(scene.protectedSectors.size()) > maxDrawnRegion) {}

  // Step 1: a node for every door, other member and way-in sector (with
  // its marker toward the center), and for the protected sectors.
  void AddNodes() {
    for (int s : scene_.doors) {
      AddNode(s, "door", std::to_string(s) + "\\ndoor",
              std::string(", shape=box, fillcolor=\"") + kDoorColour + "\", penwidth=2");
    }
    for (int s : scene_.otherMembers) {
      AddNode(s, "member", std::to_string(s) + "\\nclosed",
              ", shape=box, style=\"filled,dashed\", fillcolor=\"#ffffff\"");
    }
    for (const WayIn& way : scene_.wayIns) {
      if (!IsDrawn(way.from)) AddWayIn(way);
    }
    if (collapsed_) {
      lines_.push_back(
          DotLine{kRegionNode, "",
                  "  \"" + std::string(kRegionNode) + "\" [id=\"" + prefix_ +
                      "region\", class=\"protected collapsed\", shape=box3d, label=\"" +
                      std::to_string(scene_.protectedSectors.size()) + " protected sectors\"];\n"});
    } else {
      for (int s : scene_.protectedSectors) {
        if (IsDrawn(s)) continue;
        if (SectorExplored(map_.db, s)) {
          AddNode(s, "protected", std::to_string(s), "");
        } else {
          AddNode(s, "protected unexplored", std::to_string(s) + "\\nunexplored",
                  ", style=\"filled,dashed\"");
        }
      }
    }
    std::sort(drawn_.begin(), drawn_.end());
  }

  // Step 2: depth, in warps (either way) from the nearest way-in sector, so
  // that the picture runs from the way in down to the deepest sector.
  // REQUIRES: AddNodes.
  std::map<std::string, int> Depths() const {
    std::map<std::string, int> depth;
    std::vector<int> queue;
    for (const WayIn& way : scene_.wayIns) {
      if (depth.try_emplace(NameOf(way.from), 0).second) queue.push_back(way.from);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int s = queue[head];
      const int next = depth[NameOf(s)] + 1;
      auto visit = [&](int t) {
        std::string name = NameOf(t);
        if (name.empty() || !depth.try_emplace(name, next).second) return;
        if (name == kRegionNode) {
          queue.insert(queue.end(), scene_.protectedSectors.begin(), scene_.protectedSectors.end());
        } else {
          queue.push_back(t);
        }
      };
      for (const int t : map_.graph.succ[s]) visit(t);
      for (const int p : map_.graph.pred[s]) visit(p);
    }
    return depth;
  }

  // Step 3: the warps among the nodes, ranked by `depth`, and the DOT graph
  // of each connected part. REQUIRES: AddNodes.
  std::vector<std::string> Parts(const std::map<std::string, int>& depth) {
    std::vector<int> from = drawn_;
    if (collapsed_) {
      from.insert(from.end(), scene_.protectedSectors.begin(), scene_.protectedSectors.end());
    }
    auto depthOf = [&](const std::string& name) {
      auto it = depth.find(name);
      return it == depth.end() ? kDepthNotReached : it->second;
    };
    std::vector<DotLine> warps = Warps(
        map_.graph, from, [this](int s) { return NameOf(s); }, depthOf);
    lines_.insert(lines_.end(), warps.begin(), warps.end());

    std::vector<std::string> parts;
    for (const std::vector<const DotLine*>& part : ConnectedParts(lines_)) {
      std::string dot = "digraph region {\n";
      AppendPictureDefaults(dot);
      dot += "  graph [rankdir=TB, nodesep=0.2, ranksep=0.3];\n";
      dot += "  node [shape=ellipse, width=0.3, height=0.3, margin=0.03, fillcolor=\"#dbe9f6\"];\n";
      for (const DotLine* line : part) dot += line->text;
      dot += "}\n";
      parts.push_back(std::move(dot));
    }
    return parts;
  }

 private:
  static constexpr const char* kRegionNode = "region";

  // A node of its own for sector s; a port and the Space Dock add to its
  // classes and label.
  void AddNode(int s, std::string classes, std::string label, std::string extra) {
    const int portClass = map_.db.sectors[s].portClass;
    if (portClass >= 0) {
      classes += " port";
      label += "\\n" + PortLabel(portClass);
    }
    if (s == map_.db.spaceDock) {
      classes += " dock";
      label += "\\nSpace Dock";
      extra += ", shape=doubleoctagon";
    }
    const std::string name = std::to_string(s);
    lines_.push_back(DotLine{name, "",
                             "  \"" + name + "\" [id=\"" + prefix_ + name + "\", class=\"" +
                                 classes + "\", label=\"" + label + "\"" + extra + "];\n"});
    drawn_.push_back(s);
  }

  // The sector a door is entered from: the center, or a sector with an
  // arrow from it up toward the center; dir=back puts the center's marker
  // above the sector in dot's layers.
  void AddWayIn(const WayIn& way) {
    if (way.from == map_.center) {
      AddNode(way.from, "way-in center", std::to_string(way.from) + "\\ncenter",
              std::string(", fillcolor=\"") + kCenterColour + "\", fontcolor=\"white\"");
      return;
    }
    AddNode(way.from, "way-in", std::to_string(way.from), ", fillcolor=\"#eeeeee\"");
    const std::string name = std::to_string(way.from);
    const std::string marker = "to-center-" + name;
    lines_.push_back(
        DotLine{marker, "",
                "  \"" + marker + "\" [id=\"" + prefix_ + marker +
                    "\", class=\"to-center\", shape=plaintext, style=\"\", label=\"to center " +
                    std::to_string(map_.center) + "\\n" + std::to_string(way.fromDistance) +
                    " warps\"];\n"});
    lines_.push_back(DotLine{marker, name,
                             "  \"" + marker + "\" -> \"" + name +
                                 "\" [dir=back, class=\"toward-center\", color=\"" + kCenterColour +
                                 "\", penwidth=2];\n"});
  }

  // While the nodes are added, drawn_ is in the order they were added.
  bool IsDrawn(int s) const { return std::find(drawn_.begin(), drawn_.end(), s) != drawn_.end(); }

  // The name of the node that stands for sector s, "" when none does.
  // REQUIRES: AddNodes (drawn_ is sorted).
  std::string NameOf(int s) const {
    if (std::binary_search(drawn_.begin(), drawn_.end(), s)) return std::to_string(s);
    if (collapsed_ && Contains(scene_.protectedSectors, s)) return kRegionNode;
    return "";
  }

  const SceneMap& map_;
  const RegionScene& scene_;
  const std::string prefix_;  // of every SVG id
  const bool collapsed_;
  std::vector<DotLine> lines_;
  std::vector<int> drawn_;  // sectors with a node of their own
};

}  // namespace

// dot draws a region in layers from the way in to the deepest sector: the
// reader sees at once which sectors lie behind which door and how deep the
// region runs, and one-way warps read as arrows up or down the layers.
// neato spreads the same graph evenly and loses that order.
std::vector<std::string> RegionParts(const SceneMap& map, const RegionScene& scene,
                                     int maxDrawnRegion) {
  RegionDrawing drawing(map, scene, maxDrawnRegion);
  drawing.AddNodes();
  return drawing.Parts(drawing.Depths());
}

// sfdp lays out a universe of thousands of sectors quickly and keeps the
// map's clusters (bubbles, tunnels) visible; neato's stress layout reads
// about as well but its time grows with the square of the sectors. The
// coarse force approximation (quadtree=fast) makes sfdp faster still with
// no visible loss at this scale; overlaps of the points are left alone.
std::string OverviewDot(const SceneMap& map, const std::vector<int>& colour) {
  const int n = map.graph.sectorCount;
  std::string dot = "digraph overview {\n";
  AppendPictureDefaults(dot);
  dot += "  graph [outputorder=edgesfirst, overlap=true, K=0.6, quadtree=fast];\n";
  dot += "  node [shape=point, width=0.05, color=\"#9aa8b6\", fillcolor=\"#9aa8b6\"];\n";
  dot += "  edge [color=\"#c8d0d8\", penwidth=0.5, arrowsize=0.3];\n";
  std::vector<int> all;
  for (int s = 1; s <= n; ++s) {
    all.push_back(s);
    std::string attrs;
    if (s == map.center) {
      attrs = std::string("class=\"center\", width=0.2, color=\"") + kCenterColour +
              "\", fillcolor=\"" + kCenterColour + "\"";
    } else if (colour[s] >= 0) {
      attrs = std::string("class=\"protected\", width=0.09, color=\"") + RegionColour(colour[s]) +
              "\", fillcolor=\"" + RegionColour(colour[s]) + "\"";
    } else {
      continue;
    }
    dot += "  \"" + std::to_string(s) + "\" [" + attrs + "];\n";
  }
  auto nameOf = [](int s) { return std::to_string(s); };
  for (const DotLine& line : Warps(map.graph, all, nameOf, [](const std::string&) { return 0; })) {
    dot += line.text;
  }
  dot += "}\n";
  return dot;
}

}  // namespace quoralt
