// Measures the search engines on the sample universe and on maps named on
// the command line, and prints the figures. Nothing is asserted.
//
//   quoralt_bench [--center=C] [--minimum=M] [--sample-minimum=M] [--max-k=K]
//                 [--sample-extra=M,M...] [--threads=N] [--verify] [map.dat ...]
//
// The minimums (defaults: 60 for the sample universe, 20 for other maps)
// keep the reports at a few thousand lines, so that the search is timed
// rather than the writing.
// For each map: the time to load it; dominator-tree builds per second;
// k = 2 with both engines and their ratio (above 1000 sectors the
// reference's k = 2 is projected as its k = 3 is); k = 3 and up to --max-k
// (default 4) with the tree engine, and the reference engine's time per set
// measured on the first sets of the same enumeration (200,000 on 1000
// sectors, fewer on larger maps), from which the reference's whole time is
// projected;
// beyond --max-k the tree engine's time, projected from its time per
// (k-1)-member prefix at --max-k. For k >= 3, also the time of the minimal
// sets of 1..k members beside the plain report's. Then, for k = 3 to 5, the
// separator engine's whole time (at the map's minimum and, on the sample
// universe, also at each of --sample-extra, default 100,150; a k whose
// report exceeds 100,000 lines is the last) and the time to find the
// minimal protecting sets of up to 5 sectors from the separator family.
// With --verify, each map's trees are first checked against the definition
// and updated trees against fresh ones.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/engine/set_order.h"
#include "analysis/engine/threads.h"
#include "analysis/graph/reachability.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/minimal_search.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/separators/minimal_sets.h"
#include "analysis/separators/separator_engine.h"
#include "analysis/trees/dominator_tree.h"
#include "analysis/trees/tree_engine.h"
#include "analysis/trees/tree_update.h"
#include "analysis/trees/tree_verifier.h"
#include "database/open_database.h"

namespace {

// The size up to which a whole reference run at k = 2 takes seconds, and by
// which the reference's sample of sets is scaled: the 1000 sectors of a
// small game.
constexpr int kSmallUniverse = 1000;

using namespace quoralt;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Counts what it is given and keeps nothing.
class CountingSink : public ByteSink {
 public:
  explicit CountingSink(std::uint64_t& lines) : lines_(lines) {}
  void Write(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) lines_ += data[i] == '\n';
  }

 private:
  std::uint64_t& lines_;
};

struct Run {
  double seconds;
  std::uint64_t lines;
};

Run Time(const BlockingSetEngine& engine, const SectorDatabase& db, const SearchQuery& query,
         const SectorSet& base, int baseCount) {
  std::uint64_t lines = 0;
  auto start = Clock::now();
  {
    TextOutput out(std::make_unique<CountingSink>(lines), false);
    engine.Search(db, query, base, baseCount, out);
  }
  return {Seconds(start), lines};
}

// The minimal sets of at most query.k members, as the program finds them by
// default (from the separator family at k >= 4).
Run TimeMinimal(int threads, SectorDatabase& db, const SearchQuery& query, const SectorSet& base,
                int baseCount) {
  std::uint64_t lines = 0;
  auto start = Clock::now();
  {
    TextOutput out(std::make_unique<CountingSink>(lines), false);
    SearchQuery threaded = query;
    threaded.threads = threads;
    SearchMinimalSets(EngineKind::kDefault, db, threaded, base, baseCount, out);
  }
  return {Seconds(start), lines};
}

// The reference engine's cost per set: the same evaluation (close the
// members, search, open them, compare) over the first `limit` sets of the
// lexicographic enumeration.
double ReferenceSecondsPerSet(SectorDatabase& db, int center, int k, long limit) {
  const int n = db.sectorCount;
  std::string ignored;
  TextOutput out(MakeStringSink(ignored), false);
  auto scratch = std::make_unique<SectorSet>();
  SectorSet candidate{};
  std::vector<int> level(k);
  for (int i = 0, s = 0; i < k; ++i) {
    if (++s == center) ++s;
    level[i] = s;
  }
  long done = 0;
  volatile int sink = 0;
  auto start = Clock::now();
  while (done < limit) {
    for (int s : level) candidate[s] = true;
    MarkBlocked(db, candidate, n);
    sink = sink + CountReachable(db.sectors, center, *scratch, out, n);
    ClearBlocked(db, n);
    for (int s : level) candidate[s] = false;
    ++done;
    // Next set: raise the innermost level that can still grow.
    int i = k - 1;
    while (i >= 0) {
      int v = level[i] + 1;
      if (v == center) ++v;
      if (v <= n - (k - 1 - i)) {
        level[i] = v;
        for (int j = i + 1; j < k; ++j) {
          level[j] = level[j - 1] + 1;
          if (level[j] == center) ++level[j];
        }
        break;
      }
      --i;
    }
    if (i < 0 || level[k - 1] > n) break;
  }
  return Seconds(start) / static_cast<double>(done);
}

// Builds with one sector closed, for about a second.
double TreeBuildsPerSecond(const SectorDatabase& db, int center) {
  const int n = db.sectorCount;
  WarpGraph g = BuildWarpGraph(db.sectors, n);
  DominatorTree tree(n);
  std::vector<std::uint8_t> closed(n + 1, 0);
  long builds = 0;
  auto start = Clock::now();
  for (int u = 1; Seconds(start) < 1.0; u = u % n + 1) {
    if (u == center) continue;
    closed[u] = 1;
    tree.Build(g, center, closed);
    closed[u] = 0;
    ++builds;
  }
  return builds / Seconds(start);
}

// The tree of the whole map against the definition; then, for the first
// few sectors closed, every updated tree against a fresh build. Returns
// the first disagreement, or an empty string.
std::string VerifyTrees(const SectorDatabase& db, int center) {
  const int n = db.sectorCount;
  WarpGraph g = BuildWarpGraph(db.sectors, n);
  DominatorTree tree(n);
  std::vector<std::uint8_t> closed(n + 1, 0);
  tree.Build(g, center, closed);
  std::string failure = VerifyTree(g, center, closed, tree);
  TreeUpdate update(n);
  int prefixes = 0;
  for (int first = 1; first <= n && prefixes < 3 && failure.empty(); ++first) {
    if (first == center || g.OutDegree(first) == 0) continue;
    ++prefixes;
    closed[first] = 1;
    tree.Build(g, center, closed);
    update.Prepare(g, tree, closed);
    for (int u = 1; u <= n && failure.empty(); ++u) {
      if (closed[u] || u == center || tree.NumberOf(u) == kNotReached || g.OutDegree(u) == 0)
        continue;
      update.Close(u);
      failure = VerifyUpdate(g, center, closed, u, update);
    }
    closed[first] = 0;
  }
  return failure;
}

std::string Duration(double s) {
  char text[64];
  if (s < 120) {
    std::snprintf(text, sizeof text, "%.3f s", s);
  } else if (s < 2 * 3600) {
    std::snprintf(text, sizeof text, "%.1f min", s / 60);
  } else if (s < 3 * 86400) {
    std::snprintf(text, sizeof text, "%.1f h", s / 3600);
  } else if (s < 3 * 365 * 86400.0) {
    std::snprintf(text, sizeof text, "%.1f days", s / 86400);
  } else {
    std::snprintf(text, sizeof text, "%.1f years", s / (365 * 86400.0));
  }
  return text;
}

// Returns false when --verify found a disagreement.
void MeasureSeparators(const SectorDatabase& db, const SectorSet& base, int baseCount, int n,
                       int center, const std::vector<int>& minimums, int threads) {
  auto engine = MakeSeparatorEngine();
  SearchQuery query;
  query.sectorCount = n;
  query.center = center;
  query.threads = threads;
  for (int minimum : minimums) {
    query.minimum = minimum;
    for (int k = 3; k <= MaxCutVertices; ++k) {
      query.k = k;
      Run r = Time(*engine, db, query, base, baseCount);
      std::printf("  minimum %d, k = %d: separators %s, %llu lines\n", minimum, k,
                  Duration(r.seconds).c_str(), static_cast<unsigned long long>(r.lines));
      std::fflush(stdout);
      // A set that passes with room to spare makes the next k's report
      // about a thousand times longer: the writing would be timed.
      if (r.lines > 100000) break;
    }
    query.k = MaxCutVertices;
    auto start = Clock::now();
    PackedSets minimal = FindMinimalSets(db, query, threads);
    std::printf("  minimum %d: %zu minimal protecting sets of up to %d sectors in %s\n", minimum,
                minimal.size(), MaxCutVertices, Duration(Seconds(start)).c_str());
  }
}

bool Measure(const std::string& path, int center, int minimum, int maxK, int threads, bool verify,
             const std::vector<int>& extraMinimums) {
  auto db = std::make_unique<SectorDatabase>();
  InitDatabase(*db);
  std::string console;
  auto loadStart = Clock::now();
  {
    TextInput none(MakeStringSource(""), LineEnds::kAny, "standard input");
    TextOutput out(MakeStringSink(console), false);
    if (OpenDatabase(*db, path, none, out) != OpenResult::kLoaded) {
      std::printf("%s: not loaded\n", path.c_str());
      return true;
    }
  }
  const double loadSeconds = Seconds(loadStart);
  const int n = db->sectorCount;
  ClearBlocked(*db, n);
  auto base = std::make_unique<SectorSet>();
  std::string ignored;
  TextOutput discard(MakeStringSink(ignored), false);
  int baseCount = CountReachable(db->sectors, center, *base, discard, n);
  const int cores = threads > 0 ? threads : AvailableThreads();
  std::printf(
      "%s: %d sectors, loaded in %s; center %d reaches %d sectors; minimum %d; %d threads\n",
      path.c_str(), n, Duration(loadSeconds).c_str(), center, baseCount, minimum, cores);
  if (verify) {
    const std::string failure = VerifyTrees(*db, center);
    std::printf("  trees verified: %s\n", failure.empty() ? "all agree" : failure.c_str());
    if (!failure.empty()) return false;
  }
  const double buildsPerSecond = TreeBuildsPerSecond(*db, center);
  std::printf("  dominator tree builds: %.0f per second (one thread)\n", buildsPerSecond);

  auto trees = MakeTreeEngine();
  auto reference = MakeReferenceEngine();
  SearchQuery query;
  query.sectorCount = n;
  query.center = center;
  query.minimum = minimum;
  query.threads = threads;
  double lastSeconds = 0;
  for (int k = 1; k <= maxK; ++k) {
    query.k = k;
    const double sets = static_cast<double>(SetOrder(n, center, k).Total());
    Run f = Time(*trees, *db, query, *base, baseCount);
    lastSeconds = f.seconds;
    std::printf("  k = %d: trees %s, %llu lines, %.3g sets/s per core\n", k,
                Duration(f.seconds).c_str(), static_cast<unsigned long long>(f.lines),
                sets / f.seconds / cores);
    // The whole reference run where it takes seconds, a projection where
    // it would take hours.
    if (k == 1 || (k == 2 && n <= kSmallUniverse)) {
      Run r = Time(*reference, *db, query, *base, baseCount);
      std::printf("         reference %s, %llu lines; trees are %.0f times sooner\n",
                  Duration(r.seconds).c_str(), static_cast<unsigned long long>(r.lines),
                  r.seconds / f.seconds);
    } else {
      double perSet = ReferenceSecondsPerSet(
          *db, center, k, 200000L * kSmallUniverse / std::max(n, kSmallUniverse));
      std::printf("         reference %.2f us per set, projected %s; trees are %.0f times sooner\n",
                  perSet * 1e6, Duration(perSet * sets).c_str(), perSet * sets / f.seconds);
      Run m = TimeMinimal(threads, *db, query, *base, baseCount);
      std::printf(
          "         minimal sets of 1 to %d members: %s, %llu lines; %.2f times the plain"
          " report's time\n",
          k, Duration(m.seconds).c_str(), static_cast<unsigned long long>(m.lines),
          m.seconds / f.seconds);
    }
    std::fflush(stdout);
  }
  // Beyond maxK: the tree engine's work goes with the number of
  // (k-1)-member prefixes (each an updated tree), so scale the time per
  // prefix of the last k measured; before k = 3, when nothing was
  // measured that way, count one tree build per prefix.
  double secondsPerPrefix = 0;
  const auto prefixesOf = [&](int k) {
    return static_cast<double>(SetOrder(n, center, k - 1).Total());
  };
  if (maxK >= 3) secondsPerPrefix = lastSeconds / prefixesOf(maxK);
  for (int k = maxK + 1; k <= MaxCutVertices; ++k) {
    const double prefixes = prefixesOf(k);
    if (secondsPerPrefix > 0) {
      std::printf("  k = %d: trees projected %s (%.3g prefixes at %.2f us each, from k = %d)\n", k,
                  Duration(prefixes * secondsPerPrefix).c_str(), prefixes, secondsPerPrefix * 1e6,
                  maxK);
    } else {
      std::printf(
          "  k = %d: trees projected %s (%.3g trees at %.0f per second on each of %d threads)\n", k,
          Duration(prefixes / buildsPerSecond / cores).c_str(), prefixes, buildsPerSecond, cores);
    }
  }
  std::vector<int> minimums{minimum};
  minimums.insert(minimums.end(), extraMinimums.begin(), extraMinimums.end());
  MeasureSeparators(*db, *base, baseCount, n, center, minimums, threads);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int center = 1;
  int minimum = 20;
  int sampleMinimum = 60;
  std::vector<int> sampleExtra{100, 150};
  int maxK = 4;
  int threads = 0;
  bool verify = false;
  std::vector<std::string> maps;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      std::string prefix = std::string(name) + "=";
      return arg.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
    };
    if (const char* v = value("--center")) {
      center = std::atoi(v);
    } else if (const char* v = value("--minimum")) {
      minimum = std::atoi(v);
    } else if (const char* v = value("--sample-minimum")) {
      sampleMinimum = std::atoi(v);
    } else if (const char* v = value("--max-k")) {
      maxK = std::atoi(v);
    } else if (const char* v = value("--sample-extra")) {
      sampleExtra.clear();
      for (const char* at = v; *at != '\0';) {
        char* end = nullptr;
        sampleExtra.push_back(static_cast<int>(std::strtol(at, &end, 10)));
        if (end == at) break;
        at = *end == ',' ? end + 1 : end;
      }
    } else if (const char* v = value("--threads")) {
      threads = std::atoi(v);
    } else if (arg == "--verify") {
      verify = true;
    } else {
      maps.push_back(arg);
    }
  }
  if (!Measure(QUORALT_SAMPLE, center, sampleMinimum, maxK, threads, verify, sampleExtra)) return 1;
  for (const std::string& path : maps) {
    if (!Measure(path, center, minimum, maxK, threads, verify, {})) return 1;
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
