#include "analysis/separators/separator_family.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "analysis/engine/engine.h"
#include "analysis/engine/threads.h"
#include "analysis/separators/center_split.h"
#include "analysis/separators/cut_search.h"
#include "analysis/separators/region_search.h"
#include "analysis/trees/dominator_tree.h"

namespace quoralt {
namespace {

// The most parts a center's separators are searched in (center_split.h):
// each part searches from every sector again.
constexpr int kMostCenterParts = 64;

// The sector p from which every way from the center comes to x the first
// time, or 0 when there are several or none: of the sectors with a warp
// into x, x itself, those the center does not reach and those x dominates
// (every way to them passes x first) are left out. Then x's minimal
// separators are {p} and p's own: a minimal separator of x without p
// separates p, and no smaller set does, or it would separate x too. So
// x's search would only find them again, p's own search finds p's, and x
// adds {p} (none when p is the center).
int OnlyFirstWayIn(const WarpGraph& g, int x, const std::vector<std::uint8_t>& reached,
                   const DominatorTree& dominators) {
  const TreeNumber number = dominators.NumberOf(x);
  int only = 0;
  for (const int p : g.pred[x]) {
    if (p == x || p == only || !reached[p] || dominators.InSubtree(dominators.NumberOf(p), number)) {
      continue;
    }
    if (only != 0) return 0;
    only = p;
  }
  return only;
}

// Whether searching in `parts` examines fewer states than searching the
// map as one part, judged on a few sectors spread over the map (those the
// center reaches and that are searched from): where the map stays narrow
// well past the center's exits, the parts each search nearly as much as
// the whole did. The one-part trial stops once it has examined more.
bool PartsPay(const WarpGraph& g, int center, int maxSize, const std::vector<CenterPart>& parts,
              const std::vector<std::uint8_t>& base, const std::vector<int>& firstWayIn) {
  constexpr int kTrials = 16;
  const int n = g.sectorCount;
  std::vector<int> trials;
  int searched = 0;
  for (int x = 1; x <= n; ++x) searched += x != center && base[x] && firstWayIn[x] == 0;
  const int step = std::max(1, searched / kTrials);
  for (int x = 1, i = 0; x <= n; ++x) {
    if (x == center || !base[x] || firstWayIn[x] != 0) continue;
    if (i++ % step == step / 2) trials.push_back(x);
  }
  std::vector<Separator> found;
  std::uint64_t inParts = 0;
  std::vector<std::uint8_t> reached(n + 1, 0);
  std::vector<SectorNumber> queue(n + 1);
  for (const CenterPart& part : parts) {
    const int room = maxSize - static_cast<int>(part.closed.size());
    if (room == 0) continue;
    MarkReached(part.graph, center, std::vector<std::uint8_t>(n + 1, 0), reached, queue);
    RegionSearch regions(part.graph, center, room);
    if (!part.closed.empty()) regions.AddClosed(g, part.closed);
    for (const int x : trials) {
      if (!reached[x]) continue;
      regions.FindFor(x, found);
      found.clear();
    }
    inParts += regions.TakeExamined();
  }
  RegionSearch whole(g, center, maxSize);
  std::uint64_t asOne = 0;
  for (const int x : trials) {
    whole.FindFor(x, found);
    found.clear();
    if ((asOne += whole.TakeExamined()) > inParts) return true;
  }
  return false;
}

}  // namespace

SeparatorFamily FindSeparatorFamily(const WarpGraph& g, int center, int maxSize, int threads,
                                    std::uint64_t budget, const std::atomic<bool>* cancel,
                                    CenterParts partsWanted) {
  assert(center >= 1 && center <= g.sectorCount && maxSize >= 1 && maxSize <= MaxCutVertices);
  const int n = g.sectorCount;
  if (threads <= 0) threads = AvailableThreads();
  std::vector<std::uint8_t> base(n + 1, 0);
  std::vector<SectorNumber> queue(n + 1);
  MarkReached(g, center, std::vector<std::uint8_t>(n + 1, 0), base, queue);

  // Step 1: every reached sector's separators, part by part of the
  // center's (one part, the map itself, when the center has many exits),
  // sectors shared out in turn.
  const std::vector<CenterPart> parts = partsWanted == CenterParts::kNever
                                             ? std::vector<CenterPart>{}
                                             : SplitAtCenter(g, center, maxSize, kMostCenterParts);
  std::vector<std::vector<Separator>> found(threads);
  std::atomic<std::uint64_t> examined{0};
  std::atomic<bool> givenUp{false};
  // Most separators are found from many sectors: each thread's are sorted
  // and their repeats dropped whenever they have doubled since.
  auto dropRepeats = [](std::vector<Separator>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  };
  std::vector<std::size_t> distinct(threads, 0);
  // The sectors entered first from one sector p in the map itself: their
  // separators are {p} and p's, wherever p's are found, so no part
  // searches from them.
  std::vector<int> firstWayIn(n + 1, 0);
  DominatorTree dominators(n);
  dominators.Build(g, center, std::vector<std::uint8_t>(n + 1, 0));
  dominators.EnsureTreeOrder();
  for (int x = 1; x <= n; ++x) {
    if (x == center || !base[x]) continue;
    firstWayIn[x] = OnlyFirstWayIn(g, x, base, dominators);
    if (firstWayIn[x] != 0 && firstWayIn[x] != center) {
      found[0].push_back(Separator{1, {static_cast<SectorNumber>(firstWayIn[x])}});
    }
  }
  std::vector<std::uint8_t> reached(n + 1, 0);
  auto searchPart = [&](const WarpGraph& graph, const std::vector<int>& closed) {
    const int room = maxSize - static_cast<int>(closed.size());
    if (room == 0) return;
    MarkReached(graph, center, std::vector<std::uint8_t>(n + 1, 0), reached, queue);
    // In a part where nothing is closed more sectors may be entered first
    // from one sector, in the part's graph; where some are closed, their
    // need depends on the sector searched from, and the part's own first
    // ways in are not used.
    const bool firstWays = closed.empty() && &graph != &g;
    if (firstWays) {
      dominators.Build(graph, center, std::vector<std::uint8_t>(n + 1, 0));
      dominators.EnsureTreeOrder();
    }
    std::atomic<int> nextSector{1};
    auto search = [&](int t) {
      RegionSearch regions(graph, center, room);
      if (!closed.empty()) regions.AddClosed(g, closed);
      for (int x; !givenUp && (x = nextSector.fetch_add(1)) <= n;) {
        if (x != center && base[x] && reached[x] && firstWayIn[x] == 0) {
          if (const int p = firstWays ? OnlyFirstWayIn(graph, x, reached, dominators) : 0; p == 0) {
            regions.FindFor(x, found[t]);
          } else if (p != center) {
            found[t].push_back(Separator{1, {static_cast<SectorNumber>(p)}});
          }
        }
        if (found[t].size() >= 2 * distinct[t] + 4096) {
          dropRepeats(found[t]);
          distinct[t] = found[t].size();
        }
        if (budget != 0 && (examined += regions.TakeExamined()) > budget) givenUp = true;
        if (CheckIn(cancel)) givenUp = true;
      }
    };
    RunOnThreads(threads, search);
  };
  const bool inParts = !parts.empty() && (partsWanted == CenterParts::kAlways ||
                                          PartsPay(g, center, maxSize, parts, base, firstWayIn));
  if (!inParts) searchPart(g, {});
  for (const CenterPart& part : inParts ? parts : std::vector<CenterPart>{}) {
    if (givenUp) break;
    if (!part.closed.empty() && ClosedSeparatesAlone(g, center, part, base)) {
      Separator alone;
      alone.size = static_cast<int>(part.closed.size());
      std::copy(part.closed.begin(), part.closed.end(), alone.sectors.begin());
      found[0].push_back(alone);
    }
    searchPart(part.graph, part.closed);
  }
  if (givenUp) {
    SeparatorFamily incomplete;
    incomplete.maxSize = maxSize;
    incomplete.complete = false;
    return incomplete;
  }

  // Step 2: one entry per separator, which several sectors share, ordered
  // by size first (byLargest keeps that order).
  std::vector<Separator> all;
  for (auto& list : found) all.insert(all.end(), list.begin(), list.end());
  found.clear();
  dropRepeats(all);

  // Step 3: what each separator cuts off, by searches of 64 at a time.
  std::vector<std::vector<SectorNumber>> cuts(all.size());
  std::atomic<std::size_t> nextBatch{0};
  auto cutOff = [&](int) {
    BatchCutSearch search(g, center);
    std::span<const SectorNumber> sets[BatchCutSearch::kBatch];
    for (std::size_t first; (first = nextBatch.fetch_add(BatchCutSearch::kBatch)) < all.size();) {
      const std::size_t count = std::min<std::size_t>(BatchCutSearch::kBatch, all.size() - first);
      for (std::size_t j = 0; j < count; ++j) {
        sets[j] = std::span<const SectorNumber>(all[first + j].sectors.data(), all[first + j].size);
      }
      search.Of(std::span(sets, count), &cuts[first]);
    }
  };
  RunOnThreads(threads, cutOff);

  SeparatorFamily family;
  family.maxSize = maxSize;
  family.byLargest.resize(n + 1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    family.separators.Add(std::span<const SectorNumber>(all[i].sectors.data(), all[i].size));
    family.cut.Add(cuts[i]);
    for (SectorNumber x : cuts[i]) {
      const std::uint32_t index = x >> 6;
      if (family.cutWords.size() == family.cutStart.back() ||
          family.cutWords.back().index != index) {
        family.cutWords.push_back({index, 0});
      }
      family.cutWords.back().bits |= std::uint64_t{1} << (x & 63);
    }
    family.cutStart.push_back(static_cast<std::uint32_t>(family.cutWords.size()));
    const std::span<const SectorNumber> others(all[i].sectors.data(), all[i].size - 1);
    family.byLargest[all[i].sectors[all[i].size - 1]].push_back(
        {SectorSigns(others), static_cast<int>(i), all[i].size});
  }
  return family;
}

}  // namespace quoralt
