#include "app/receipt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "textio/run_error.h"

namespace quoralt {
namespace {

// The values are what coreutils' `cksum` prints for the same bytes.
TEST(CksumTest, AgreesWithTheCksumCommand) {
  const struct {
    std::string bytes;
    std::uint32_t value;
  } cases[] = {
      {"", 4294967295u},
      {"a", 1220704766u},
      {"123456789", 930766865u},
      {"line one\r\nline two\n", 222596021u},
      {std::string(70000, 'x'), 4215398528u},  // a length of three bytes
  };
  for (const auto& c : cases) {
    Cksum whole;
    whole.Add(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(whole.Value(), c.value) << c.bytes.size() << " bytes";
    // Added in pieces, as a sink is handed them.
    Cksum pieces;
    for (std::size_t at = 0; at < c.bytes.size(); at += 7) {
      pieces.Add(c.bytes.data() + at, std::min<std::size_t>(7, c.bytes.size() - at));
    }
    EXPECT_EQ(pieces.Value(), c.value) << c.bytes.size() << " bytes in pieces";
    EXPECT_EQ(pieces.bytes(), c.bytes.size());
  }
}

TEST(TallySinkTest, CountsWhatItPassesOn) {
  std::string target;
  TallySink sink(MakeStringSink(target));
  sink.Write("line one\r\n", 10);
  sink.Write("line two\nno end", 15);
  EXPECT_EQ(target, "line one\r\nline two\nno end");
  EXPECT_EQ(sink.lines(), 2u);
  EXPECT_EQ(sink.sum().bytes(), 25u);
  Cksum direct;
  direct.Add(target.data(), target.size());
  EXPECT_EQ(sink.sum().Value(), direct.Value());
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WriteReceiptTest, ReplacesTheFileAndLeavesNoTemporaryFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("receipt_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "part.receipt";
  WriteReceipt(path.string(), "first\n");
  WriteReceipt(path.string(), "second\n");
  EXPECT_EQ(Slurp(path), "second\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
  // A folder that does not exist: a failure that names the option.
  try {
    WriteReceipt((dir / "missing" / "part.receipt").string(), "x\n");
    ADD_FAILURE() << "no failure";
  } catch (const RunError& error) {
    EXPECT_NE(std::string(error.what()).find("--receipt="), std::string::npos) << error.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quoralt
