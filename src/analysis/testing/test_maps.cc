#include "analysis/testing/test_maps.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "analysis/engine/search_runner.h"
#include "analysis/graph/reachability.h"
#include "database/open_database.h"
#include "database/sector_explored.h"

namespace quoralt {

// Targets are stored as given, even repeated ones, so each list must fit in MaxWarps slots. If a
// sector is listed twice, the later list wins.
std::unique_ptr<SectorDatabase> MakeMap(
    std::initializer_list<std::pair<int, std::vector<int>>> warps) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  for (const auto& [sector, targets] : warps) {
    SectorRecord& record = db->sectors[sector];
    record.explored = true;
    record.warpCount = static_cast<std::uint8_t>(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      record.warps[i + 1] = static_cast<SectorNumber>(targets[i]);
    }
  }
  return db;
}

namespace {

// Marks sectors 1..n explored, but for about one in eight of the sectors
// without warps (a sector seen only as a warp's target), chosen by their
// own generator so that the warps stay what the seed gives.
void MarkExplored(SectorDatabase& db, unsigned seed, int n) {
  std::mt19937 random(seed * 7919 + 17);
  for (int s = 1; s <= n; ++s) {
    db.sectors[s].explored = db.sectors[s].warpCount != 0 || random() % 8 != 0;
  }
}

// Drops the warp without notice when the slots are full, when it leads to its own sector or when
// it is already there. Callers can draw pairs freely, but a two-way link ends up one-way if one
// side is full.
void AddWarp(SectorDatabase& db, int from, int to) {
  SectorRecord& record = db.sectors[from];
  if (record.warpCount >= MaxWarps || from == to) return;
  for (int i = 1; i <= record.warpCount; ++i) {
    if (record.warps[i] == to) return;
  }
  record.warps[++record.warpCount] = static_cast<SectorNumber>(to);
}

}  // namespace

std::unique_ptr<SectorDatabase> RandomMap(unsigned seed, int n, bool badSlots) {
  std::mt19937 random(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  // Sectors are shuffled so that the structure does not follow the numbers.
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), random);
  int core = std::max(3, n / 2);
  for (int i = 1; i < core; ++i) {  // a random tree over the core, two-way
    int parent = order[pick(0, i - 1)];
    AddWarp(*db, order[i], parent);
    AddWarp(*db, parent, order[i]);
  }
  for (int extra = pick(0, core / 2); extra > 0; --extra) {  // cycles
    int a = order[pick(0, core - 1)];
    int b = order[pick(0, core - 1)];
    AddWarp(*db, a, b);
    if (pick(0, 5) != 0) AddWarp(*db, b, a);  // some stay one-way
  }
  int next = core;
  while (next < n) {
    int size = std::min(n - next, pick(1, 6));
    int doors = pick(1, 3);
    // A bubble: a chain behind 1 to 3 doors into the core.
    for (int i = 0; i < size; ++i) {
      int s = order[next + i];
      if (i > 0) {
        AddWarp(*db, s, order[next + i - 1]);
        AddWarp(*db, order[next + i - 1], s);
      }
    }
    for (int d = 0; d < doors; ++d) {
      int inside = order[next + pick(0, size - 1)];
      int outside = order[pick(0, core - 1)];
      AddWarp(*db, outside, inside);
      if (pick(0, 3) != 0) AddWarp(*db, inside, outside);
    }
    if (pick(0, 4) == 0) {  // a sector left without warps
      db->sectors[order[next + size - 1]].warpCount = 0;
    }
    next += size;
  }
  if (badSlots) {
    for (int i = pick(0, 3); i > 0; --i) {
      SectorRecord& record = db->sectors[order[pick(0, n - 1)]];
      if (record.warpCount < MaxWarps) {
        record.warps[++record.warpCount] = static_cast<SectorNumber>(pick(0, 1) ? 0 : n + 1);
      }
    }
  }
  MarkExplored(*db, seed, n);
  return db;
}

std::unique_ptr<SectorDatabase> SeparatorRichMap(unsigned seed, int n) {
  std::mt19937 random(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), random);
  const int core = std::max(3, n / 5);
  for (int i = 0; i < core; ++i) {  // a two-way ring with a chord or two
    AddWarp(*db, order[i], order[(i + 1) % core]);
    AddWarp(*db, order[(i + 1) % core], order[i]);
  }
  for (int c = pick(1, 2); c > 0; --c) {
    int a = order[pick(0, core - 1)];
    int b = order[pick(0, core - 1)];
    AddWarp(*db, a, b);
    AddWarp(*db, b, a);
  }
  int next = core;
  while (next < n) {
    const int size = std::min(n - next, pick(1, 7));
    const bool tunnel = pick(0, 2) == 0;
    for (int i = 1; i < size; ++i) {  // a chain, some links one-way
      AddWarp(*db, order[next + i - 1], order[next + i]);
      if (pick(0, 5) != 0) AddWarp(*db, order[next + i], order[next + i - 1]);
    }
    if (!tunnel && size > 2 && pick(0, 1) == 0) {  // a shortcut inside
      AddWarp(*db, order[next], order[next + size - 1]);
    }
    const int doors = tunnel ? 1 : pick(2, 5);
    for (int d = 0; d < doors; ++d) {
      // A tunnel's single door is at index 0, the head of its chain. If that door only leads out,
      // nothing placed earlier can enter the tunnel.
      const int inside = order[next + (tunnel ? 0 : pick(0, size - 1))];
      const int outside = order[pick(0, next - 1)];  // core or an earlier bubble
      const int way = pick(0, 4);                    // 0: out only, 1: in only, else both
      if (way != 0) AddWarp(*db, outside, inside);
      if (way != 1) AddWarp(*db, inside, outside);
    }
    next += size;
  }
  MarkExplored(*db, seed, n);
  return db;
}

namespace {

// The warps of a map as plain lists, and the sectors a center reaches with
// some sectors closed, by a depth-first walk: the brute force the engines
// and the seal are checked against.
struct PlainWarps {
  PlainWarps(const SectorDatabase& db, int n) : out(n + 1) {
    for (int s = 1; s <= n; ++s) {
      const SectorRecord& record = db.sectors[s];
      for (int i = 1; i <= record.warpCount; ++i) {
        if (record.warps[i] >= 1 && record.warps[i] <= n) out[s].push_back(record.warps[i]);
      }
    }
  }
  std::vector<char> Reach(int center, const std::vector<char>& closed) const {
    std::vector<char> seen(out.size(), 0);
    std::vector<int> stack{center};
    seen[center] = 1;
    while (!stack.empty()) {
      int s = stack.back();
      stack.pop_back();
      if (closed[s]) continue;
      for (int t : out[s]) {
        if (!seen[t]) {
          seen[t] = 1;
          stack.push_back(t);
        }
      }
    }
    return seen;
  }
  std::vector<std::vector<int>> out;
};

}  // namespace

std::string BruteForceReport(const SectorDatabase& db, const SearchQuery& query) {
  const int n = query.sectorCount;
  const PlainWarps warps(db, n);
  auto reach = [&](const std::vector<char>& closed) { return warps.Reach(query.center, closed); };
  const std::vector<char> none(n + 1, 0);
  const std::vector<char> base = reach(none);
  std::string report;
  std::vector<int> members;
  std::vector<char> closed(n + 1, 0);
  char field[16];
  auto visit = [&](auto& self, int first) -> void {
    if (static_cast<int>(members.size()) == query.k) {
      std::vector<char> now = reach(closed);
      std::string cut;
      int count = 0;
      for (int s = 1; s <= n; ++s) {
        if (base[s] && !now[s]) {
          ++count;
          std::snprintf(field, sizeof field, "%4d ", s);
          cut += field;
        }
      }
      if (count <= query.minimum) return;
      report += "Blocking set [ ";
      for (int m : members) {
        std::snprintf(field, sizeof field, "%4d ", m);
        report += field;
      }
      report += "] protects " + cut + "\r\n";
      return;
    }
    for (int v = first; v <= n; ++v) {
      if (v == query.center) continue;
      members.push_back(v);
      closed[v] = 1;
      self(self, v + 1);
      closed[v] = 0;
      members.pop_back();
    }
  };
  visit(visit, 1);
  return report;
}

std::unique_ptr<SectorDatabase> LoadDatabaseFile(const std::string& path) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  std::string console;
  TextInput noAnswers(MakeStringSource(""), LineEnds::kAny, "standard input");
  TextOutput out(MakeStringSink(console), false);
  if (OpenDatabase(*db, path, noAnswers, out) != OpenResult::kLoaded) return nullptr;
  return db;
}

std::string RunEngine(const BlockingSetEngine& engine, const SectorDatabase& db,
                      const SearchQuery& query) {
  std::string bytes;
  {
    TextOutput out(MakeStringSink(bytes), false);
    auto baseSet = std::make_unique<SectorSet>();
    // Search takes the base set and its count as inputs, so this has to run first. Anything it
    // writes to `out` lands ahead of the report.
    int baseCount = CountReachable(db.sectors, query.center, *baseSet, out, query.sectorCount);
    engine.Search(db, query, *baseSet, baseCount, out);
  }
  return bytes;
}

// Unlike AddWarp, this allows repeated warps and warps from a sector to itself. maxWarps must not
// exceed MaxWarps; with 5, the remainder gives 0 to 5 warps.
WarpGraph ArbitraryGraph(unsigned seed, int n, int maxWarps) {
  std::mt19937 random(seed);
  auto table = std::make_unique<SectorTable>();
  for (int s = 1; s <= n; ++s) {
    SectorRecord& record = (*table)[s];
    record.warpCount = static_cast<std::uint8_t>(random() % (maxWarps + 1));
    for (int j = 1; j <= record.warpCount; ++j) {
      record.warps[j] = static_cast<SectorNumber>(1 + random() % n);
    }
  }
  return BuildWarpGraph(*table, n);
}

std::vector<ClosedGraph> ClosedGraphs(const std::string& samplePath) {
  std::vector<ClosedGraph> cases;
  std::mt19937 random(5);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    const int n = 6 + static_cast<int>(seed % 70);
    ClosedGraph c{seed % 2 == 0 ? ArbitraryGraph(seed, n, 1 + static_cast<int>(seed % 5))
                                : BuildWarpGraph(RandomMap(seed, n)->sectors, n),
                  std::uniform_int_distribution<int>(1, n)(random),
                  std::vector<std::uint8_t>(n + 1, 0)};
    for (unsigned i = 0; i < seed % 3; ++i) {
      const int s = std::uniform_int_distribution<int>(1, n)(random);
      if (s != c.center) c.closed[s] = 1;
    }
    cases.push_back(std::move(c));
  }
  auto sample = LoadDatabaseFile(samplePath);
  // Without a loadable sample the table holds just the 150 random cases, and a caller can tell
  // only by its size.
  if (sample == nullptr) return cases;
  for (int center : {1, 455, 975}) {
    cases.push_back({BuildWarpGraph(sample->sectors, MaxSector), center,
                     std::vector<std::uint8_t>(MaxSector + 1, 0)});
  }
  return cases;
}

std::string LinesProtectingAtMost(const std::string& report, int maximum) {
  std::string kept;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // Each line must contain the word, whose 8 letters are skipped here. getline leaves the
    // carriage return on the line; the number reader skips it as white space, and the newline
    // added below restores the full line ending.
    std::istringstream sectors(line.substr(line.find("protects") + 8));
    int count = 0;
    for (int s; sectors >> s;) ++count;
    if (count <= maximum) kept += line + "\n";
  }
  return kept;
}

BruteSeal BruteForceSeal(const SectorDatabase& db, int sectorCount, int center,
                         const std::vector<int>& members) {
  const int n = sectorCount;
  const PlainWarps warps(db, n);
  std::vector<char> closed(n + 1, 0);
  for (int m : members) closed[m] = 1;
  const std::vector<char> base = warps.Reach(center, std::vector<char>(n + 1, 0));
  const std::vector<char> now = warps.Reach(center, closed);
  BruteSeal seal;
  bool reachedUnexplored = false;  // with nothing closed
  bool passedUnexplored = false;   // passed through with the set closed
  for (int s = 1; s <= n; ++s) {
    if (base[s] && !now[s]) seal.protectedSectors.push_back(s);
    reachedUnexplored = reachedUnexplored || (base[s] && !SectorExplored(db, s));
    passedUnexplored = passedUnexplored || (now[s] && !closed[s] && !SectorExplored(db, s));
  }
  auto inside = [&](int s) { return base[s] && !now[s]; };
  for (int s = 1; s <= n; ++s) {
    for (int t : warps.out[s]) {
      if (inside(s) && !inside(t) && !closed[t] && now[t] && !SectorExplored(db, t)) {
        seal.unexploredAround.push_back(t);
      }
      if (inside(t) && !base[s] && !closed[s] && reachedUnexplored) seal.unreachedIn.push_back(s);
    }
    if (inside(s) && !SectorExplored(db, s)) seal.unexplored.push_back(s);
  }
  for (auto* list : {&seal.unexploredAround, &seal.unreachedIn}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  seal.provisional =
      passedUnexplored &&
      (!seal.unexplored.empty() || !seal.unexploredAround.empty() || !seal.unreachedIn.empty());
  return seal;
}

std::string LinesNotProvisional(const std::string& report, const SectorDatabase& db,
                                int sectorCount, int center) {
  std::string kept;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('[') + 1;
    std::istringstream sectors(line.substr(open, line.find(']') - open));
    std::vector<int> members;
    for (int s; sectors >> s;) members.push_back(s);
    if (!BruteForceSeal(db, sectorCount, center, members).provisional) kept += line + "\n";
  }
  return kept;
}

std::string LinesFrom(const std::string& report, Lead lead) {
  std::istringstream lines(report);
  std::string out;
  const std::vector<int> from{lead.first, lead.second, lead.third};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream members(line.substr(line.find('[') + 1));
    std::vector<int> set(3);
    members >> set[0] >> set[1] >> set[2];
    if (set >= from) out += line + "\n";
  }
  return out;
}

TakenOver TakeOver(const SectorDatabase& db, const SearchQuery& query, Lead lead, double workDone,
                   const MakeLeadPlan& makePlan) {
  std::string messages;
  TextOutput out(MakeStringSink(messages), false);
  auto baseSet = std::make_unique<SectorSet>();
  const int baseCount = CountReachable(db.sectors, query.center, *baseSet, out, query.sectorCount);
  const SearchSetup setup(db, query, *baseSet, baseCount);
  const std::unique_ptr<LeadPlan> plan = makePlan(setup);
  plan->StartAt(lead, workDone);
  const std::unique_ptr<TaskWorker> worker = plan->MakeWorker();
  TakenOver taken;
  TaskPart part;
  for (std::size_t id = 0; plan->MakeTask(id, *worker, part); ++id) {
    taken.sets += part.sets;
    taken.work += part.work;
  }
  return taken;
}

std::string RunStartedAt(const SectorDatabase& db, const SearchQuery& query, Lead lead,
                         const MakeLeadPlan& makePlan) {
  class StartedAt : public BlockingSetEngine {
   public:
    StartedAt(Lead lead, const MakeLeadPlan& make) : lead_(lead), make_(make) {}
    std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
      std::unique_ptr<LeadPlan> plan = make_(setup);
      plan->StartAt(lead_, 0);
      return plan;
    }

   private:
    Lead lead_;
    const MakeLeadPlan& make_;
  };
  return RunEngine(StartedAt(lead, makePlan), db, query);
}

}  // namespace quoralt
