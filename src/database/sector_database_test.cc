#include "database/sector_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace quoralt {
namespace {

TEST(SectorDatabaseTest, InitDatabaseEmptiesEveryTable) {
  auto db = std::make_unique<SectorDatabase>();
  db->spaceDock = 5;
  db->noteCount = 1;
  db->notes[1].sector = 7;
  db->portCount = 1;
  db->ports[1] = {9, {0, 1, 2, 3}, {0, 4, 5, 6}, {0, 7, 8, 9}, 10, 11};
  db->sectors[3].warpCount = 1;
  db->sectors[3].warps[1] = 4;
  db->sectors[3].portClass = 2;
  db->sectors[3].flags = 0x13;
  InitDatabase(*db);
  EXPECT_EQ(db->spaceDock, 0);
  EXPECT_EQ(db->noteCount, 0);
  EXPECT_EQ(db->portCount, 0);
  EXPECT_EQ(db->ports[1].sector, 1);
  EXPECT_EQ(db->ports[1].figures[2], 0);
  EXPECT_EQ(db->ports[1].extra2, 0);
  for (int s = 1; s <= MaxSector; ++s) {
    EXPECT_EQ(db->sectors[s].warpCount, 0);
    EXPECT_EQ(db->sectors[s].portClass, -1);
    EXPECT_EQ(db->sectors[s].flags, 0);
  }
  // Out of use, and left alone.
  EXPECT_EQ(db->notes[1].sector, 7);
  EXPECT_EQ(db->sectors[3].warps[1], 4);
  // Every port record now holds sector 1, yet none is in use.
  EXPECT_EQ(FindPortBySector(*db, 1), 0);
  EXPECT_EQ(FindNoteBySector(*db, 7), 0);
}

TEST(SectorDatabaseTest, LookupsScanOnlyRecordsInUseAndTakeTheHighestMatch) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  db->portCount = 3;
  db->ports[1].sector = 12;
  db->ports[2].sector = 40;
  db->ports[3].sector = 12;
  db->ports[4].sector = 77;  // beyond portCount
  EXPECT_EQ(FindPortBySector(*db, 12), 3);
  EXPECT_EQ(FindPortBySector(*db, 40), 2);
  EXPECT_EQ(FindPortBySector(*db, 77), 0);

  db->noteCount = 2;
  db->notes[1].sector = 5;
  db->notes[2].sector = 5;
  db->notes[3].sector = 6;
  EXPECT_EQ(FindNoteBySector(*db, 5), 2);
  EXPECT_EQ(FindNoteBySector(*db, 6), 0);
  EXPECT_EQ(FindNoteBySector(*db, 0), 0);
}

}  // namespace
}  // namespace quoralt
