#include "analysis/separators/center_split.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "analysis/graph/closed_search.h"

namespace quoralt {
namespace {

// Marks: 0 a plain sector, 1 open (joined to the center), 2 closed.
constexpr std::uint8_t kOpen = 1;
constexpr std::uint8_t kClosed = 2;

WarpGraph PartGraph(const WarpGraph& g, int center, const std::vector<std::uint8_t>& mark,
                    const std::vector<int>& open) {
  const int n = g.sectorCount;
  std::vector<std::vector<SectorNumber>> out(n + 1);
  std::vector<std::uint8_t> seen(n + 1, 0);
  auto from = [&](int s) {
    for (const int t : g.succ[s]) {
      if (t != center && mark[t] == 0 && !seen[t]) {
        seen[t] = 1;
        out[center].push_back(static_cast<SectorNumber>(t));
      }
    }
  };
  from(center);
  for (const int s : open) from(s);
  std::sort(out[center].begin(), out[center].end());
  for (int s = 1; s <= n; ++s) {
    if (s == center || mark[s] != 0) continue;
    for (const int t : g.succ[s]) {
      if (mark[t] == 0) out[s].push_back(static_cast<SectorNumber>(t));
    }
  }
  WarpGraph part;
  part.sectorCount = n;
  std::vector<std::uint32_t> inCount(n + 2, 0);
  std::size_t items = 0;
  for (int s = 0; s <= n; ++s) {
    items += out[s].size();
    for (const SectorNumber t : out[s]) ++inCount[t];
  }
  CompactLists::InOrderFiller fill = part.succ.FillInOrder(0, n + 1, items);
  for (int s = 0; s <= n; ++s) {
    fill.StartList(s);
    for (const SectorNumber t : out[s]) fill.Push(t);
  }
  fill.Finish(n);
  std::vector<std::vector<SectorNumber>> in(n + 1);
  for (int s = 0; s <= n; ++s) in[s].reserve(inCount[s]);
  for (int s = 0; s <= n; ++s) {
    for (const SectorNumber t : out[s]) in[t].push_back(static_cast<SectorNumber>(s));
  }
  CompactLists::InOrderFiller fillIn = part.pred.FillInOrder(0, n + 1, items);
  for (int s = 0; s <= n; ++s) {
    fillIn.StartList(s);
    for (const SectorNumber t : in[s]) fillIn.Push(t);
  }
  fillIn.Finish(n);
  return part;
}

}  // namespace

std::vector<CenterPart> SplitAtCenter(const WarpGraph& g, int center, int maxSize, int maxParts) {
  assert(maxSize >= 1 && maxSize <= MaxCutVertices && maxParts >= 2);
  const int n = g.sectorCount;
  std::vector<std::uint8_t> mark(n + 1, 0);
  // The exits of a part's decisions (marked): where the center and the
  // open sectors warp, neither decided nor the center.
  auto exits = [&](const std::vector<int>& open) {
    std::vector<int> found;
    auto from = [&](int s) {
      for (const int t : g.succ[s]) {
        if (t != center && mark[t] == 0) found.push_back(t);
      }
    };
    from(center);
    for (const int s : open) from(s);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  };
  struct Decisions {
    std::vector<int> closed;
    std::vector<int> open;
  };
  auto setMarks = [&](const Decisions& d, std::uint8_t open, std::uint8_t closed) {
    for (const int s : d.open) mark[s] = open;
    for (const int s : d.closed) mark[s] = closed;
  };
  std::vector<CenterPart> parts;
  if (static_cast<int>(exits({}).size()) > maxSize) return parts;
  // The parts with the most room are the costliest to search, so they are
  // split first: the pending ones are taken fewest closed first, in the
  // order they were made, and those left when maxParts are reached stay
  // whole.
  std::vector<Decisions> pending{{}};
  std::vector<Decisions> done;
  while (!pending.empty()) {
    std::size_t pick = 0;
    for (std::size_t i = 1; i < pending.size(); ++i) {
      if (pending[i].closed.size() < pending[pick].closed.size()) pick = i;
    }
    Decisions d = std::move(pending[pick]);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
    const int room = maxSize - static_cast<int>(d.closed.size());
    setMarks(d, kOpen, kClosed);
    const std::vector<int> now = room == 0 ? std::vector<int>{} : exits(d.open);
    setMarks(d, 0, 0);
    const int parts = static_cast<int>(pending.size() + done.size()) + 1;
    if (room == 0 || now.empty() || static_cast<int>(now.size()) > room || parts >= maxParts) {
      done.push_back(std::move(d));
      continue;
    }
    Decisions held = d;
    held.closed.push_back(now.front());
    d.open.push_back(now.front());
    pending.push_back(std::move(held));
    pending.push_back(std::move(d));
  }
  for (Decisions& d : done) {
    CenterPart part;
    setMarks(d, kOpen, kClosed);
    part.graph = PartGraph(g, center, mark, d.open);
    setMarks(d, 0, 0);
    std::sort(d.closed.begin(), d.closed.end());
    std::sort(d.open.begin(), d.open.end());
    part.closed = std::move(d.closed);
    part.open = std::move(d.open);
    parts.push_back(std::move(part));
  }
  return parts;
}

bool ClosedSeparatesAlone(const WarpGraph& g, int center, const CenterPart& part,
                          const std::vector<std::uint8_t>& reached) {
  assert(!part.closed.empty());
  const int n = g.sectorCount;
  std::vector<std::uint8_t> inPart(n + 1, 0);
  std::vector<SectorNumber> queue(n + 1);
  MarkReached(part.graph, center, std::vector<std::uint8_t>(n + 1, 0), inPart, queue);
  // Candidates: reached in g, not in the part's graph, and neither open
  // nor closed (those are reached in g but isolated in the part).
  std::vector<std::uint8_t> decided(n + 1, 0);
  for (const int s : part.closed) decided[s] = 1;
  for (const int s : part.open) decided[s] = 1;
  // count[x]: how many closed sectors reach x so far.
  std::vector<int> count(n + 1, 0);
  std::vector<std::uint8_t> seen(n + 1, 0);
  for (std::size_t i = 0; i < part.closed.size(); ++i) {
    std::fill(seen.begin(), seen.end(), 0);
    int tail = 0;
    for (const int t : g.succ[part.closed[i]]) {
      if (!seen[t] && reached[t] && !inPart[t] && !decided[t] && t != center) {
        seen[t] = 1;
        queue[tail++] = static_cast<SectorNumber>(t);
      }
    }
    for (int head = 0; head < tail; ++head) {
      const int s = queue[head];
      ++count[s];
      for (const int t : part.graph.succ[s]) {
        if (!seen[t] && reached[t] && !inPart[t] && !decided[t] && t != center) {
          seen[t] = 1;
          queue[tail++] = static_cast<SectorNumber>(t);
        }
      }
    }
  }
  for (int x = 1; x <= n; ++x) {
    if (count[x] == static_cast<int>(part.closed.size())) return true;
  }
  return false;
}

}  // namespace quoralt
