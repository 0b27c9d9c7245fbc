// What the pictures of a report show, and their graphs in the DOT language
// for Graphviz: one picture per protected region and one overview of the
// whole universe (report_overview.h draws the one of a larger universe).
#pragma once

#include <string>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "database/sector_database.h"

namespace quoralt {

// The sector a door is entered from on a shortest way from the center with
// its set closed, and that way's length in warps.
struct WayIn {
  int door = 0;
  int from = 0;
  int fromDistance = 0;  // warps from the center to `from`
};

// One region and what the sets that protect it have in common with it.
struct RegionScene {
  int number = 0;                     // the region's number on the page, from 1
  std::vector<int> protectedSectors;  // ascending
  std::vector<int> doors;             // doors of any of its sets, ascending
  std::vector<int> otherMembers;      // members of its sets that are no door, ascending
  std::vector<WayIn> wayIns;          // one per door, in the doors' order
};

// What the pictures need of the universe.
struct SceneMap {
  const WarpGraph& graph;
  const SectorDatabase& db;
  int center;
};

// Regions larger than this are drawn as one node with their size.
inline constexpr int kMaxDrawnRegion = 200;

// Stands for "r<number>" in the node ids of a region's parts, so that equal
// parts of different regions have equal graphs and are laid out once.
inline constexpr const char* kRegionIdToken = "rQQQ";

// The region's graph in its connected parts, one DOT graph each: protected
// sectors, doors and other members, the sectors the doors are entered from
// (each with an arrow toward the center), and the warps among all of them.
// A warp with a warp back is one undirected line, any other warp one arrow.
// Every node carries the SVG id "<kRegionIdToken>-<sector>" and classes that
// name its role (protected, door, member, way-in, dock, port).
std::vector<std::string> RegionParts(const SceneMap& map, const RegionScene& scene,
                                     int maxDrawnRegion = kMaxDrawnRegion);

// The whole universe as small points, each protected region in its colour
// (`colour[s]`: index into RegionColour, -1 for none), the center red.
// A door is not marked: with k above 1 nearly every sector is a member of
// some reported set, and many are doors of one.
std::string OverviewDot(const SceneMap& map, const std::vector<int>& colour);

// The fill of the region coloured `index` (cycles through a fixed palette).
const char* RegionColour(int index);

// The center and the arrows toward it, and the doors, in every picture.
inline constexpr const char* kCenterColour = "#e74c3c";
inline constexpr const char* kDoorColour = "#f5a623";

// What a port of the class buys (B) and sells (S), in the order fuel ore,
// organics, equipment ("SBB" for class 3); "special" for class 0.
// REQUIRES: 0 <= portClass <= 8.
const char* PortPattern(int portClass);

// The graph-wide settings every picture shares: one sans-serif font that
// every browser has, small filled nodes, grey warps.
void AppendPictureDefaults(std::string& dot);

}  // namespace quoralt
