#include "database/twx_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "database/map_fixture.h"

namespace quoralt {
namespace {

struct Record {
  int info;
  int warpCount;
  std::vector<int> warps;
};

void PutLong(std::string& bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (24 - 8 * i)) & 0xFF);
}

std::uint32_t XorOfWords(const std::string& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
    sum ^= word;
  }
  return sum;
}

// An export of the records given, sector 1 first, with a correct checksum.
std::string Export(int dock, const std::vector<Record>& records) {
  std::string bytes(kTwxHeaderBytes + kTwxRecordBytes * records.size(), '\0');
  bytes.replace(0, 4, "TWEX");
  PutLong(bytes, 4, 1041379200);
  PutLong(bytes, 8, 1);
  PutLong(bytes, 12, static_cast<std::int32_t>(records.size()));
  PutLong(bytes, 16, dock);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::size_t at = kTwxHeaderBytes + kTwxRecordBytes * r;
    bytes[at] = static_cast<char>(records[r].info);
    bytes[at + 39] = static_cast<char>(records[r].warpCount);
    for (std::size_t i = 0; i < records[r].warps.size(); ++i)
      PutLong(bytes, at + 40 + 4 * i, records[r].warps[i]);
  }
  PutLong(bytes, 32, static_cast<std::int32_t>(XorOfWords(bytes)));
  return bytes;
}

// The same after `change`, with the checksum made right again.
std::string Changed(std::string bytes, const std::function<void(std::string&)>& change) {
  change(bytes);
  PutLong(bytes, 32, 0);
  PutLong(bytes, 32, static_cast<std::int32_t>(XorOfWords(bytes)));
  return bytes;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

const std::string kThree = Export(3, {{2, 2, {2, 3}}, {10, 1, {1}}, {11, -1, {1, 0, 2}}});

TEST(TwxReaderTest, ReadsExports) {
  const struct {
    const char* name;
    std::string bytes;
    int stated;
    std::string expected;
  } cases[] = {
      {"ports from the info byte; an unknown warp count takes the slots that name a sector", kThree,
       0, "N3 D3 1:2,3p2 2:1 3:1,2"},
      {"slots beyond the count are not warps; 0 and 9 are special ports; -1 no Space Dock",
       Export(-1, {{0, 1, {2, 2}}, {9, 0, {1}}, {12, 0, {}}}), 0, "N3 D0 1:2p0 2:p0"},
      {"the stated size above the export's", kThree, 5, "N5 D3 1:2,3p2 2:1 3:1,2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeOrError([&] { return ReadTwxExport(c.bytes, "map.twx", c.stated); }),
              c.expected)
        << c.name;
  }
}

TEST(TwxReaderTest, ARecordIsExploredWhenItsWarpsAreKnownAndItsInfoIsNot11) {
  const std::string bytes = Export(0, {
                                          {2, 2, {2, 3}},    // 1: a port, two warps
                                          {10, 1, {1}},      // 2: no port
                                          {11, -1, {1, 2}},  // 3: unexplored, warps unknown
                                          {10, -1, {1}},     // 4: warp count unknown
                                          {11, 1, {1}},      // 5: unexplored, one warp seen
                                          {12, 0, {}},       // 6: port destroyed, no warps
                                          {11, 0, {}},       // 7: unexplored, nothing else
                                      });
  auto db = ReadTwxExport(bytes, "map.twx", 0);
  EXPECT_EQ(ExploredSectors(*db), "1 2 6");
  EXPECT_EQ(DescribeMap(*db), "N7 D0 1:2,3p2 2:1 3:1,2 4:1 5:1");
}

TEST(TwxReaderTest, RefusesBadExports) {
  // The byte flipped is the high byte of a word, so the contents need a
  // checksum that differs in bit 24.
  std::string badSum = kThree;
  badSum[300] ^= 1;
  const std::uint32_t stored = XorOfWords(kThree.substr(32, 4));
  const struct {
    const char* name;
    std::string bytes;
    int stated;
    std::string expected;
  } cases[] = {
      {"shorter than the header", kThree.substr(0, 100), 0,
       "error: map.twx header: the file is 100 bytes, shorter than the 256-byte header"},
      {"wrong id", Changed(kThree, [](std::string& b) { b[0] = 'X'; }), 0,
       "error: map.twx header: the id is not TWEX"},
      {"wrong version", Changed(kThree, [](std::string& b) { PutLong(b, 8, 2); }), 0,
       "error: map.twx header: version 2 is not 1"},
      {"sector count outside", Changed(kThree, [](std::string& b) { PutLong(b, 12, 0); }), 0,
       "error: map.twx header: sector count 0 is outside 1..30000"},
      {"truncated inside a record", kThree.substr(0, 256 + 96 + 50), 0,
       "error: map.twx record 2: the file ends inside it (402 bytes; 3 sectors need 544)"},
      {"bytes after the last record", kThree + std::string(4, '\0'), 0,
       "error: map.twx header: the file is 548 bytes; 3 sectors need 544"},
      {"checksum", badSum, 0,
       "error: map.twx header: checksum " + Hex(stored) + " does not match the contents (" +
           Hex(stored ^ 0x01000000u) + ")"},
      {"warp count above 6", Changed(kThree, [](std::string& b) { b[256 + 96 + 39] = 7; }), 0,
       "error: map.twx record 2: warp count 7 is outside -1..6"},
      {"warp outside the universe",
       Changed(kThree, [](std::string& b) { PutLong(b, 256 + 40, 4); }), 0,
       "error: map.twx record 1: warp 4 is outside 1..3"},
      {"Space Dock outside", Changed(kThree, [](std::string& b) { PutLong(b, 16, 9); }), 0,
       "error: map.twx header: Space Dock sector 9 is outside 1..3"},
      {"more sectors than stated", kThree, 2,
       "error: map.twx header: the map has 3 sectors, more than --sectors=2"},
      {"no warps in any record", Export(0, {{2, 0, {}}, {11, -1, {}}}), 0,
       "error: map.twx header: the export lists no sector with warps"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeOrError([&] { return ReadTwxExport(c.bytes, "map.twx", c.stated); }),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace quoralt
