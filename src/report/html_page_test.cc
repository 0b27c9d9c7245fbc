#include "report/html_page.h"

#include <gtest/gtest.h>

#include "analysis/engine/engine.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

constexpr int kSectors = 9;

// Center 1. Door 3 leads into 4 and 5: 3 <-> 4 both ways, 4 -> 5 one way;
// 5 holds a class 3 port and the Space Dock. 2 is the way into 3 and the
// door of everything beyond it; 6 leads to 7, a class 8 port; 8 and 9 are
// never reached.
std::unique_ptr<SectorDatabase> BubbleMap() {
  auto db = MakeMap(
      {{1, {2}}, {2, {1, 3, 6}}, {3, {2, 4}}, {4, {3, 5}}, {5, {}}, {6, {2, 7}}, {7, {6}}, {8, {9}}});
  db->sectors[5].portClass = 3;
  db->sectors[7].portClass = 8;
  db->spaceDock = 5;
  return db;
}

// The reported sets of a search on `db`, as the report collects them.
CollectedReport Collect(SectorDatabase& db, int minimum, int k) {
  ReportCollector collector(db, kSectors, 1);
  SearchQuery query = MakeQuery(kSectors, 1, minimum, k);
  query.observers.push_back(&collector);
  RunEngine(*MakeReferenceEngine(), db, query);
  return collector.Take();
}

std::string Page(const SectorDatabase& db, const CollectedReport& report,
                 const PageLimits& limits = PageLimits{}, std::string mapFile = "bubble.dat") {
  std::string page;
  auto sink = MakeStringSink(page);
  RunHeader header{std::move(mapFile), "database", kSectors, 1, 0, 1};
  WriteHtmlPage(*sink, db, header, report, limits);
  return page;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The section of region `number`, or "" when the page has none.
std::string Section(const std::string& page, int number) {
  const std::string open = "<section class=\"region\" id=\"region-" + std::to_string(number) + "\"";
  std::size_t start = page.find(open);
  if (start == std::string::npos) return "";
  return page.substr(start, page.find("</section>", start) - start);
}

// Graphviz writes "-" in an id as "&#45;".
std::string NodeGroup(int region, const std::string& node, const std::string& classes) {
  return "<g id=\"r" + std::to_string(region) + "&#45;" + node + "\" class=\"node " + classes +
         "\">";
}

TEST(HtmlPageTest, RegionPictureShowsRolesWarpsAndTheWayInFromTheCenter) {
  auto db = BubbleMap();
  const CollectedReport report = Collect(*db, 0, 1);
  // {2} protects 3..7, {3} protects 4 and 5, {4} protects 5, {6} protects 7.
  ASSERT_EQ(report.regions.size(), 4u);
  const std::string page = Page(*db, report);

  const std::string behind3 = Section(page, 2);
  ASSERT_FALSE(behind3.empty());
  EXPECT_NE(behind3.find(NodeGroup(2, "3", "door")), std::string::npos) << behind3;
  EXPECT_NE(behind3.find(NodeGroup(2, "2", "way&#45;in")), std::string::npos);
  EXPECT_NE(behind3.find(NodeGroup(2, "4", "protected")), std::string::npos);
  EXPECT_NE(behind3.find(NodeGroup(2, "5", "protected port dock")), std::string::npos);
  EXPECT_NE(behind3.find(">port 3 SBB</text>"), std::string::npos);
  EXPECT_NE(behind3.find(">Space Dock</text>"), std::string::npos);
  // 2 <-> 3 and 3 <-> 4 are lines, 4 -> 5 is an arrow, and one arrow
  // leaves the way-in sector 2 toward the center, one warp away.
  EXPECT_EQ(Count(behind3, "class=\"edge two&#45;way\""), 2);
  EXPECT_EQ(Count(behind3, "class=\"edge one&#45;way\""), 1);
  EXPECT_EQ(Count(behind3, "class=\"edge toward&#45;center\""), 1);
  EXPECT_NE(behind3.find(">to center 1</text>"), std::string::npos);
  EXPECT_NE(behind3.find(">1 warps</text>"), std::string::npos);
  EXPECT_EQ(Count(behind3, "class=\"node member"), 0);

  // The door next to the center is entered from the center itself.
  const std::string behind2 = Section(page, 1);
  EXPECT_NE(behind2.find(NodeGroup(1, "1", "way&#45;in center")), std::string::npos) << behind2;
  EXPECT_EQ(Count(behind2, "toward&#45;center"), 0);
  // Region 1 has two parts that touch only through the door: 3..5 and 6, 7
  // hang from 2, so it is one connected picture.
  EXPECT_EQ(Count(behind2, "<svg"), 1);
}

TEST(HtmlPageTest, TableHasOneRowPerSetAndRegionsAreSharedAndBothAreCapped) {
  auto db = BubbleMap();
  const CollectedReport report = Collect(*db, 0, 2);
  ASSERT_GT(report.sets.size(), report.regions.size());

  const std::string page = Page(*db, report, PageLimits{}, "<my&map>.dat");
  EXPECT_EQ(Count(page, "<tr data-members="), static_cast<int>(report.sets.size()));
  EXPECT_EQ(Count(page, "<section class=\"region\""), static_cast<int>(report.regions.size()));
  EXPECT_NE(page.find("<h1>Blocking sets of &lt;my&amp;map&gt;.dat</h1>"), std::string::npos);
  EXPECT_EQ(page.find("<my&map>"), std::string::npos);
  // {3, 8} and {3, 9} protect what {3} protects, and their rows name one region.
  const std::size_t row38 = page.find("<tr data-members=\"3 8\" data-doors=\"3\" data-region=\"");
  const std::size_t row39 = page.find("<tr data-members=\"3 9\" data-doors=\"3\" data-region=\"");
  ASSERT_NE(row38, std::string::npos);
  ASSERT_NE(row39, std::string::npos);
  auto regionOf = [&](std::size_t row) {
    const std::size_t start = page.find("data-region=\"", row) + 13;
    return page.substr(start, page.find('"', start) - start);
  };
  EXPECT_EQ(regionOf(row38), regionOf(row39));
  // Ports read as their patterns and counts, in the order of the classes.
  const std::size_t row28 = page.find("<tr data-members=\"2 8\" ");
  ASSERT_NE(row28, std::string::npos);
  const std::string ports = page.substr(row28, page.find("</tr>", row28) - row28);
  EXPECT_NE(ports.find("<td class=\"ports\">SBB&nbsp;1&nbsp;\xc2\xb7 BBB&nbsp;1</td>"),
            std::string::npos)
      << ports;
  EXPECT_NE(page.find("id=\"region-count\">" + std::to_string(report.regions.size())),
            std::string::npos);

  PageLimits two;
  two.maxPictures = 2;
  two.maxRows = 3;
  const std::string capped = Page(*db, report, two);
  EXPECT_EQ(Count(capped, "<section class=\"region\""), 2);
  EXPECT_EQ(Count(capped, "<tr data-members="), 3);
  EXPECT_NE(capped.find(std::to_string(report.sets.size() - 3) +
                        " more sets are not listed: a page lists at most 3."),
            std::string::npos);
  EXPECT_NE(capped.find(std::to_string(report.regions.size() - 2) +
                        " more regions are not drawn: a page draws at most 2."),
            std::string::npos);

  // The pictures come back in their places however many workers lay them out.
  PageLimits oneWorker;
  oneWorker.layoutWorkers = 1;
  EXPECT_EQ(Page(*db, report, oneWorker, "<my&map>.dat"), page);
}

// Each row carries the keys the sort bar sorts by; the bar stays hidden
// until the script shows it, so without scripts the page is the table in
// the report's order.
TEST(HtmlPageTest, RowsCarryTheirSortKeysAndTheSortBarNeedsTheScript) {
  auto db = BubbleMap();
  const CollectedReport report = Collect(*db, 0, 2);
  const std::string page = Page(*db, report);
  // {2, 8}: one door, 2, a warp from the center, and 3..7 behind it;
  // {4, 6}: doors 4 and 6, the nearer 6 two warps out, and 5 and 7 behind.
  EXPECT_NE(page.find("<tr data-members=\"2 8\" data-doors=\"2\" data-region=\"1\" "
                      "data-size=\"5\" data-door-count=\"1\" data-distance=\"1\"><td>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr data-members=\"4 6\" data-doors=\"4 6\" data-region=\"5\" "
                      "data-size=\"2\" data-door-count=\"2\" data-distance=\"2\"><td>"),
            std::string::npos);
  EXPECT_NE(page.find("<p id=\"sort-bar\" hidden>"), std::string::npos);
  const std::size_t table = page.find("<table id=\"sets\">");
  const std::size_t script = page.find("<script>");
  EXPECT_EQ(Count(page, "<script>"), 1);
  EXPECT_LT(page.find("<p id=\"sort-bar\""), table);
  EXPECT_GT(script, page.find("</table>", table));
  // The rows, in the order the sets came.
  std::size_t at = table;
  for (const CollectedSet& set : report.sets) {
    std::string members;
    for (int m : set.members) {
      if (!members.empty()) members += ' ';
      members += std::to_string(m);
    }
    at = page.find("<tr data-members=\"" + members + "\"", at);
    ASSERT_NE(at, std::string::npos) << members;
  }
}

TEST(HtmlPageTest, LargeRegionIsOneNodeWithItsDoors) {
  auto db = BubbleMap();
  const CollectedReport report = Collect(*db, 0, 1);
  PageLimits small;
  small.maxDrawnRegion = 1;
  const std::string behind3 = Section(Page(*db, report, small), 2);
  EXPECT_NE(behind3.find(NodeGroup(2, "region", "protected collapsed")), std::string::npos)
      << behind3;
  EXPECT_NE(behind3.find(">2 protected sectors</text>"), std::string::npos);
  EXPECT_NE(behind3.find(NodeGroup(2, "3", "door")), std::string::npos);
  EXPECT_EQ(Count(behind3, "class=\"node protected\""), 0);
  EXPECT_EQ(Count(behind3, "class=\"edge two&#45;way\""), 2);  // 2 - 3 and 3 - region
}

// A universe up to the limit is drawn whole; a larger one gets the
// overview of its first regions, up to their own limit, linked to their
// pictures; with no region drawn there is no overview at all.
TEST(HtmlPageTest, UniverseOverviewUpToTheLimitAndTheReportsOverviewAboveIt) {
  auto db = BubbleMap();
  const CollectedReport report = Collect(*db, 0, 1);
  const std::string page = Page(*db, report);
  EXPECT_NE(page.find("<section id=\"overview\">"), std::string::npos);
  EXPECT_EQ(page.find("<section id=\"report-overview\">"), std::string::npos);
  EXPECT_EQ(page.find("id=\"no-overview\""), std::string::npos);

  PageLimits limits;
  limits.maxOverviewSectors = kSectors - 1;
  limits.maxOverviewRegions = 3;
  const std::string large = Page(*db, report, limits);
  EXPECT_EQ(large.find("<section id=\"overview\">"), std::string::npos);
  const std::size_t at = large.find("<section id=\"report-overview\">");
  ASSERT_NE(at, std::string::npos);
  const std::string overview = large.substr(at, large.find("</section>", at) - at);
  EXPECT_NE(overview.find("the first 3 regions"), std::string::npos) << overview;
  EXPECT_NE(overview.find("the Space Dock (blue)"), std::string::npos);
  EXPECT_EQ(Count(overview, "class=\"node region\""), 3);
  EXPECT_NE(overview.find("<a xlink:href=\"#region-3\""), std::string::npos);
  EXPECT_EQ(overview.find("#region-4"), std::string::npos);
  EXPECT_NE(overview.find("<g id=\"ov&#45;1\" class=\"node center\">"), std::string::npos);
  EXPECT_NE(overview.find("<g id=\"ov&#45;5\" class=\"node dock\">"), std::string::npos);
  EXPECT_EQ(Count(large, "<section class=\"region\""), 4);

  limits.maxPictures = 0;
  const std::string none = Page(*db, report, limits);
  EXPECT_EQ(none.find("<section id=\"report-overview\">"), std::string::npos);
  EXPECT_NE(none.find("id=\"no-overview\""), std::string::npos);
}

}  // namespace
}  // namespace quoralt
