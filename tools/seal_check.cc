// Checks Quoralt's seals on a partial map against the full map it was cut
// from: for every record of a JSON Lines report on the partial map, closes
// the members on the full map and asks whether the center still reaches a
// protected sector, that is, whether warps the partial map does not show
// open the region. Then it counts, among the records the filters keep,
// the regions shown as sure (not provisional) and those of them opened,
// and, for comparison, the regions with no unexplored sector inside and
// those of them opened:
//
//   seal_check [--center=C] [--count=LO..HI] [--doors=LO..HI]
//              [--members=LO..HI] [--partial=MAP] full-map report.jsonl
//
// The report is read from standard input when named "-". The filters keep
// the records whose protected count, number of doors and number of members
// lie in the ranges (both ends included). With --partial, the map the
// report was made on, it also checks that the center reaches no protected
// sector there with the set closed, and tells of each opened sure region
// whether a one-way warp from an unexplored sector leads into it, the one
// way in that no map can show (see src/analysis/output/seal.h).
//
// The maps are read by Quoralt's own readers, in any format. Each record
// costs one breadth-first search of the full map.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "database/open_database.h"
#include "database/sector_database.h"
#include "textio/run_error.h"
#include "textio/text_output.h"

namespace quoralt {
namespace {

struct Range {
  int lo = 0;
  int hi = 1 << 30;
  bool Holds(int value) const { return value >= lo && value <= hi; }
};

struct Options {
  int center = 1;
  Range count, doors, members;
  std::string partial;  // empty: none given
  std::string full;
  std::string report;
};

// One map's warps, read once: out[s] lists the sectors s has a warp to.
struct Map {
  int sectors = 0;
  std::vector<std::vector<int>> out;
  std::vector<bool> explored;
};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw RunError(name + ": cannot open it");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Map LoadWarps(const std::string& name) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  std::string account;
  {
    TextOutput out(MakeStringSink(account), false);
    if (LoadMap(*db, ReadFile(name), name, out) != OpenResult::kLoaded) {
      throw RunError(name + ": not a map in any format Quoralt reads");
    }
  }
  Map map;
  map.sectors = db->sectorCount;
  map.out.resize(map.sectors + 1);
  map.explored.resize(map.sectors + 1);
  for (int s = 1; s <= map.sectors; ++s) {
    const SectorRecord& record = db->sectors[s];
    map.explored[s] = record.explored;
    for (int i = 1; i <= record.warpCount; ++i) {
      if (record.warps[i] != 0) map.out[s].push_back(record.warps[i]);
    }
  }
  return map;
}

// What the center reaches with `members` closed: a closed sector is never
// entered. Scratch arrays are reused from record to record.
class Reach {
 public:
  explicit Reach(const Map& map) : map_(map), mark_(map.sectors + 1, 0) {}

  // Marks what the center reaches; nothing when the center is closed.
  void Run(int center, const std::vector<int>& members) {
    ++round_;
    for (int m : members) mark_[m] = -round_;
    queue_.clear();
    if (mark_[center] == -round_) return;
    mark_[center] = round_;
    queue_.push_back(center);
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      for (int t : map_.out[queue_[head]]) {
        if (mark_[t] == round_ || mark_[t] == -round_) continue;
        mark_[t] = round_;
        queue_.push_back(t);
      }
    }
  }
  bool Reached(int sector) const { return mark_[sector] == round_; }
  const std::vector<int>& reached() const { return queue_; }

 private:
  const Map& map_;
  std::vector<int> mark_;  // round_: reached this round; -round_: closed
  std::vector<int> queue_;
  int round_ = 0;
};

// Whether the center reaches any of a region's sectors with the members
// closed, without a search of the whole universe per record: the search
// runs backwards from the region, through sectors that are not members,
// and stops at the first sector whose path in one breadth-first tree from
// the center (made once, nothing closed) holds no member, as the center
// reaches that sector with the set closed. A sealed region's backward
// search stays within the region and its doors; an opened one's soon meets
// such a sector. When the search ends without one, the center, whose own
// path is empty, is not among the sectors that reach the region.
class OpenTest {
 public:
  OpenTest(const Map& map, int center)
      : in_(map.sectors + 1), parent_(map.sectors + 1, -1), mark_(map.sectors + 1, 0) {
    for (int s = 1; s <= map.sectors; ++s) {
      for (int t : map.out[s]) in_[t].push_back(s);
    }
    std::vector<int> queue{center};
    parent_[center] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      for (int t : map.out[queue[head]]) {
        if (parent_[t] == -1) {
          parent_[t] = queue[head];
          queue.push_back(t);
        }
      }
    }
  }

  bool Opened(const std::vector<int>& members, const std::vector<int>& region) {
    ++round_;
    for (int m : members) mark_[m] = -round_;
    stack_.clear();
    for (int s : region) {
      if (mark_[s] != round_ && mark_[s] != -round_) {
        mark_[s] = round_;
        stack_.push_back(s);
      }
    }
    while (!stack_.empty()) {
      const int s = stack_.back();
      stack_.pop_back();
      if (TreePathOpen(s)) return true;
      for (int from : in_[s]) {
        if (mark_[from] == round_ || mark_[from] == -round_) continue;
        mark_[from] = round_;
        stack_.push_back(from);
      }
    }
    return false;
  }

 private:
  // The center reaches `s` in the tree, and no member is on the way.
  bool TreePathOpen(int s) const {
    if (parent_[s] == -1) return false;
    for (int x = s; x != 0; x = parent_[x]) {
      if (mark_[x] == -round_) return false;
    }
    return true;
  }

  std::vector<std::vector<int>> in_;  // in_[t]: the sectors with a warp to t
  std::vector<int> parent_;           // in the tree; 0 for the center, -1 unreached
  std::vector<int> mark_;             // round_: seen this round; -round_: a member
  std::vector<int> stack_;
  int round_ = 0;
};

bool ParseRange(std::string_view text, Range& range) {
  const std::size_t dots = text.find("..");
  const std::string lo(text.substr(0, dots));
  const std::string hi(dots == std::string_view::npos ? lo : text.substr(dots + 2));
  char* end = nullptr;
  range.lo = static_cast<int>(std::strtol(lo.c_str(), &end, 10));
  if (lo.empty() || *end != '\0') return false;
  range.hi = static_cast<int>(std::strtol(hi.c_str(), &end, 10));
  return !hi.empty() && *end == '\0' && range.lo <= range.hi;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t eq = arg.find('=');
    const std::string_view key = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    bool ok = true;
    if (key == "--center") {
      ok = !value.empty() && (options.center = std::atoi(std::string(value).c_str())) > 0;
    } else if (key == "--count") {
      ok = ParseRange(value, options.count);
    } else if (key == "--doors") {
      ok = ParseRange(value, options.doors);
    } else if (key == "--members") {
      ok = ParseRange(value, options.members);
    } else if (key == "--partial") {
      options.partial = std::string(value);
      ok = !value.empty();
    } else if (arg == "-" || arg.substr(0, 1) != "-") {
      names.emplace_back(arg);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "seal_check: cannot use %s\n", argv[i]);
      return false;
    }
  }
  if (names.size() != 2) {
    std::fprintf(stderr,
                 "usage: seal_check [--center=C] [--count=LO..HI] [--doors=LO..HI] "
                 "[--members=LO..HI] [--partial=MAP] full-map report.jsonl\n");
    return false;
  }
  options.full = names[0];
  options.report = names[1];
  return true;
}

struct Tally {
  long long records = 0, kept = 0;
  long long sure = 0, sureOpened = 0, sureOneWayIn = 0;
  long long noneInside = 0, noneInsideOpened = 0;
};

// Whether, with the set closed on the full map, a reached sector that the
// partial map leaves unexplored has a warp into the region with no warp
// back: a way in that no map can show.
bool OneWayInFromUnexplored(const Map& full, const Map& partial, const Reach& reach,
                            const std::vector<bool>& inside) {
  for (int x : reach.reached()) {
    if (inside[x] || partial.explored[x]) continue;
    for (int p : full.out[x]) {
      if (!inside[p]) continue;
      bool back = false;
      for (int t : full.out[p]) back = back || t == x;
      if (!back) return true;
    }
  }
  return false;
}

void CheckRecords(const Options& options, std::istream& report, Tally& tally) {
  const Map full = LoadWarps(options.full);
  Map partial = options.partial.empty() ? Map{} : LoadWarps(options.partial);
  if (partial.sectors > full.sectors) {
    throw RunError(options.partial + ": more sectors than the full map");
  }
  if (!options.partial.empty()) {
    // The sectors above the partial map's largest are unseen: unexplored.
    partial.sectors = full.sectors;
    partial.out.resize(full.sectors + 1);
    partial.explored.resize(full.sectors + 1, false);
  }
  if (options.center > full.sectors) throw RunError("--center is outside the full map");
  OpenTest fullOpen(full, options.center);
  Reach onFull(full);
  std::unique_ptr<OpenTest> partialOpen =
      options.partial.empty() ? nullptr : std::make_unique<OpenTest>(partial, options.center);
  std::vector<bool> inside(full.sectors + 1, false);
  int line = 0;
  for (std::string text; std::getline(report, text);) {
    ++line;
    const std::string where = options.report + " line " + std::to_string(line);
    nlohmann::json record;
    try {
      record = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      throw RunError(where + ": " + e.what());
    }
    const auto members = record.at("members").get<std::vector<int>>();
    const auto protectedSectors = record.at("protected").get<std::vector<int>>();
    const bool provisional = record.at("provisional").get<bool>();
    const bool unexploredInside = !record.at("unexplored").empty();
    ++tally.records;
    if (!options.count.Holds(static_cast<int>(protectedSectors.size())) ||
        !options.doors.Holds(static_cast<int>(record.at("doors").size())) ||
        !options.members.Holds(static_cast<int>(members.size()))) {
      continue;
    }
    for (int s : members) {
      if (s < 1 || s > full.sectors) throw RunError(where + ": member outside the full map");
    }
    for (int s : protectedSectors) {
      if (s < 1 || s > full.sectors) throw RunError(where + ": sector outside the full map");
    }
    ++tally.kept;
    const bool opened = fullOpen.Opened(members, protectedSectors);
    if (partialOpen && partialOpen->Opened(members, protectedSectors)) {
      throw RunError(where + ": the center reaches the region on the partial map");
    }
    if (!provisional) {
      ++tally.sure;
      if (opened) {
        ++tally.sureOpened;
        if (partialOpen) {
          onFull.Run(options.center, members);
          for (int s : protectedSectors) inside[s] = true;
          if (OneWayInFromUnexplored(full, partial, onFull, inside)) ++tally.sureOneWayIn;
          for (int s : protectedSectors) inside[s] = false;
        }
      }
    }
    if (!unexploredInside) {
      ++tally.noneInside;
      if (opened) ++tally.noneInsideOpened;
    }
  }
}

}  // namespace
}  // namespace quoralt

int main(int argc, char** argv) {
  using namespace quoralt;
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  Tally tally;
  try {
    if (options.report == "-") {
      CheckRecords(options, std::cin, tally);
    } else {
      std::ifstream report(options.report, std::ios::binary);
      if (!report) throw RunError(options.report + ": cannot open it");
      CheckRecords(options, report, tally);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seal_check: %s\n", e.what());
    return 1;
  }
  std::printf("records %lld, kept by the filters %lld\n", tally.records, tally.kept);
  std::printf("not provisional: %lld, opened by hidden warps %lld", tally.sure, tally.sureOpened);
  if (!options.partial.empty()) {
    std::printf(" (%lld by a one-way warp from an unexplored sector)", tally.sureOneWayIn);
  }
  std::printf("\nno unexplored sector inside: %lld, opened by hidden warps %lld\n",
              tally.noneInside, tally.noneInsideOpened);
  return 0;
}
