// The overview of a report on a universe too large to draw whole: each
// region one node, its doors, the center and the Space Dock, and the
// shortest ways from the center and from the Space Dock to every door, as a
// DOT graph whose size follows the report's rather than the universe's.
#pragma once

#include <span>
#include <string>

#include "report/region_picture.h"

namespace quoralt {

// A way of at most this many warps is drawn through the sectors on it; a
// longer one is one edge labelled with its length.
inline constexpr int kWayDrawnThrough = 2;

// The overview of `regions` (each with its number, protected sectors and
// doors) as one DOT graph for dot:
//  - a node per region ("region-<number>"), sized by its sector count, in
//    its colour and linked to its picture (#region-<number>);
//  - a node per door, with a line to each region it opens;
//  - the center, and the Space Dock when the map knows it;
//  - the ways: for each door, one shortest way from the center to it, and
//    one from the Space Dock when there is one, both with nothing closed
//    (the warps the table's "Center to door" counts). Where ways meet they
//    share their sectors, so the ways together form a tree from the center
//    (and one from the Space Dock); a stretch of it between sectors that
//    are shown (the center, the Space Dock, a door, or a sector where ways
//    part or meet) is drawn through its sectors when short and is otherwise
//    one edge labelled with its warps, its sectors in the edge's tooltip.
// Every node carries the SVG id "ov-<name>" and a class for its role
// (center, dock, door, region, way-sector); ways carry "from-center" and
// "from-dock". The cost is two breadth-first searches of the universe plus
// the size of the picture.
std::string ReportOverviewDot(const SceneMap& map, std::span<const RegionScene> regions);

}  // namespace quoralt
