#include "report/html_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "analysis/testing/test_maps.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

namespace fs = std::filesystem;

class HtmlReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new directory among the system's temporary files.
    std::random_device random;
    // create_directory returns false for a name already taken, so the loop draws another number
    // until the directory is new.
    do {
      dir_ = fs::temp_directory_path() / ("quoralt-html-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(HtmlReportTest, RefusesAPathItCannotWriteAndCreatesNothing) {
  fs::create_directory(dir_ / "sub");
  // The first path fails when the probe file finds no parent directory, the second at the
  // directory check before any probe.
  const std::string cases[] = {(dir_ / "missing" / "page.html").string(), (dir_ / "sub").string()};
  for (const std::string& path : cases) {
    try {
      HtmlReport report(path);
      ADD_FAILURE() << path << " was accepted";
    } catch (const RunError& error) {
      EXPECT_NE(std::string(error.what()).find("cannot"), std::string::npos);
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});
}

TEST_F(HtmlReportTest, WritesThePageInPlaceOfAnOldFileAndLeavesNoTemporaryFile) {
  const std::string path = (dir_ / "page.html").string();
  std::ofstream(path) << "old";
  HtmlReport report(path);
  EXPECT_EQ(Entries(), std::vector<std::string>{"page.html"});

  auto db = MakeMap({{1, {2}}, {2, {1, 3}}, {3, {2}}});
  const std::vector<int> members{2};
  const std::vector<int> region{3};
  report.Collector(*db, 3, 1).Observe(members, region, true);
  report.Finish(*db, RunHeader{"tiny.dat", "database", 3, 1, 0, 1});

  EXPECT_EQ(Entries(), std::vector<std::string>{"page.html"});
  std::ifstream in(path);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("id=\"set-count\">1<"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "the page keeps a temporary file's private mode";
}

}  // namespace
}  // namespace quoralt
