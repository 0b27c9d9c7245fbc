#include "database/open_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "database/reader_fixture.h"

namespace quoralt {
namespace {

namespace fs = std::filesystem;

// Runs OpenDatabase in a scratch directory holding the given files.
class OpenDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quoralt_open_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  OpenResult Open(const std::string& name, const std::string& answers) {
    db_ = std::make_unique<SectorDatabase>();
    InitDatabase(*db_);
    console_.clear();
    TextInput in(MakeStringSource(answers), LineEnds::kAny, "standard input");
    TextOutput out(MakeStringSink(console_), false);
    return OpenDatabase(*db_, name, in, out);
  }

  fs::path dir_;
  fs::path previous_;
  std::unique_ptr<SectorDatabase> db_;
  std::string console_;
};

const char* const kLoadedLines =
    "Space Dock location 455\r\nInfo for 2 notes \r\nInfo for 3 ports\r\n"
    "Finished reading 7 sectors, 5 ports, 1 etc.\r\n";

TEST_F(OpenDatabaseTest, CompletesANameWithoutADot) {
  WriteFile("map.dat", ExampleFile());
  EXPECT_EQ(Open("map", ""), OpenResult::kLoaded);
  EXPECT_EQ(console_, kLoadedLines);
  EXPECT_EQ(db_->sectors[47].warps[2], 455);
}

TEST_F(OpenDatabaseTest, NamesWithADotAreTriedUnchanged) {
  EXPECT_EQ(Open("map.txt", ""), OpenResult::kEmpty);
  EXPECT_EQ(console_, NotFoundLines("map.txt"));
  EXPECT_EQ(Open("../maps/universe", ""), OpenResult::kEmpty);
  EXPECT_EQ(console_, NotFoundLines("../maps/universe"));
}

TEST_F(OpenDatabaseTest, LongNamesAreUsedWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows path is limited to 260 characters where long paths are not enabled";
#endif
  std::string dir;  // 600 characters in six directories
  for (int i = 0; i < 6; ++i) dir += std::string(99, static_cast<char>('a' + i)) + "/";
  fs::create_directories(dir);
  WriteFile(dir + "map.dat", ExampleFile());
  EXPECT_EQ(Open(dir + "map", ""), OpenResult::kLoaded);
  EXPECT_EQ(console_, kLoadedLines);
  EXPECT_EQ(Open("nomap", dir + "map.dat\n"), OpenResult::kLoaded);
  EXPECT_EQ(console_, NotFoundLines("nomap.dat") + kLoadedLines);
  const std::string longName(300, 'x');
  EXPECT_EQ(Open(longName, longName + "\n"), OpenResult::kEmpty);
  EXPECT_EQ(console_, NotFoundLines(longName + ".dat") + NotFoundLines(longName));
}

TEST_F(OpenDatabaseTest, ControlCharactersOfANameAreShownEscaped) {
  EXPECT_EQ(Open("a\nb\x1b[1m\t", "c\x7f\r\n"), OpenResult::kEmpty);
  EXPECT_EQ(console_, NotFoundLines("a\\nb\\x1b[1m\\t.dat") + NotFoundLines("c\\x7f"));
}

TEST_F(OpenDatabaseTest, AsksAgainAndUsesTheReplyAsTyped) {
  WriteFile("other", ExampleFile());
  EXPECT_EQ(Open("map", "other\n"), OpenResult::kLoaded);
  EXPECT_EQ(console_, NotFoundLines("map.dat") + kLoadedLines);

  EXPECT_EQ(Open("map", " other\r\n\n"), OpenResult::kEmpty);
  EXPECT_EQ(console_, NotFoundLines("map.dat") + NotFoundLines(" other"));
}

TEST_F(OpenDatabaseTest, PromptsForANameWhenNoneIsGiven) {
  WriteFile("map.dat", ExampleFile());
  EXPECT_EQ(Open("", "map\n"), OpenResult::kLoaded);
  EXPECT_EQ(console_, std::string("Name of data file?  ") + kLoadedLines);
  EXPECT_EQ(Open("", "\n"), OpenResult::kEmpty);
  EXPECT_EQ(console_, "Name of data file?  Initializing with empty space.\r\n");
  EXPECT_EQ(Open("", ""), OpenResult::kEmpty);  // end of input reads as empty
  EXPECT_EQ(console_, "Name of data file?  Initializing with empty space.\r\n");
}

TEST_F(OpenDatabaseTest, ADirectoryCountsAsNotFound) {
  fs::create_directory("maps.d");
  EXPECT_EQ(Open("maps.d", ""), OpenResult::kEmpty);
  EXPECT_EQ(console_, NotFoundLines("maps.d"));
}

TEST_F(OpenDatabaseTest, RefusesFilesWithoutTheHeaderLine) {
  const char* const refusal =
      "This is not a trade wars database file!\r\n"
      "If you are generating a file for the first time, don't\r\n"
      "read in the CIM reports, hit return for the database name.\r\n";
  std::string example = ExampleFile();
  std::string lineFeeds;
  for (char c : example) {
    if (c != '\r') lineFeeds.push_back(c);
  }
  const std::string bodies[] = {
      "",
      "::Tradewars Data file:: \r\n",
      "::tradewars data file::\r\n",
      "::Tradewars Data file::" + std::string(240, 'x') + "\r\n",
      lineFeeds,
  };
  for (const std::string& body : bodies) {
    WriteFile("bad.dat", body);
    EXPECT_EQ(Open("bad.dat", ""), OpenResult::kNotADatabase);
    EXPECT_EQ(console_, refusal);
    EXPECT_EQ(db_->sectors[1].warpCount, 0);
  }
}

}  // namespace
}  // namespace quoralt
