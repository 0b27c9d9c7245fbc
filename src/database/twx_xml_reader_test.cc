#include "database/twx_xml_reader.h"

#include <gtest/gtest.h>

#include "database/map_fixture.h"

namespace quoralt {
namespace {

std::string Export(const std::string& game, const std::string& sectors) {
  return "<?xml version=\"1.0\"?>\r\n<TWX version=\"2\">\r\n<Game>" + game +
         "</Game>\r\n<SectorData>\r\n" + sectors + "</SectorData>\r\n</TWX>\r\n";
}

const std::string kGame = "<Name>g</Name><Sectors>4</Sectors><StarDock>2</StarDock>";

TEST(TwxXmlReaderTest, ReadsExportsAndRefusesBadOnes) {
  const struct {
    const char* name;
    std::string xml;
    int stated;
    std::string expected;
  } cases[] = {
      {"warps, ports, Space Dock; unknown elements ignored",
       Export(kGame,
              "<Sector nr=\"1\" updated=\"0\"><Warps><Warp>2</Warp><Warp> 4 </Warp></Warps>"
              "<Port><Class>3</Class><FuelOre><Amount>5</Amount></FuelOre></Port>"
              "<NavHaz>0</NavHaz></Sector>\r\n"
              "<Sector nr=\"2\"><Warps><Warp>1</Warp></Warps><Port><Class>9</Class></Port>"
              "</Sector>\r\n<Sector nr=\"4\"><Port><Class>1</Class><Destroyed>1</Destroyed>"
              "</Port></Sector>\r\n<Sector nr=\"3\"><Port><Class>2</Class>"
              "<UnderConstruction>true</UnderConstruction></Port></Sector>\r\n") +
           "<TraderData><Trader/></TraderData>",
       0, "N4 D2 1:2,4p3 2:1p0"},
      {"no Game/Sectors: up to the largest sector seen",
       Export("", "<Sector nr=\"3\"><Warps><Warp>5</Warp></Warps></Sector>\n"), 0, "N5 D0 3:5"},
      {"not well formed", Export(kGame, "<Sector nr=\"1\">\r\n<Warps><Warp>2</Warps>\r\n"), 0,
       "error: map.xml line 6: the XML is not well formed (Start-end tags mismatch)"},
      {"not a TWX export", "<?xml version=\"1.0\"?>\n<Map/>\n", 0,
       "error: map.xml line 2: the root element is <Map>, not <TWX>"},
      {"sector count outside", Export("<Sectors>30001</Sectors>", ""), 0,
       "error: map.xml line 3: sector count 30001 is outside 1..30000"},
      {"warp that is not a number",
       Export(kGame, "<Sector nr=\"1\"><Warps>\n<Warp>two</Warp></Warps></Sector>\n"), 0,
       "error: map.xml line 6: Warp \"two\" is not a number"},
      {"warp outside", Export(kGame, "<Sector nr=\"1\"><Warps><Warp>5</Warp></Warps></Sector>\n"),
       0, "error: map.xml line 5: warp 5 is outside 1..4"},
      {"sector listed twice with other warps",
       Export(kGame,
              "<Sector nr=\"1\"><Warps><Warp>2</Warp></Warps></Sector>\n"
              "<Sector nr=\"1\"><Warps><Warp>3</Warp></Warps></Sector>\n"),
       0, "error: map.xml line 6: sector 1 is listed again with other warps than at line 5"},
      {"no sector with warps",
       Export(kGame, "<Sector nr=\"1\"><Warps/><Port><Class>2</Class></Port></Sector>\n"), 0,
       "error: map.xml line 2: the export lists no sector with warps"},
      {"more sectors than stated", Export(kGame, ""), 3,
       "error: map.xml line 3: the map has 4 sectors, more than --sectors=3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeOrError([&] { return ReadTwxXml(c.xml, "map.xml", c.stated); }), c.expected)
        << c.name;
  }
}

TEST(TwxXmlReaderTest, ASectorWithItsWarpsIsExplored) {
  // 2 has a port and no Warps, 3 an empty Warps (known to have none), 4 no
  // Sector; 5 only a target.
  const std::string xml =
      Export("<Sectors>5</Sectors>",
             "<Sector nr=\"1\"><Warps><Warp>2</Warp><Warp>5</Warp></Warps></Sector>\n"
             "<Sector nr=\"2\"><Port><Class>1</Class></Port></Sector>\n"
             "<Sector nr=\"3\"><Warps/></Sector>\n");
  EXPECT_EQ(ExploredSectors(*ReadTwxXml(xml, "map.xml", 0)), "1 3");
}

}  // namespace
}  // namespace quoralt
