// Test helpers for the map readers: a one-line description of a loaded
// map and of its explored sectors, and a runner that turns a reader's RunError into its message.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "database/sector_database.h"
#include "textio/run_error.h"

namespace quoralt {

// "N<sectors> D<dock>", then for each sector with warps or a port
// " <s>:<w>,<w>..." and "p<class>" when it has a port.
inline std::string DescribeMap(const SectorDatabase& db) {
  std::string text = "N";
  text += std::to_string(db.sectorCount);
  text += " D";
  text += std::to_string(db.spaceDock);
  for (int s = 1; s <= db.sectorCount; ++s) {
    const SectorRecord& record = db.sectors[s];
    if (record.warpCount == 0 && record.portClass == -1) continue;
    text += ' ';
    text += std::to_string(s);
    text += ':';
    for (int i = 1; i <= record.warpCount; ++i) {
      if (i > 1) text += ",";
      text += std::to_string(record.warps[i]);
    }
    if (record.portClass != -1) {
      text += 'p';
      text += std::to_string(record.portClass);
    }
  }
  return text;
}

// The explored sectors of 1..sectorCount, ascending, separated by blanks.
inline std::string ExploredSectors(const SectorDatabase& db) {
  std::string text;
  for (int s = 1; s <= db.sectorCount; ++s) {
    if (!db.sectors[s].explored) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(s);
  }
  return text;
}

// The description of what `read` returns, or "error: <message>".
inline std::string DescribeOrError(const std::function<std::unique_ptr<SectorDatabase>()>& read) {
  try {
    return DescribeMap(*read());
  } catch (const RunError& error) {
    return std::string("error: ") + error.what();
  }
}

}  // namespace quoralt
