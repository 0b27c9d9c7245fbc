#include "database/database_reader.h"

#include <gtest/gtest.h>

#include "database/map_fixture.h"
#include "database/reader_fixture.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

const std::string kMarker = "Sector data starts here...\r\n";

// A file body from its sections, each given with its own lines.
std::string Body(const std::string& notes, const std::string& ports, const std::string& sectors) {
  return "Space Dock: 455\r\n" + notes + ports + kMarker + sectors;
}

TEST(DatabaseReaderTest, ExampleFileGivesItsFourLinesAndRecords) {
  std::string file = ExampleFile();
  Loaded loaded = LoadSections(file.substr(file.find('\n') + 1));
  EXPECT_EQ(loaded.console,
            "Space Dock location 455\r\n"
            "Info for 2 notes \r\n"
            "Info for 3 ports\r\n"
            "Finished reading 7 sectors, 5 ports, 1 etc.\r\n");
  const SectorDatabase& db = *loaded.db;
  EXPECT_EQ(db.spaceDock, 455);
  ASSERT_EQ(db.noteCount, 2);
  EXPECT_EQ(db.notes[1].sector, 12);
  EXPECT_EQ(NoteText(db.notes[1]), "dead end, good hideout");
  EXPECT_EQ(db.notes[2].sector, 455);
  EXPECT_EQ(NoteText(db.notes[2]), "buy holds here");
  ASSERT_EQ(db.portCount, 3);
  const PortRecord& p1 = db.ports[1];
  EXPECT_EQ(p1.sector, 12);
  EXPECT_EQ((std::array<int, 3>{p1.figures[1], p1.figures[2], p1.figures[3]}),
            (std::array<int, 3>{-230, 150, -90}));
  EXPECT_EQ((std::array<int, 3>{p1.percents[1], p1.percents[2], p1.percents[3]}),
            (std::array<int, 3>{35, 80, 100}));
  EXPECT_EQ((std::array<int, 3>{p1.secondFigures[1], p1.secondFigures[2], p1.secondFigures[3]}),
            (std::array<int, 3>{290, 180, 120}));
  EXPECT_EQ(p1.extra1, 7);
  EXPECT_EQ(p1.extra2, 3);
  const PortRecord& p2 = db.ports[2];
  EXPECT_EQ(p2.sector, 231);
  EXPECT_EQ(p2.percents[1] + p2.percents[2] + p2.percents[3], 0);
  EXPECT_EQ(p2.secondFigures[2], -34);
  EXPECT_EQ(p2.extra1 + p2.extra2, 0);
  const PortRecord& p3 = db.ports[3];
  EXPECT_EQ(p3.sector, 47);
  EXPECT_EQ(p3.percents[3], 90);
  EXPECT_EQ(p3.secondFigures[3], -70);
  const SectorRecord& s47 = db.sectors[47];
  EXPECT_EQ(s47.warpCount, 2);
  EXPECT_EQ(s47.warps[1], 12);
  EXPECT_EQ(s47.warps[2], 455);
  EXPECT_EQ(s47.portClass, 2);
  EXPECT_EQ(s47.flags, 1);
  EXPECT_EQ(db.sectors[1].portClass, -1);
  EXPECT_EQ(db.sectors[2].portClass, -1);
  EXPECT_EQ(db.sectors[1].warpCount, 3);
  // A record is all the file can tell of a visit; sectors without one are
  // unexplored.
  EXPECT_EQ(ExploredSectors(db), "1 2 3 12 47 231 455");
}

TEST(DatabaseReaderTest, ExampleWithCarriageReturnsAloneReadsTheSame) {
  std::string file = ExampleFile();
  std::string body = file.substr(file.find('\n') + 1);
  std::string crOnly;
  for (char c : body) {
    if (c != '\n') crOnly.push_back(c);
  }
  EXPECT_EQ(LoadSections(crOnly).console, LoadSections(body).console);
}

struct ConsoleCase {
  const char* name;
  std::string body;
  std::string console;
};

TEST(DatabaseReaderTest, SectionsPrintTheirAccounts) {
  const std::string tail = "Info for 0 ports\r\nFinished reading 0 sectors, 0 ports, 0 etc.\r\n";
  const std::string noSectors = "Finished reading 0 sectors, 0 ports, 0 etc.\r\n";
  const ConsoleCase cases[] = {
      {"space dock 0", "Space Dock: 0\r\n0\r\n0\r\n" + kMarker,
       "Space Dock location unknown\r\nInfo for 0 notes \r\n" + tail},
      {"space dock from the next line", "Space Dock: \r\n77 rest\r\n0\r\n0\r\n" + kMarker,
       "Space Dock location 77\r\nInfo for 0 notes \r\n" + tail},
      {"short space dock line eats the next line's start",
       "Space\r\n1234567 3\r\n0\r\n0\r\n" + kMarker,
       "Space Dock location 67\r\nInfo for 0 notes \r\n" + tail},
      {"negative note count", Body("-3\r\n", "0\r\n", ""),
       "Space Dock location 455\r\nInfo for 0 notes \r\n" + tail},
      {"note sector fields",
       Body("6\r\n   12 a\r\n1 2   b\r\n12xyz c\r\n  x12 d\r\n\t 5   e\r\n\r\n", "0\r\n", ""),
       "Space Dock location 455\r\nError with note   x12 d\r\nError with note \t 5   e\r\n"
       "Error with note \r\nInfo for 1 notes \r\n" +
           tail},
      {"note count beyond the file's end", "Space Dock: 0\r\n2\r\n   12 only\r\n",
       "Space Dock location unknown\r\nError with note \r\nInfo for 1 notes \r\nInfo for 0 "
       "ports\r\n"
       "Sector data missing?  Found \r\n" +
           noSectors},
      {"blank line before a port record and between records",
       Body("0\r\n", "2\r\n\r\n5 1 2 3\r\n\r\n6 1 2 3\r\n", ""),
       "Space Dock location 455\r\nInfo for 0 notes \r\nInfo for 2 ports\r\n" + noSectors},
      {"marker line missing", "Space Dock: 0\r\n0\r\n0\r\n\r\n1 1 2 -1 0\r\n",
       "Space Dock location unknown\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "Sector data missing?  Found \r\n" +
           noSectors},
      {"marker line with a trailing blank",
       "Space Dock: 0\r\n0\r\n0\r\nSector data starts here... \r\n",
       "Space Dock location unknown\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "Sector data missing?  Found Sector data starts here... \r\n" +
           noSectors},
      {"marker line last, no line end", "Space Dock: 0\r\n0\r\n0\r\nSector data starts here...",
       "Space Dock location unknown\r\nInfo for 0 notes \r\n" + tail},
      {"bad warp values", Body("0\r\n", "0\r\n", "5 3 4 0 1001 -1 0\r\n"),
       "Space Dock location 455\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "bad data for sector 5\r\nbad data for sector 5\r\n"
       "Finished reading 1 sectors, 0 ports, 0 etc.\r\n"},
      {"record cut short by the end of the input", Body("0\r\n", "0\r\n", "5 2 4"),
       "Space Dock location 455\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "bad data for sector 5\r\nFinished reading 1 sectors, 1 ports, 0 etc.\r\n"},
      {"blanks, tabs and line ends after the last record",
       Body("0\r\n", "0\r\n", "5 0 -1 0\r\n \t\r\n\n\r\n  "),
       "Space Dock location 455\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "Finished reading 1 sectors, 0 ports, 0 etc.\r\n"},
      {"Ctrl-Z after the last line", Body("0\r\n", "0\r\n", "5 0 -1 0\r\n\x1a junk"),
       "Space Dock location 455\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "Finished reading 1 sectors, 0 ports, 0 etc.\r\n"},
      {"same sector twice counts two records",
       Body("0\r\n", "0\r\n", "5 2 4 6 3 1\r\n5 1 7 -1 2\r\n"),
       "Space Dock location 455\r\nInfo for 0 notes \r\nInfo for 0 ports\r\n"
       "Finished reading 2 sectors, 2 ports, 2 etc.\r\n"},
  };
  for (const ConsoleCase& c : cases) {
    EXPECT_EQ(LoadSections(c.body).console, c.console) << c.name;
  }
}

TEST(DatabaseReaderTest, NotesKeepTheirTextByPosition) {
  Loaded loaded = LoadSections(
      Body("4\r\n   12 first\r\n    7\r\n   12 second\r\n  300 " + std::string(50, 'x') + "\r\n",
           "0\r\n", ""));
  const SectorDatabase& db = *loaded.db;
  ASSERT_EQ(db.noteCount, 3);
  EXPECT_EQ(db.notes[1].sector, 12);
  EXPECT_EQ(NoteText(db.notes[1]), "second");
  EXPECT_EQ(NoteText(db.notes[2]), "");
  EXPECT_EQ(NoteText(db.notes[3]), std::string(40, 'x'));
  int value = 0;
  EXPECT_FALSE(ParseSectorField("1234", value));
  EXPECT_EQ(value, 1234);
  EXPECT_FALSE(ParseSectorField("12-3", value));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(ParseSectorField("     ", value));
  EXPECT_TRUE(ParseSectorField("", value));
  EXPECT_TRUE(ParseSectorField("+12", value));
}

TEST(DatabaseReaderTest, PortGroupsFollowTheLineEnd) {
  Loaded loaded = LoadSections(Body("0\r\n",
                                    "6\r\n"
                                    "1 10 20 30\r\n"
                                    "2 10 20 30 40 50 60\r\n"
                                    "3 10 20 30 40 50 60 -1 -2 -3\r\n"
                                    "4 10 20 30 40 50 60 -1 -2 -3 500\r\n"
                                    "5 10 20 30 40 50 60 -1 -2 -3 500 65535\r\n"
                                    "5 11 21 31\r\n",
                                    ""));
  const SectorDatabase& db = *loaded.db;
  ASSERT_EQ(db.portCount, 5);
  EXPECT_EQ(db.ports[1].secondFigures[3], 30);
  EXPECT_EQ(db.ports[2].percents[3], 60);
  EXPECT_EQ(db.ports[2].secondFigures[1], 10);
  EXPECT_EQ(db.ports[3].secondFigures[1], -1);
  EXPECT_EQ(db.ports[3].extra1, 0);
  EXPECT_EQ(db.ports[4].extra1, 500);
  EXPECT_EQ(db.ports[4].extra2, 0);
  // The second record for sector 5 replaced every field, defaults included.
  EXPECT_EQ(db.ports[5].figures[1], 11);
  EXPECT_EQ(db.ports[5].percents[1], 0);
  EXPECT_EQ(db.ports[5].secondFigures[3], 31);
  EXPECT_EQ(db.ports[5].extra2, 0);

  // A blank after the fourth value: the percents come from the next line.
  Loaded spill = LoadSections(Body("0\r\n", "2\r\n1 10 20 30 \r\n7 8 9 1 2 3\r\n4 1 2 3\r\n", ""));
  ASSERT_EQ(spill.db->portCount, 2);
  EXPECT_EQ(spill.db->ports[1].percents[1], 7);
  EXPECT_EQ(spill.db->ports[1].secondFigures[3], 3);
  EXPECT_EQ(spill.db->ports[2].sector, 4);
}

TEST(DatabaseReaderTest, SectorRecordsMerge) {
  Loaded loaded = LoadSections(Body("0\r\n", "0\r\n",
                                    "5 3 4 6 2 3 1\r\n"
                                    "5 3 7 6 0 -1 2\r\n"
                                    "8\r\n2\r\n9 10\r\n-1\r\n16 rest\r\n"
                                    "9 2 4 0 -1 0\r\n"));
  const SectorDatabase& db = *loaded.db;
  EXPECT_EQ(db.sectors[5].warpCount, 3);
  EXPECT_EQ(db.sectors[5].warps[1], 7);
  EXPECT_EQ(db.sectors[5].warps[2], 6);
  EXPECT_EQ(db.sectors[5].warps[3], 0);  // refused: the first record's 2 is gone
  EXPECT_EQ(db.sectors[5].portClass, 3);
  EXPECT_EQ(db.sectors[5].flags, 3);
  EXPECT_EQ(db.sectors[8].warps[2], 10);
  EXPECT_EQ(db.sectors[8].flags, 16);  // BlockedFlag is stored like any bit
  EXPECT_EQ(db.sectors[9].warpCount, 2);
  EXPECT_EQ(db.sectors[9].warps[1], 4);
  EXPECT_EQ(db.sectors[9].warps[2], 0);  // refused, so never written
}

struct FailureCase {
  const char* name;
  std::string body;
  std::string message;
};

TEST(DatabaseReaderTest, BadValuesEndTheReadWithTheirPlace) {
  const FailureCase cases[] = {
      {"space dock", "Space Dock: 1001\r\n",
       "map.dat line 1: Space Dock sector 1001 is outside 0..1000"},
      {"note count", "Space Dock: 0\r\n401\r\n",
       "map.dat line 2: note count 401 is outside -32768..400"},
      {"note sector 0", "Space Dock: 0\r\n1\r\n  000 zero\r\n",
       "map.dat line 3: note sector 0 is outside 1..1000"},
      {"note sector 1001", "Space Dock: 0\r\n1\r\n 1001 big\r\n",
       "map.dat line 3: note sector 1001 is outside 1..1000"},
      {"port count", Body("0\r\n", "421\r\n", ""),
       "map.dat line 3: port count 421 is outside -32768..420"},
      {"port sector", Body("0\r\n", "1\r\n0 1 2 3\r\n", ""),
       "map.dat line 4: port sector 0 is outside 1..1000"},
      {"port figure", Body("0\r\n", "1\r\n5 1 40000 3\r\n", ""),
       "map.dat line 4: port figure 40000 is outside -32768..32767"},
      {"percent from the next record", Body("0\r\n", "2\r\n5 1 2 3 \r\n200 1 2 3\r\n", ""),
       "map.dat line 5: port percent 200 is outside 0..100"},
      {"extra value", Body("0\r\n", "1\r\n5 1 2 3 4 5 6 7 8 9 -1\r\n", ""),
       "map.dat line 4: port extra value -1 is outside 0..65535"},
      {"warp count", Body("0\r\n", "0\r\n", "1 1 2 -1 0\r\n12 7 1\r\n"),
       "map.dat line 6: warp count 7 is outside 0..6"},
      {"sector number", Body("0\r\n", "0\r\n", "1001 0 -1 0\r\n"),
       "map.dat line 5: sector number 1001 is outside 1..1000"},
      {"warp", Body("0\r\n", "0\r\n", "1 1 40000 -1 0\r\n"),
       "map.dat line 5: warp 40000 is outside -32768..32767"},
      {"port class", Body("0\r\n", "0\r\n", "1 0 9 0\r\n"),
       "map.dat line 5: port class 9 is outside -1..8"},
      {"flags", Body("0\r\n", "0\r\n", "1 0 -1 32768\r\n"),
       "map.dat line 5: flags value 32768 is outside 0..32767"},
      {"malformed number", Body("0\r\n", "0\r\n", "1 2 3, 4 -1 0\r\n"),
       "map.dat line 5: \"3,\" is not a number"},
  };
  for (const FailureCase& c : cases) {
    try {
      LoadSections(c.body);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const RunError& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace quoralt
