// Test helpers for the analysis: small maps written inline, random maps from
// a fixed seed, and an independent brute-force report to check engines by.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "database/sector_database.h"

namespace quoralt {

inline SearchQuery MakeQuery(int sectorCount, int center, int minimum, int k) {
  SearchQuery query;
  query.sectorCount = sectorCount;
  query.center = center;
  query.minimum = minimum;
  query.k = k;
  return query;
}

// A fresh database whose sectors have the given warps, in order; the
// sectors listed are explored, the others not.
std::unique_ptr<SectorDatabase> MakeMap(
    std::initializer_list<std::pair<int, std::vector<int>>> warps);

// A random universe of `sectorCount` sectors shaped like a small game map:
// a connected core with two-way warps, some one-way warps, dead ends,
// bubbles behind one to three doors, sectors without warps (some of them
// unexplored) and, when `badSlots`, warp slots that hold no sector number.
std::unique_ptr<SectorDatabase> RandomMap(unsigned seed, int sectorCount, bool badSlots = true);

// A random map made to have many small separators: a small two-way core,
// then tunnels (chains entered at one end) and bubbles behind 2 to 5 doors,
// some doors one-way in either direction, some bubbles nested in others;
// some sectors without warps are unexplored.
std::unique_ptr<SectorDatabase> SeparatorRichMap(unsigned seed, int sectorCount);

// A graph with random warps, not shaped like a game map: each sector has
// up to `maxWarps` warps to anywhere, so dominator trees come out deep and
// sibling orders hard.
WarpGraph ArbitraryGraph(unsigned seed, int n, int maxWarps);

// A graph with some sectors closed and a center, as a tree is built for.
struct ClosedGraph {
  WarpGraph graph;
  int center;
  std::vector<std::uint8_t> closed;
};
// A fixed table of them: 150 random graphs of 6 to 75 sectors, arbitrary
// and map-like in turn, with up to two sectors closed, and the universe in
// `samplePath` for three centers with nothing closed.
std::vector<ClosedGraph> ClosedGraphs(const std::string& samplePath);

// The report, computed without the analysis code: every k-subset of
// 1..sectorCount without the center, reachability by a depth-first walk
// from the center on a copy of the warp lists.
std::string BruteForceReport(const SectorDatabase& db, const SearchQuery& query);

// The lines of a text report whose sets protect at most `maximum` sectors.
std::string LinesProtectingAtMost(const std::string& report, int maximum);

// The lines of a text report (of k >= 3) whose sets come at `lead` or
// after it in the order, each ending in LF.
std::string LinesFrom(const std::string& report, Lead lead);

// Makes the plan of a search that can take the order over (tests of the
// engines' plans started at a lead).
using MakeLeadPlan = std::function<std::unique_ptr<LeadPlan>(const SearchSetup&)>;

// The sets a plan taken over at `lead` tries and the shares of the work
// its tasks add up to, the share `workDone` being done already: the plan
// that `makePlan` makes for the search's setup is started there, and its
// tasks are all made, none run.
struct TakenOver {
  SetTally sets = 0;
  double work = 0;
};
TakenOver TakeOver(const SectorDatabase& db, const SearchQuery& query, Lead lead, double workDone,
                   const MakeLeadPlan& makePlan);

// The report of the plan that `makePlan` makes for the search's setup,
// started at `lead` as a plan that takes the order over is, with nothing
// done before it.
std::string RunStartedAt(const SectorDatabase& db, const SearchQuery& query, Lead lead,
                         const MakeLeadPlan& makePlan);

// The seal of the set `members` judged from the warps alone, by walks with
// the set closed (see SealCheck for what the lists mean).
struct BruteSeal {
  std::vector<int> protectedSectors;
  std::vector<int> unexplored;
  std::vector<int> unexploredAround;
  std::vector<int> unreachedIn;
  bool provisional = false;
};
BruteSeal BruteForceSeal(const SectorDatabase& db, int sectorCount, int center,
                         const std::vector<int>& members);

// The lines of a text report whose sets are not provisional (BruteForceSeal).
std::string LinesNotProvisional(const std::string& report, const SectorDatabase& db,
                                int sectorCount, int center);

// Loads a database file with the program's own reader, or returns null
// when it is not a database that loads.
std::unique_ptr<SectorDatabase> LoadDatabaseFile(const std::string& path);

// Runs `engine` on `db` the way the driver does and returns what it wrote.
std::string RunEngine(const BlockingSetEngine& engine, const SectorDatabase& db,
                      const SearchQuery& query);

}  // namespace quoralt
