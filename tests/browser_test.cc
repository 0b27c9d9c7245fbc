// The HTML report as a person sees it: headless Chromium loads pages from
// disk, the test reads the DOM it renders and the console (and, through a
// probe script added to a copy of a page, the page's width and the table's
// order after clicks), and a screenshot is saved beside the build. Skipped
// where no Chromium starts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "binary_runner.h"

namespace quoralt {
namespace {

namespace fs = std::filesystem;

// The first of Debian's and other common names for Chromium on the PATH.
std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
  }
  return "";
}

// The text between the first `before` and the next `after`; "" when absent.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  std::size_t start = text.find(before);
  if (start == std::string::npos) return "";
  start += before.size();
  return text.substr(start, text.find(after, start) - start);
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

struct ScratchDir {
  ScratchDir() {
    char name[] = "/tmp/quoralt-browser-XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~ScratchDir() { fs::remove_all(path); }
  fs::path path;
};

// A headless run that touches nothing beyond the page: no network, no
// profile of the user's, no updates.
BinaryRun RunChromium(const std::string& chromium, const fs::path& profile,
                      std::vector<std::string> extra, const std::string& page) {
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.string()};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("file://" + page);
  return RunBinary(chromium, args, {}, "");
}

// The DOM Chromium renders of `page`, with the console's messages; the
// reason in `skip` when Chromium does not start here.
BinaryRun DumpDom(const std::string& chromium, const fs::path& scratch, const std::string& page,
                  std::string& skip) {
  BinaryRun dump = RunChromium(chromium, scratch / "profile-dom",
                               {"--enable-logging=stderr", "--v=0", "--dump-dom"}, page);
  if (dump.status != 0 || dump.out.find("<html") == std::string::npos) {
    skip = "Chromium does not start here (status " + std::to_string(dump.status) +
           "): " + dump.err.substr(0, 400);
  }
  return dump;
}

// Runs quoralt with --html on the map `name` holding `map`, answered with
// `answers`, and returns the page's path in `scratch`.
std::string WritePage(const ScratchDir& scratch, const std::string& name, const std::string& map,
                      const std::string& answers) {
  const std::string page = (scratch.path / (name + ".html")).string();
  const BinaryRun run = RunBinary(QUORALT_BINARY, {"--html=" + page, name}, {{name, map}}, answers);
  EXPECT_EQ(run.status, 0) << run.out;
  return page;
}

TEST(BrowserTest, SampleReportRendersEveryRegionAndDoorWithoutConsoleErrors) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  ScratchDir scratch;
  const std::string page =
      WritePage(scratch, "sample.dat", ReadFileBytes(QUORALT_SAMPLE), "1\n25\n2\n");

  std::string skip;
  const BinaryRun dump = DumpDom(chromium, scratch.path, page, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string& dom = dump.out;
  // The page's one script logs nothing: any console message is a fault,
  // for example a script error or a resource that could not be loaded.
  EXPECT_EQ(dump.err.find(":CONSOLE"), std::string::npos) << dump.err;
  // Nothing outside the page: every link stays within it.
  EXPECT_EQ(dom.find(" src="), std::string::npos);
  for (std::size_t at = dom.find(" href=\""); at != std::string::npos;
       at = dom.find(" href=\"", at + 1)) {
    ASSERT_EQ(dom[at + 7], '#') << dom.substr(at, 60);
  }

  const int pictures = std::stoi(Between(dom, "id=\"picture-count\">", "<"));
  const int regions = std::stoi(Between(dom, "id=\"region-count\">", "<"));
  EXPECT_EQ(pictures, std::min(regions, 500));
  EXPECT_GT(regions, 500) << "the sample at k = 2 should reach the cap";
  EXPECT_NE(dom.find(std::to_string(regions - 500) + " more regions are not drawn"),
            std::string::npos);

  // One picture per region section, and the sections' texts by number.
  std::map<int, std::string> sections;
  const std::string open = "<section class=\"region\" id=\"region-";
  for (std::size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1)) {
    const std::string text = dom.substr(at, dom.find("</section>", at) - at);
    EXPECT_EQ(Occurrences(text, "<div class=\"picture\">"), 1) << text.substr(0, 80);
    EXPECT_GE(Occurrences(text, "<svg"), 1) << text.substr(0, 80);
    sections[std::stoi(text.substr(open.size()))] = text;
  }
  EXPECT_EQ(static_cast<int>(sections.size()), pictures);

  // Every door of every set whose region is drawn is a node labelled with
  // its number in that region's picture.
  int rows = 0;
  int doorsChecked = 0;
  const std::string row = "<tr data-members=\"";
  for (std::size_t at = dom.find(row); at != std::string::npos; at = dom.find(row, at + 1)) {
    ++rows;
    const std::string tag = dom.substr(at, dom.find('>', at) - at);
    const int region = std::stoi(Between(tag, "data-region=\"", "\""));
    if (region > pictures) continue;
    const std::string& section = sections[region];
    std::istringstream doors(Between(tag, "data-doors=\"", "\""));
    for (int door; doors >> door;) {
      const std::string number = std::to_string(door);
      const std::string node =
          "<g id=\"r" + std::to_string(region) + "-" + number + "\" class=\"node door";
      const std::size_t found = section.find(node);
      EXPECT_NE(found, std::string::npos) << "door " << door << " of region " << region;
      if (found != std::string::npos) {
        EXPECT_EQ(Between(section.substr(found), "<title>", "</title>"), number);
      }
      ++doorsChecked;
    }
  }
  EXPECT_EQ(rows, std::stoi(Between(dom, "id=\"set-count\">", "<")));
  EXPECT_GT(doorsChecked, 1000);

  const fs::path shot = fs::path(QUORALT_BUILD_DIR) /
                        (TestingWindowsBuild() ? "sample-report-windows.png" : "sample-report.png");
  fs::remove(shot);
  BinaryRun screenshot = RunChromium(
      chromium, scratch.path / "profile-shot",
      {"--window-size=1000,1400", "--hide-scrollbars", "--screenshot=" + shot.string()}, page);
  EXPECT_EQ(screenshot.status, 0) << screenshot.err.substr(0, 400);
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u);
}

// What the probe reports of `page` in a window 1,280 pixels wide: a line
// "width <scrollWidth>", a line "key-<key> ..." with each row's sort key in
// the report's order ("none" where a row has none), and, after each press
// of a sort button in turn, a line "after-<n> ..." with the rows' places in
// the report's order. The probe runs in a copy of the page, after the
// page's own script.
std::map<std::string, std::vector<std::string>> Probe(const std::string& chromium,
                                                      const fs::path& scratch,
                                                      const std::string& page, std::string& skip) {
  static constexpr const char* kProbe = R"(<script>
(() => {
  const rows = Array.from(document.querySelectorAll('#sets tbody tr'));
  const place = new Map(rows.map((row, i) => [row, i]));
  let out = 'width ' + document.documentElement.scrollWidth + '\n';
  for (const key of ['size', 'door-count', 'distance']) {
    out += 'key-' + key + ' ' + rows.map((r) => r.getAttribute('data-' + key) ?? 'none').join(' ') + '\n';
  }
  ['size', 'size', 'door-count', 'distance', 'order'].forEach((key, n) => {
    document.querySelector('#sort-bar button[data-key="' + key + '"]').click();
    const now = Array.from(document.querySelectorAll('#sets tbody tr'));
    out += 'after-' + n + ' ' + now.map((r) => place.get(r)).join(' ') + '\n';
  });
  const pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = out;
  document.body.appendChild(pre);
})();
</script>)";
  std::string text = ReadFileBytes(page);
  text.insert(text.rfind("</body>"), kProbe);
  const fs::path probed = scratch / "probed.html";
  std::ofstream(probed, std::ios::binary) << text;
  BinaryRun dump =
      RunChromium(chromium, scratch / "profile-probe",
                  {"--window-size=1280,900", "--enable-logging=stderr", "--v=0", "--dump-dom"},
                  probed.string());
  std::map<std::string, std::vector<std::string>> lines;
  if (dump.status != 0 || dump.out.find("<html") == std::string::npos) {
    skip = "Chromium does not start here (status " + std::to_string(dump.status) +
           "): " + dump.err.substr(0, 400);
    return lines;
  }
  EXPECT_EQ(dump.err.find(":CONSOLE"), std::string::npos) << dump.err;
  std::istringstream probe(Between(dump.out, "<pre id=\"probe\">", "</pre>"));
  for (std::string line; std::getline(probe, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (std::string word; words >> word;) lines[name].push_back(word);
  }
  return lines;
}

// A sort key as a number; a row without one sorts as if infinitely far.
double Key(const std::string& word) { return word == "none" ? 1e300 : std::stod(word); }

// The table sorts by size, doors and distance, each press of the same key
// reversing it, rows of equal keys in the report's order; "report order"
// puts the rows back. The sample at k = 2 has sets of many sizes, of one
// and two doors, and at many distances.
TEST(BrowserTest, TableSortsBySizeDoorsAndDistance) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  ScratchDir scratch;
  const std::string page =
      WritePage(scratch, "sample.dat", ReadFileBytes(QUORALT_SAMPLE), "1\n25\n2\n");
  std::string skip;
  auto probe = Probe(chromium, scratch.path, page, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(probe["width"].size(), 1u);
  EXPECT_LE(std::stoi(probe["width"][0]), 1280);

  const std::size_t rows = probe["key-size"].size();
  ASSERT_GT(rows, 1000u);
  struct Press {
    const char* key;
    int direction;  // +1: keys ascending
  };
  const Press presses[] = {{"size", -1}, {"size", +1}, {"door-count", +1}, {"distance", +1}};
  for (std::size_t n = 0; n < std::size(presses); ++n) {
    SCOPED_TRACE("press " + std::to_string(n) + ": " + presses[n].key);
    const std::vector<std::string>& keys = probe[std::string("key-") + presses[n].key];
    const std::vector<std::string>& order = probe["after-" + std::to_string(n)];
    ASSERT_EQ(order.size(), rows);
    ASSERT_EQ(keys.size(), rows);
    int changes = 0;
    for (std::size_t i = 1; i < rows; ++i) {
      const int a = std::stoi(order[i - 1]);
      const int b = std::stoi(order[i]);
      const double step = presses[n].direction * (Key(keys[b]) - Key(keys[a]));
      ASSERT_GE(step, 0) << "rows " << a << " and " << b;
      if (step == 0) {
        ASSERT_LT(a, b) << "equal keys out of the report's order";
      } else {
        ++changes;
      }
    }
    EXPECT_GT(changes, 0) << "every row has the same key";
  }
  const std::vector<std::string>& back = probe["after-4"];
  ASSERT_EQ(back.size(), rows);
  for (std::size_t i = 0; i < rows; ++i) ASSERT_EQ(back[i], std::to_string(i));
}

// Every row of the table stays in a window 1,280 pixels wide, however long
// its lists: here one set of five-digit sectors with 25 ways out and 25
// unexplored sectors, which once made the page 3,300 pixels wide.
TEST(BrowserTest, TableFitsAWindow1280PixelsWide) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  // Center 1; door 2 leads to 10001..10005, each to five sectors
  // 11000.. that warp back to the center (ways out) and on to one
  // unexplored sector each.
  std::ostringstream map;
  map << ":\n1 2\n2 1 10001 10002 10003 10004 10005\n";
  for (int a = 0; a < 5; ++a) {
    map << 10001 + a << " 2";
    for (int b = 0; b < 5; ++b) map << ' ' << 11000 + 10 * a + b;
    map << '\n';
    for (int b = 0; b < 5; ++b) map << 11000 + 10 * a + b << " 1 " << 16000 + 10 * a + b << '\n';
  }
  map << ":\n";
  const std::string warpspec = map.str();
  ScratchDir scratch;
  const std::string page = WritePage(scratch, "lists.txt", warpspec, "1\n1\n1\n");
  ASSERT_NE(ReadFileBytes(page).find("16044</td>"), std::string::npos) << "no long list";
  std::string skip;
  auto probe = Probe(chromium, scratch.path, page, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(probe["width"].size(), 1u);
  EXPECT_LE(std::stoi(probe["width"][0]), 1280);
}

// On a universe of 30,000 sectors, too large to draw whole, the page
// draws the overview of its first regions, the center and the Space Dock.
TEST(BrowserTest, LargeUniverseHasTheReportsOverview) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  BinaryRun universe =
      RunBinary(MAKE_UNIVERSE_BINARY, {"--sectors=30000", "--format=twx-xml"}, {}, "");
  ASSERT_EQ(universe.status, 0) << universe.err;
  ScratchDir scratch;
  const std::string page = WritePage(scratch, "large.xml", universe.out, "1\n20\n1\n");
  std::string skip;
  const BinaryRun dump = DumpDom(chromium, scratch.path, page, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string& dom = dump.out;
  EXPECT_EQ(dump.err.find(":CONSOLE"), std::string::npos) << dump.err;
  EXPECT_EQ(Between(dom, "id=\"universe-size\">", "<"), "30000 sectors");
  const std::string overview = Between(dom, "<section id=\"report-overview\">", "</section>");
  ASSERT_FALSE(overview.empty());
  EXPECT_EQ(Occurrences(overview, "<svg"), 1);
  const int regions = std::stoi(Between(dom, "id=\"region-count\">", "<"));
  EXPECT_GT(regions, 40);
  EXPECT_EQ(Occurrences(overview, "class=\"node region\""), 40);
  EXPECT_EQ(Occurrences(overview, "class=\"node center\""), 1);
  EXPECT_EQ(Occurrences(overview, "class=\"node dock\""), 1);
  EXPECT_GE(Occurrences(overview, "class=\"node door\""), 40);
  EXPECT_GT(Occurrences(overview, "class=\"edge way from-dock\""), 0);
}

// A map whose region holds a sector seen only as a warp's target: the page
// draws it dashed, marks it unexplored and calls its region provisional.
TEST(BrowserTest, UnexploredSectorIsDrawnApartAndItsRegionProvisional) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  ScratchDir scratch;
  // Center 1; door 2 leads to 3, whose warp to 4 is known, 4's own are not;
  // nor are those of 5, which the center reaches outside the region, so 4
  // may be joined to it by warps neither shows.
  const std::string warpspec = ":\n1 2 5\n2 1 3\n3 2 4\n:\n";
  const std::string page = WritePage(scratch, "bubble.txt", warpspec, "1\n1\n1\n");
  std::string skip;
  const BinaryRun dump = DumpDom(chromium, scratch.path, page, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string& dom = dump.out;
  EXPECT_EQ(dump.err.find(":CONSOLE"), std::string::npos) << dump.err;
  // {2} protects 3 and 4: one region, drawn with 4 apart from 3.
  const std::string open = "<section class=\"region\" id=\"region-1\"";
  const std::size_t at = dom.find(open);
  ASSERT_NE(at, std::string::npos);
  const std::string section = dom.substr(at, dom.find("</section>", at) - at);
  EXPECT_NE(section.find("<g id=\"r1-4\" class=\"node protected unexplored\""), std::string::npos)
      << section.substr(0, 2000);
  EXPECT_NE(section.find("<g id=\"r1-3\" class=\"node protected\""), std::string::npos);
  EXPECT_NE(section.find("stroke-dasharray"), std::string::npos) << "4 is not drawn dashed";
  EXPECT_NE(section.find("Provisional: explore 4: inside"), std::string::npos);
  EXPECT_NE(section.find("avoid 2 and plot a course from 1 to 4"), std::string::npos);
  EXPECT_NE(dom.find("<a href=\"#region-1\">1</a>"), std::string::npos) << "explore next";
}

}  // namespace
}  // namespace quoralt
