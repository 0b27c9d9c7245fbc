#include "report/report_overview.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analysis/testing/test_maps.h"
#include "report/svg_layout.h"

namespace quoralt {
namespace {

constexpr int kSectors = 11;

// Center 1. Door 5 opens region 1 ({6}) at the end of 1 > 2 > 3 > 4 > 5;
// door 7 opens region 2 ({8}) at the end of 1 > 2 > 7. The Space Dock, 9,
// lies three warps out along 1 > 10 > 11 > 9 and warps to 3, whence 2 and
// the center.
std::unique_ptr<SectorDatabase> TwoDoorMap(bool dockKnown) {
  auto db = MakeMap({{1, {2, 10}},
                     {2, {1, 3, 7}},
                     {3, {2, 4}},
                     {4, {5}},
                     {5, {6}},
                     {6, {5}},
                     {7, {8}},
                     {8, {7}},
                     {9, {3}},
                     {10, {11}},
                     {11, {9}}});
  db->spaceDock = dockKnown ? 9 : 0;
  return db;
}

std::vector<RegionScene> TwoRegions() {
  std::vector<RegionScene> regions(2);
  regions[0].number = 1;
  regions[0].protectedSectors = {6};
  regions[0].doors = {5};
  regions[1].number = 2;
  regions[1].protectedSectors = {8};
  regions[1].doors = {7};
  return regions;
}

// The text of `line` after `before` up to the next quote; "" when absent.
std::string Quoted(const std::string& line, const std::string& before) {
  const std::size_t start = line.find(before);
  if (start == std::string::npos) return "";
  const std::size_t from = start + before.size();
  return line.substr(from, line.find('"', from) - from);
}

// Each node of `dot` as "<name> <classes>" and each edge as "<from>><to>
// <classes>", with its label when it has one, in the order written.
std::vector<std::string> Shape(const std::string& dot) {
  std::vector<std::string> shape;
  std::istringstream lines(dot);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  \"", 0) != 0) continue;
    const std::string from = Quoted(line, "  \"");
    const std::string classes = Quoted(line, "class=\"");
    if (line.find("\" -> \"") != std::string::npos) {
      const std::string label = Quoted(line, "label=\"");
      shape.push_back(from + ">" + Quoted(line, " -> \"") + " " + classes +
                      (label.empty() ? "" : " [" + label + "]"));
    } else if (line.find(" [id=\"ov-") != std::string::npos) {
      shape.push_back(from + " " + classes);
    }
  }
  return shape;
}

TEST(ReportOverviewTest, WaysFromTheCenterAndTheDockMeetAndLongStretchesAreOneEdge) {
  struct Case {
    bool dockKnown;
    std::vector<std::string> shape;
  };
  const Case cases[] = {
      // Without the dock: 3 and 4 only pass the way on, so 2 > 3 > 4 > 5 is one edge.
      {false,
       {"1 center", "5 door", "7 door", "2 way-sector", "region-1 region", "5>region-1 opens",
        "region-2 region", "7>region-2 opens", "1>2 way from-center",
        "2>5 way from-center [3 warps]", "2>7 way from-center"}},
      // With it: the dock's ways meet the center's at 3 (so 3 is shown and
      // 3 > 4 > 5, two warps, is drawn through 4) and at 2; 1 > 10 > 11 > 9
      // is one edge of three warps.
      {true,
       {"1 center",
        "9 dock",
        "5 door",
        "7 door",
        "2 way-sector",
        "3 way-sector",
        "4 way-sector",
        "region-1 region",
        "5>region-1 opens",
        "region-2 region",
        "7>region-2 opens",
        "1>2 way from-center",
        "1>9 way from-center [3 warps]",
        "2>1 way from-dock",
        "2>3 way from-center",
        "2>7 way from-center from-dock",
        "3>2 way from-dock",
        "3>4 way from-center from-dock",
        "4>5 way from-center from-dock",
        "9>3 way from-dock"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dockKnown ? "dock known" : "no dock");
    auto db = TwoDoorMap(c.dockKnown);
    const WarpGraph graph = BuildWarpGraph(db->sectors, kSectors);
    const std::vector<RegionScene> regions = TwoRegions();
    const std::string dot = ReportOverviewDot(SceneMap{graph, *db, 1}, regions);
    EXPECT_EQ(Shape(dot), c.shape) << dot;
  }
}

TEST(ReportOverviewTest, RegionsLinkToTheirPicturesAndLongWaysNameTheirSectors) {
  auto db = TwoDoorMap(true);
  const WarpGraph graph = BuildWarpGraph(db->sectors, kSectors);
  const std::vector<RegionScene> regions = TwoRegions();
  const std::string dot = ReportOverviewDot(SceneMap{graph, *db, 1}, regions);
  EXPECT_NE(dot.find("label=\"region 2\\n1 sectors\", href=\"#region-2\""), std::string::npos)
      << dot;
  EXPECT_NE(dot.find("label=\"3 warps\", tooltip=\"1 > 10 > 11 > 9\""), std::string::npos);

  // Graphviz takes it, and the SVG keeps the ids, the link and the tooltip.
  const std::string svg = SvgLayout().Render(dot, "dot");
  EXPECT_NE(svg.find("<g id=\"ov&#45;region&#45;2\" class=\"node region\">"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find("xlink:href=\"#region-2\""), std::string::npos);
  EXPECT_NE(svg.find("xlink:title=\"1 &gt; 10 &gt; 11 &gt; 9\""), std::string::npos);
}

// A door the center's way passes on its way to another door is shown on
// it, and a set that closes the center itself leaves the center one node.
TEST(ReportOverviewTest, ADoorOnTheWayToAnotherIsShownOnItAndTheCenterStaysOneNode) {
  auto db = MakeMap({{1, {2}}, {2, {3}}, {3, {4}}, {4, {5}}, {5, {}}});
  const WarpGraph graph = BuildWarpGraph(db->sectors, 5);
  std::vector<RegionScene> regions(2);
  regions[0].number = 1;
  regions[0].protectedSectors = {4, 5};
  regions[0].doors = {1, 3};
  regions[1].number = 2;
  regions[1].protectedSectors = {5};
  regions[1].doors = {4};
  const std::string dot = ReportOverviewDot(SceneMap{graph, *db, 1}, regions);
  const std::vector<std::string> shape = {"1 center",
                                          "3 door",
                                          "4 door",
                                          "2 way-sector",
                                          "region-1 region",
                                          "1>region-1 opens",
                                          "3>region-1 opens",
                                          "region-2 region",
                                          "4>region-2 opens",
                                          "1>2 way from-center",
                                          "2>3 way from-center",
                                          "3>4 way from-center"};
  EXPECT_EQ(Shape(dot), shape) << dot;
}

}  // namespace
}  // namespace quoralt
