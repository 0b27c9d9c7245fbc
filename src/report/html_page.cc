#include "report/html_page.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <span>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/output/explore_tally.h"
#include "analysis/output/region_details.h"
#include "database/sector_explored.h"
#include "report/region_picture.h"
#include "report/report_overview.h"

namespace quoralt {
namespace {

// Appends to a buffer and passes it to the sink in pieces of about kChunkBytes,
// the size the search's workers pass their report on in.
class PageWriter {
 public:
  explicit PageWriter(ByteSink& sink) : sink_(sink) {}
  PageWriter& operator<<(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kChunkBytes) Flush();
    return *this;
  }
  PageWriter& operator<<(long long value) {
    return *this << std::string_view(std::to_string(value));
  }
  void Flush() {
    if (!buffer_.empty()) sink_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  ByteSink& sink_;
  std::string buffer_;
};

constexpr const char* kStyle = R"(
body { font-family: Helvetica, Arial, sans-serif; margin: 1.5em; color: #1d2733; }
h1 { font-size: 1.4em; } h2 { font-size: 1.1em; margin-bottom: 0.2em; }
dl#run { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }
dl#run dt { font-weight: bold; } dl#run dd { margin: 0; }
table#sets { border-collapse: collapse; font-size: 0.9em; width: 100%; }
table#sets th, table#sets td { border: 1px solid #c8d0d8; padding: 0.15em 0.4em; text-align: left;
  vertical-align: top; }
table#sets td { overflow-wrap: break-word; } table#sets td.number { text-align: right; }
col.set { width: 9%; } col.size { width: 6.5%; } col.doors { width: 9%; }
col.deepest { width: 10%; } col.ports { width: 15.5%; } col.dock { width: 5%; }
col.region { width: 6%; } col.warps { width: 7.5%; } col.list { width: 12%; }
#sort-bar button[aria-pressed="true"] { font-weight: bold; }
#sort-bar button[data-dir="1"]::after { content: " \2191"; }
#sort-bar button[data-dir="-1"]::after { content: " \2193"; }
.swatch { display: inline-block; width: 0.8em; height: 0.8em; margin-right: 0.3em; }
section.region, section#overview, section#report-overview { margin-top: 1.5em; }
div.picture { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 1em; }
svg { max-width: 100%; height: auto; }
p.note { color: #55606b; }
)";

// The controls that sort the table, hidden until the script below shows
// them: without scripts the rows stay in the report's order.
constexpr const char* kSortBar =
    "<p id=\"sort-bar\" hidden>Sort the table by "
    "<button type=\"button\" data-key=\"order\" aria-pressed=\"true\">report order</button> "
    "<button type=\"button\" data-key=\"size\" aria-pressed=\"false\" "
    "title=\"sectors protected\">size</button> "
    "<button type=\"button\" data-key=\"door-count\" aria-pressed=\"false\" "
    "title=\"number of doors\">doors</button> "
    "<button type=\"button\" data-key=\"distance\" aria-pressed=\"false\" "
    "title=\"warps from the center to the nearest door\">distance</button></p>\n";

// Sorts the rows by the key of the button pressed, read from the row's
// data-<key> attribute; the sort is stable, so rows of equal keys stay in
// the report's order. A first press puts the largest regions, the fewest
// doors and the nearest first; pressing the same button again reverses the
// order.
constexpr const char* kSortScript = R"(
(() => {
  const bar = document.getElementById('sort-bar');
  const body = document.querySelector('#sets tbody');
  const rows = Array.from(body.rows);
  const first = {order: 1, size: -1, 'door-count': 1, distance: 1};
  let key = 'order';
  let dir = 1;
  const value = (row) =>
      row.hasAttribute('data-' + key) ? +row.getAttribute('data-' + key) : Infinity;
  bar.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    dir = button.dataset.key === key && key !== 'order' ? -dir : first[button.dataset.key];
    key = button.dataset.key;
    const sorted = key === 'order' ? rows
        : rows.slice().sort((a, b) => dir * (value(a) - value(b)));
    const fragment = document.createDocumentFragment();
    for (const row of sorted) fragment.appendChild(row);
    body.appendChild(fragment);
    for (const other of bar.querySelectorAll('button')) {
      other.setAttribute('aria-pressed', other === button);
      if (other === button && key !== 'order') other.dataset.dir = dir;
      else delete other.dataset.dir;
    }
  });
  bar.hidden = false;
})();
)";

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string SectorList(const std::vector<int>& sectors) {
  std::string text;
  for (int s : sectors) {
    if (!text.empty()) text += ' ';
    text += std::to_string(s);
  }
  return text;
}

// The protected ports in few characters: the trade pattern of each class
// with its count ("BBS 2 · SSB 1"), in the order of the classes. A line
// breaks only after a dot.
std::string PortsText(const std::array<int, 9>& ports) {
  std::string text;
  for (int c = 0; c < 9; ++c) {
    if (ports[c] == 0) continue;
    if (!text.empty()) text += "&nbsp;\xc2\xb7 ";
    text += std::string(PortPattern(c)) + "&nbsp;" + std::to_string(ports[c]);
  }
  return text.empty() ? "none" : text;
}

// "a", "a and b", "a, b and c": sectors in a sentence.
std::string SectorsInWords(const std::vector<int>& sectors) {
  std::string text;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (i > 0) text += i + 1 == sectors.size() ? " and " : ", ";
    text += std::to_string(sectors[i]);
  }
  return text;
}

// What a region's seal rests on: for a provisional one, which sectors to
// explore and why; for every one, how to test it in the game.
void WriteSeal(PageWriter& page, const RegionDetails& d, int center) {
  if (d.provisional) {
    std::vector<std::string> reasons;
    if (!d.unexploredAround.empty()) {
      reasons.push_back("explore " + SectorsInWords(d.unexploredAround) +
                        ": reached from the center, with a warp to " +
                        (d.unexploredAround.size() == 1 ? "it" : "them") +
                        " from inside, and warps are mostly two-way, so the way back in "
                        "may be there");
    }
    if (!d.unexplored.empty()) {
      reasons.push_back("explore " + SectorsInWords(d.unexplored) +
                        ": inside, with warps the map does not know, which may join a reached "
                        "unexplored sector by warps neither end shows");
    }
    if (!d.unreachedIn.empty()) {
      const bool one = d.unreachedIn.size() == 1;
      reasons.push_back(SectorsInWords(d.unreachedIn) + ", which the center does not reach on " +
                        "the map, " + (one ? "has" : "have") +
                        " a warp in, and an unknown warp may reach " + (one ? "it" : "them"));
    }
    page << "<p class=\"note provisional\">Provisional: ";
    for (std::size_t i = 0; i < reasons.size(); ++i) page << (i > 0 ? "; " : "") << reasons[i];
    page << ".</p>\n";
  }
  if (!d.doors.empty()) {
    page << "<p class=\"note seal-test\">To test the seal in the game, avoid "
         << SectorsInWords(d.doors) << " and plot a course from " << static_cast<long long>(center)
         << " to " << static_cast<long long>(d.deepest)
         << ": when no course is found, the region is sealed.</p>\n";
  }
}

// What a player picks a region by, beyond its size and doors: how much each
// door holds back alone, the trading pairs inside, what it lies next to.
void WritePicks(PageWriter& page, const RegionDetails& d) {
  std::vector<std::string> held;
  for (std::size_t i = 0; i < d.doors.size(); ++i) {
    if (d.doorHolds[i] > 0) {
      held.push_back(std::to_string(d.doors[i]) + " holds " + std::to_string(d.doorHolds[i]) +
                     " alone");
    }
  }
  std::vector<std::string> pairs;
  for (const auto& [a, b] : d.tradePairs)
    pairs.push_back(std::to_string(a) + "&#x2194;" + std::to_string(b));
  std::vector<std::string> near;
  if (d.nextToSectorOne) near.push_back("sector 1");
  if (d.nextToDock) near.push_back("the Stardock");
  if (d.nextToClassZero) near.push_back("a class 0 port");
  auto joined = [](const std::vector<std::string>& items, const char* none) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? std::string(none) : text;
  };
  page << "<p class=\"note picks\">Doors: " << joined(held, "none holds a sector alone")
       << ". Trading pairs: " << joined(pairs, "none") << ". Next to: "
       << joined(near, d.dockKnown ? "none of sector 1, the Stardock, a class 0 port"
                                   : "none of sector 1, a class 0 port (the Stardock is unknown)")
       << ".</p>\n";
}

// The unexplored sectors the most drawn provisional regions wait on.
void WriteExploreNext(PageWriter& page, const ExploreTally& tally, const RegionDetailer& detailer) {
  if (tally.provisionalRegions() == 0) return;
  page << "<section id=\"explore-next\">\n<h2>Explore next</h2>\n<p class=\"note\">The unexplored "
          "sectors that the most provisional regions drawn here wait on: once explored, the map "
          "shows whether their warps lead back in.</p>\n<ol>\n";
  for (const ExploreTally::Lead& lead : tally.Best(ExploreTally::kSectorsListed, detailer)) {
    page << "<li>" << static_cast<long long>(lead.sector) << ", "
         << static_cast<long long>(lead.fromCenter) << (lead.fromCenter == 1 ? " warp" : " warps")
         << " from the center: regions";
    for (std::size_t i = 0; i < lead.labels.size(); ++i) {
      page << (i > 0 ? ", " : " ") << "<a href=\"#region-" << lead.labels[i] << "\">"
           << lead.labels[i] << "</a>";
    }
    const long long unnamed = lead.regions - static_cast<long long>(lead.labels.size());
    if (unnamed > 0) page << " and " << unnamed << " more";
    page << "</li>\n";
  }
  page << "</ol>\n</section>\n";
}

void WriteHeader(PageWriter& page, const RunHeader& header, const CollectedReport& report,
                 int pictures) {
  const std::string file =
      header.mapFile.empty() ? "no map file (an empty universe)" : EscapeHtml(header.mapFile);
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<title>Blocking sets of " << file << "</title>\n<style>" << kStyle
       << "</style>\n</head>\n<body>\n<h1>Blocking sets of " << file << "</h1>\n<dl id=\"run\">\n";
  auto item = [&](std::string_view term, const std::string& value, const char* id) {
    page << "<dt>" << term << "</dt><dd id=\"" << id << "\">" << value << "</dd>\n";
  };
  item("Map file", file, "map-file");
  item("Format", EscapeHtml(header.mapFormat), "map-format");
  item("Universe size", std::to_string(header.sectorCount) + " sectors", "universe-size");
  item("Center", std::to_string(header.center), "center");
  item("Minimum", std::to_string(header.minimum), "minimum");
  if (header.maximum) item("Maximum", std::to_string(*header.maximum), "maximum");
  item("k", std::to_string(header.k), "k");
  item("Reported sets", std::to_string(report.setCount), "set-count");
  item("Distinct regions", std::to_string(report.regionCount), "region-count");
  item("Region pictures", std::to_string(pictures), "picture-count");
  page << "</dl>\n";
}

// The table of the first `rows` sets. Its columns share the window's width
// in fixed parts, none narrower than its longest word, and a long list of
// sectors wraps within its cell, so the table fits the window at any size
// of set or region.
void WriteTable(PageWriter& page, const CollectedReport& report, const RegionDetailer& detailer,
                int rows, int pictures) {
  page << "<h2>Reported sets</h2>\n"
       << kSortBar
       << "<table id=\"sets\">\n<colgroup><col class=\"set\"><col class=\"size\">"
          "<col class=\"doors\"><col class=\"deepest\"><col class=\"ports\"><col class=\"dock\">"
          "<col class=\"region\"><col class=\"warps\"><col class=\"warps\"><col class=\"list\">"
          "<col class=\"list\"></colgroup>\n<thead><tr><th>Set</th><th>Protects</th>"
          "<th>Doors</th><th>Deepest sector</th><th>Ports</th><th>Space Dock</th>"
          "<th>Region</th><th>Center to door, back</th><th>Space Dock to door, back</th>"
          "<th>Ways out</th><th>Seal</th></tr></thead>\n<tbody>\n";
  for (int i = 0; i < rows; ++i) {
    const CollectedSet& set = report.sets[i];
    const RegionDetails d = detailer.Describe(set.members, report.regions[set.region]);
    const std::string region = std::to_string(set.region + 1);
    const long long size = static_cast<long long>(report.regions[set.region].size());
    // The keys the sort bar sorts by; a set with no door has no distance.
    page << "<tr data-members=\"" << SectorList(set.members) << "\" data-doors=\""
         << SectorList(d.doors) << "\" data-region=\"" << region << "\" data-size=\"" << size
         << "\" data-door-count=\"" << static_cast<long long>(d.doors.size()) << "\"";
    if (d.centerToDoor >= 0) {
      page << " data-distance=\"" << static_cast<long long>(d.centerToDoor) << "\"";
    }
    page << "><td>" << SectorList(set.members) << "</td><td class=\"number\">" << size
         << "</td><td>" << (d.doors.empty() ? std::string("none") : SectorList(d.doors))
         << "</td><td>";
    if (d.deepest > 0) {
      page << static_cast<long long>(d.deepest) << " (" << static_cast<long long>(d.deepestDistance)
           << (d.deepestDistance == 1 ? "&nbsp;warp" : "&nbsp;warps") << "&nbsp;in)";
    }
    page << "</td><td class=\"ports\">" << PortsText(d.portsByClass) << "</td><td>"
         << (!d.dockKnown      ? "?"
             : d.dockProtected ? "inside"
                               : "")
         << "</td><td><span class=\"swatch\" style=\"background:" << RegionColour(set.region)
         << "\"></span>";
    if (set.region < pictures) {
      page << "<a href=\"#region-" << region << "\">" << region << "</a>";
    } else {
      page << region;
    }
    auto warps = [](int w) { return w < 0 ? std::string("none") : std::to_string(w); };
    page << "</td><td>" << warps(d.centerToDoor) << ", " << warps(d.doorToCenter) << "</td><td>"
         << warps(d.dockToDoor) << ", " << warps(d.doorToDock) << "</td><td>";
    for (std::size_t w = 0; w < d.waysOut.size(); ++w) {
      page << (w > 0 ? " " : "") << static_cast<long long>(d.waysOut[w].first) << "&gt;"
           << static_cast<long long>(d.waysOut[w].second);
    }
    page << "</td><td>";
    if (d.provisional) {
      std::vector<int> explore = d.unexplored;
      explore.insert(explore.end(), d.unexploredAround.begin(), d.unexploredAround.end());
      std::sort(explore.begin(), explore.end());
      page << "provisional" << (explore.empty() ? "" : ": explore ") << SectorList(explore);
    } else {
      page << "sure";
    }
    page << "</td></tr>\n";
  }
  page << "</tbody>\n</table>\n<script>" << kSortScript << "</script>\n";
  const long long rest = report.setCount - rows;
  if (rest > 0) {
    page << "<p class=\"note\" id=\"sets-not-listed\">" << rest
         << (rest == 1 ? " more set is" : " more sets are") << " not listed: a page lists at most "
         << static_cast<long long>(rows) << ".</p>\n";
  }
}

// The overview of the report's first `regions` regions, laid out as `svg`.
void WriteReportOverview(PageWriter& page, const SectorDatabase& db, const PageLimits& limits,
                         int regions, const std::string& svg) {
  page << "<section id=\"report-overview\">\n<h2>The report at a glance</h2>\n<p class=\"note\">"
          "The universe has more than "
       << static_cast<long long>(limits.maxOverviewSectors)
       << " sectors, too many to draw whole. Here are the first " << static_cast<long long>(regions)
       << (regions == 1 ? " region" : " regions")
       << " (a circle each, with its size; a click shows its picture), their doors (orange "
          "boxes), the center (red)"
       << (db.spaceDock > 0 ? ", the Space Dock (blue)" : "")
       << " and a shortest way from the center (red)"
       << (db.spaceDock > 0 ? " and from the Space Dock (blue)" : "")
       << " to each door. A way of more than " << static_cast<long long>(kWayDrawnThrough)
       << " warps is one line with its length; its sectors show when the pointer rests on "
          "it.</p>\n"
       << svg << "</section>\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void WriteHtmlPage(ByteSink& sink, const SectorDatabase& db, const RunHeader& header,
                   const CollectedReport& report, const PageLimits& limits) {
  const int n = header.sectorCount;
  assert(n >= 1 && n <= MaxUniverse);
  const RegionDetailer detailer(db, n, header.center);
  const WarpGraph& graph = detailer.graph();
  const int rows = static_cast<int>(std::min<std::size_t>(report.sets.size(), limits.maxRows));
  const int pictures = std::min(static_cast<int>(report.scenes.size()), limits.maxPictures);
  const SceneMap map{graph, db, header.center};
  const std::span<const RegionScene> scenes(report.scenes.data(), pictures);

  // Every picture is laid out first, all at once; job 0 is the overview
  // when there is one: the whole universe when it is small enough to draw,
  // else the overview of the report's first regions.
  std::vector<LayoutJob> jobs;
  const bool universe = n <= limits.maxOverviewSectors && !report.overviewColour.empty();
  const int overviewRegions = universe ? 0 : std::min(pictures, limits.maxOverviewRegions);
  if (universe) {
    jobs.push_back(LayoutJob{OverviewDot(map, report.overviewColour), "sfdp", 8});
  } else if (overviewRegions > 0) {
    jobs.push_back(LayoutJob{ReportOverviewDot(map, scenes.first(overviewRegions)), "dot", 4});
  }
  // A region's picture is its connected parts side by side; a part that
  // several regions share (a bubble behind one door, say) is laid out once.
  std::map<std::string, int> jobOfPart;
  std::vector<std::vector<int>> partsOfScene;
  for (const RegionScene& scene : scenes) {
    std::vector<int>& parts = partsOfScene.emplace_back();
    for (std::string& dot : RegionParts(map, scene, limits.maxDrawnRegion)) {
      auto [it, added] = jobOfPart.try_emplace(dot, static_cast<int>(jobs.size()));
      if (added) jobs.push_back(LayoutJob{std::move(dot), "dot"});
      parts.push_back(it->second);
    }
  }
  const std::vector<std::string> svg = RenderAll(jobs, limits.layoutWorkers);

  PageWriter page(sink);
  WriteHeader(page, header, report, pictures);
  if (universe) {
    page << "<section id=\"overview\">\n<h2>The universe</h2>\n<p class=\"note\">Every sector a "
            "reported set protects is coloured by its region (the smallest, where regions nest); "
            "the center is red.</p>\n"
         << svg[0] << "</section>\n";
  } else if (overviewRegions > 0) {
    WriteReportOverview(page, db, limits, overviewRegions, svg[0]);
  } else {
    page << "<p class=\"note\" id=\"no-overview\">No overview picture: the universe has more "
            "than "
         << static_cast<long long>(limits.maxOverviewSectors)
         << " sectors and no region is drawn.</p>\n";
  }
  WriteTable(page, report, detailer, rows, pictures);
  // Each drawn region judged with its doors and the members every set of
  // it closes.
  std::vector<RegionDetails> sealOf;
  ExploreTally tally(n);
  for (const RegionScene& scene : scenes) {
    std::vector<int> members = scene.doors;
    members.insert(members.end(), scene.otherMembers.begin(), scene.otherMembers.end());
    std::sort(members.begin(), members.end());
    sealOf.push_back(detailer.Describe(members, scene.protectedSectors));
    const RegionDetails& d = sealOf.back();
    tally.Add(d.provisional, d.unexplored, d.unexploredAround, std::to_string(scene.number));
  }
  WriteExploreNext(page, tally, detailer);
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const RegionScene& scene = scenes[i];
    const std::string number = std::to_string(scene.number);
    page << "<section class=\"region\" id=\"region-" << number << "\" data-doors=\""
         << SectorList(scene.doors)
         << "\">\n<h2><span class=\"swatch\" style=\"background:" << RegionColour(scene.number - 1)
         << "\"></span>Region " << number << ": "
         << static_cast<long long>(scene.protectedSectors.size()) << " protected sectors</h2>\n";
    WritePicks(page, sealOf[i]);
    WriteSeal(page, sealOf[i], header.center);
    page << "<div class=\"picture\">\n";
    const std::string id = "r" + number;
    for (int job : partsOfScene[i]) page << ReplaceAll(svg[job], kRegionIdToken, id);
    page << "</div>\n</section>\n";
  }
  const long long rest = report.regionCount - pictures;
  if (rest > 0) {
    page << "<p class=\"note\" id=\"regions-not-drawn\">" << rest
         << (rest == 1 ? " more region is" : " more regions are")
         << " not drawn: a page draws at most " << static_cast<long long>(limits.maxPictures)
         << ".</p>\n";
  }
  page << "</body>\n</html>\n";
  page.Flush();
}

}  // namespace quoralt
