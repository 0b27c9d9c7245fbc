// The HTML report as a person sees it: headless Chromium loads the page of
// the sample universe from disk, the test reads the DOM it renders and the
// console, and a screenshot is saved beside the build. Skipped where no
// Chromium starts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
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

TEST(BrowserTest, SampleReportRendersEveryRegionAndDoorWithoutConsoleErrors) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  ScratchDir scratch;
  const std::string page = (scratch.path / "sample.html").string();
  BinaryRun run = RunBinary(QUORALT_BINARY, {"--html=" + page, "sample.dat"},
                            {{"sample.dat", ReadFileBytes(QUORALT_SAMPLE)}}, "1\n25\n2\n");
  ASSERT_EQ(run.status, 0) << run.out;

  std::string skip;
  const BinaryRun dump = DumpDom(chromium, scratch.path, page, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string& dom = dump.out;
  // The page has no scripts: any console message is a fault, for example a
  // resource that could not be loaded.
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

// A map whose region holds a sector seen only as a warp's target: the page
// draws it dashed, marks it unexplored and calls its region provisional.
TEST(BrowserTest, UnexploredSectorIsDrawnApartAndItsRegionProvisional) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on the PATH";
  ScratchDir scratch;
  const std::string page = (scratch.path / "bubble.html").string();
  // Center 1; door 2 leads to 3, whose warp to 4 is known, 4's own are not;
  // nor are those of 5, which the center reaches outside the region, so 4
  // may be joined to it by warps neither shows.
  const std::string warpspec = ":\n1 2 5\n2 1 3\n3 2 4\n:\n";
  BinaryRun run = RunBinary(QUORALT_BINARY, {"--html=" + page, "bubble.txt"},
                            {{"bubble.txt", warpspec}}, "1\n1\n1\n");
  ASSERT_EQ(run.status, 0) << run.out;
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
