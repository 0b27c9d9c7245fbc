#include "analysis/separator_family.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <thread>
#include <utility>

#include "analysis/blocking_search.h"
#include "analysis/fast_engine.h"

namespace quoralt {
namespace {

struct Separator {
  int size = 0;
  std::array<std::uint16_t, MaxCutVertices> sectors{};

  auto Key() const { return std::make_pair(size, sectors); }
  bool operator<(const Separator& o) const { return Key() < o.Key(); }
  bool operator==(const Separator& o) const { return Key() == o.Key(); }
};

// The search for the separators of one sector at a time. State: the
// region (sectors that reach x without passing a separator member, x
// first) and the separator chosen so far; every separator member has a
// warp into the region. A sector outside both with a warp into the region
// is undecided; each branch decides one.
class RegionSearch {
 public:
  RegionSearch(const WarpGraph& g, int center, int maxSize)
      : g_(g),
        center_(center),
        maxSize_(maxSize),
        inRegion_(g.sectorCount + 1, 0),
        inSeparator_(g.sectorCount + 1, 0),
        reached_(g.sectorCount + 1, 0),
        depth_(g.sectorCount + 1, 0),
        queue_(2 * (g.sectorCount + 1)),
        internalFlow_(g.sectorCount + 1, 0),
        edgeFlow_(g.succ.itemCount(), 0),
        seen_(2 * (g.sectorCount + 1), 0),
        parent_(2 * (g.sectorCount + 1), 0),
        parentEdge_(2 * (g.sectorCount + 1), 0),
        predEdge_(g.pred.itemCount(), 0) {
    for (int w = 1; w <= g.sectorCount; ++w) {
      for (std::uint32_t i = g.pred.First(w); i < g.pred.First(w + 1); ++i) {
        const int p = g.pred.Item(i);
        for (std::uint32_t e = g.succ.First(p); e < g.succ.First(p + 1); ++e) {
          if (g.succ.Item(e) == w) predEdge_[i] = e;
        }
      }
    }
  }

  // Appends the inclusion-minimal separators of x of at most maxSize sectors.
  void FindFor(int x, std::vector<Separator>& found);
  // Search states examined since the last call.
  std::uint64_t TakeExamined() { return std::exchange(examined_, 0); }

 private:
  struct Frame {
    int sector;   // the undecided sector this frame decides
    int next;     // 0: try it in the separator, 1: in the region, 2: done
    int applied;  // which of the two is in effect now (0: neither)
    // The sizes of region and separator before the choice; undoing it
    // truncates both (the region may have grown by sectors it forced).
    std::size_t regionSize;
    std::size_t separatorSize;
  };
  void PushFrame(int sector) {
    stack_.push_back({sector, 0, 0, region_.size(), separator_.size()});
  }
  void Truncate(std::size_t regionSize, std::size_t separatorSize) {
    while (region_.size() > regionSize) {
      inRegion_[region_.back()] = 0;
      region_.pop_back();
    }
    while (separator_.size() > separatorSize) {
      inSeparator_[separator_.back()] = 0;
      separator_.pop_back();
    }
  }

  // The next sector to decide, or 0 when the state is a dead end (the
  // center enters the region, or no separator within the size is left) or
  // complete (then its separator is reported when minimal).
  int Examine(std::vector<Separator>& found);
  // Sector-disjoint ways from the center into the region that avoid the
  // separator, counted up to `limit` (augmenting paths over sectors split
  // into an entry and an exit with room for one way).
  int DisjointWays(int limit);
  int FindWay();
  void Augment(int sinkState);
  void ResetFlow();
  void NextStamp() {
    if (++stamp_ == 0) {  // wrapped: no state may look seen by the new stamp
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
  }

  const WarpGraph& g_;
  const int center_;
  const int maxSize_;
  std::vector<std::uint8_t> inRegion_;
  std::vector<std::uint8_t> inSeparator_;
  std::vector<int> region_;
  std::vector<int> separator_;
  std::vector<std::uint8_t> reached_;
  std::vector<int> depth_;  // of a reached sector: warps from the center
  std::vector<std::uint16_t> queue_;
  // The flow: a way passes sector v when internalFlow_[v], and warp e
  // (a place in the flat order of g_.succ) when edgeFlow_[e]. Touched entries are listed
  // so that the next count starts from nothing without clearing all.
  std::vector<std::uint8_t> internalFlow_;
  std::vector<std::uint8_t> edgeFlow_;
  std::vector<int> touchedSectors_;
  std::vector<std::uint32_t> touchedEdges_;
  // Search states 2v (entry of v) and 2v + 1 (exit of v); seen_ holds the
  // stamp of the search that reached a state.
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
  std::vector<int> parent_;
  std::vector<std::uint32_t> parentEdge_;
  std::vector<int> stateQueue_;
  std::vector<std::uint32_t> predEdge_;  // for pred entry i, the index of the same warp in succ
  std::vector<Frame> stack_;
  std::uint64_t examined_ = 0;
};

void RegionSearch::FindFor(int x, std::vector<Separator>& found) {
  region_.assign(1, x);
  inRegion_[x] = 1;
  stack_.clear();
  if (int v = Examine(found)) PushFrame(v);
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.applied != 0) Truncate(f.regionSize, f.separatorSize);
    f.applied = 0;
    if (f.next == 0) {
      f.next = 1;
      if (static_cast<int>(separator_.size()) < maxSize_) {
        f.applied = 1;
        inSeparator_[f.sector] = 1;
        separator_.push_back(f.sector);
        if (int v = Examine(found)) PushFrame(v);
        continue;
      }
    }
    if (f.next == 1) {
      f.next = 2;
      f.applied = 2;
      inRegion_[f.sector] = 1;
      region_.push_back(f.sector);
      if (int v = Examine(found)) PushFrame(v);
      continue;
    }
    stack_.pop_back();
  }
  Truncate(0, 0);
}

int RegionSearch::Examine(std::vector<Separator>& found) {
  ++examined_;
  // Which sectors the center reaches without entering the region and
  // without leaving a separator member. A minimal separator's members are
  // all reached so (a way to one through the region would reach x), so an
  // unreached member is a dead end and an unreached undecided sector
  // belongs to the region: it joins it at once, and so may the sectors
  // with warps into it (they keep what the center reaches unchanged).
  std::fill(reached_.begin(), reached_.end(), 0);
  int tail = 0;
  reached_[center_] = 1;
  depth_[center_] = 0;
  queue_[tail++] = static_cast<std::uint16_t>(center_);
  for (int head = 0; head < tail; ++head) {
    const int s = queue_[head];
    if (inSeparator_[s]) continue;
    for (const int t : g_.succ[s]) {
      if (inRegion_[t]) {
        if (s == center_) return 0;  // a warp from the center into the region
        continue;
      }
      if (!reached_[t]) {
        reached_[t] = 1;
        depth_[t] = depth_[s] + 1;
        queue_[tail++] = static_cast<std::uint16_t>(t);
      }
    }
  }
  for (int s : separator_) {
    if (!reached_[s]) return 0;
  }
  // Undecided sectors: the one the center reaches soonest is decided next
  // (deciding near the center first keeps the search small); they are
  // counted (each at most once, through a stamp) to skip the flow count
  // when they all fit in the separator anyway.
  NextStamp();
  int first = 0;
  int undecided = 0;
  for (std::size_t r = 0; r < region_.size(); ++r) {
    const int z = region_[r];
    for (const int p : g_.pred[z]) {
      if (inRegion_[p] || inSeparator_[p] || seen_[2 * p] == stamp_) continue;
      if (!reached_[p]) {
        inRegion_[p] = 1;
        region_.push_back(p);
        continue;
      }
      seen_[2 * p] = stamp_;
      if (first == 0 || depth_[p] < depth_[first]) first = p;
      ++undecided;
    }
  }
  const int room = maxSize_ - static_cast<int>(separator_.size());
  if (first != 0) {
    if (undecided > room && DisjointWays(room + 1) > room) return 0;
    return first;
  }
  // Complete: every sector with a warp into the region is a member, and
  // the center reaches each member, so each one is needed.
  if (!separator_.empty()) {
    Separator sep;
    sep.size = static_cast<int>(separator_.size());
    for (int i = 0; i < sep.size; ++i) sep.sectors[i] = static_cast<std::uint16_t>(separator_[i]);
    for (int i = 1; i < sep.size; ++i) {  // insertion sort of at most five
      for (int j = i; j > 0 && sep.sectors[j - 1] > sep.sectors[j]; --j) {
        std::swap(sep.sectors[j - 1], sep.sectors[j]);
      }
    }
    found.push_back(sep);
  }
  return 0;
}

void RegionSearch::ResetFlow() {
  for (int v : touchedSectors_) internalFlow_[v] = 0;
  for (std::uint32_t e : touchedEdges_) edgeFlow_[e] = 0;
  touchedSectors_.clear();
  touchedEdges_.clear();
}

int RegionSearch::DisjointWays(int limit) {
  ResetFlow();
  int ways = 0;
  while (ways < limit) {
    const int sink = FindWay();
    if (sink < 0) break;
    Augment(sink);
    ++ways;
  }
  return ways;
}

// A breadth-first search in the residual graph from the center's exit;
// returns the entry state of the region sector it reaches, or -1.
int RegionSearch::FindWay() {
  NextStamp();
  stateQueue_.clear();
  const int source = 2 * center_ + 1;
  seen_[source] = stamp_;
  stateQueue_.push_back(source);
  auto visit = [&](int state, int from, std::uint32_t edge) {
    if (seen_[state] == stamp_) return false;
    seen_[state] = stamp_;
    parent_[state] = from;
    parentEdge_[state] = edge;
    stateQueue_.push_back(state);
    return true;
  };
  for (std::size_t head = 0; head < stateQueue_.size(); ++head) {
    const int state = stateQueue_[head];
    const int v = state >> 1;
    if (state & 1) {  // exit of v: along every warp, or back through v
      for (std::uint32_t e = g_.succ.First(v); e < g_.succ.First(v + 1); ++e) {
        const int w = g_.succ.Item(e);
        if (inSeparator_[w] || w == center_) continue;
        if (visit(2 * w, state, e) && inRegion_[w]) return 2 * w;
      }
      if (v != center_ && internalFlow_[v]) visit(2 * v, state, 0);
    } else if (!internalFlow_[v]) {  // entry of a free sector: through it
      visit(2 * v + 1, state, 0);
    } else {  // entry of a used sector: back along the warp its way came in by
      for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1); ++i) {
        const std::uint32_t e = predEdge_[i];
        if (edgeFlow_[e]) {
          visit(2 * g_.pred.Item(i) + 1, state, e);
          break;
        }
      }
    }
  }
  return -1;
}

void RegionSearch::Augment(int state) {
  const int source = 2 * center_ + 1;
  while (state != source) {
    const int from = parent_[state];
    const int v = state >> 1;
    const int u = from >> 1;
    if (u == v) {  // through v, forward (entry to exit) or back
      internalFlow_[v] = (state & 1) ? 1 : 0;
      touchedSectors_.push_back(v);
    } else if (from & 1) {  // along a warp u -> v
      ++edgeFlow_[parentEdge_[state]];
      touchedEdges_.push_back(parentEdge_[state]);
    } else {  // back along the warp v -> u that a way used
      --edgeFlow_[parentEdge_[state]];
    }
    state = from;
  }
}

}  // namespace

FamilyCut::FamilyCut(const SeparatorFamily& family, int sectorCount)
    : family_(family), bits_(static_cast<std::size_t>(sectorCount) / 64 + 1, 0) {}

void FamilyCut::Of(std::span<const std::uint16_t> set, std::vector<std::uint16_t>& cut) {
  assert(static_cast<int>(set.size()) <= MaxCutVertices);
  cut.clear();
  std::size_t lowest = bits_.size();
  std::size_t highest = 0;
  for (std::uint16_t s : set) {
    for (int id : family_.byLargest[s]) {
      std::span<const std::uint16_t> members = family_.members[id];
      if (!std::includes(set.begin(), set.end(), members.begin(), members.end() - 1)) continue;
      std::span<const std::uint16_t> cutOff = family_.cut[id];
      lowest = std::min<std::size_t>(lowest, cutOff.front() >> 6);
      highest = std::max<std::size_t>(highest, cutOff.back() >> 6);
      for (std::uint16_t x : cutOff) bits_[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
  // Read off in order, leaving the bits clear for the next set.
  for (std::size_t w = lowest; w <= highest && w < bits_.size(); ++w) {
    for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1) {
      cut.push_back(static_cast<std::uint16_t>(w * 64 + __builtin_ctzll(word)));
    }
    bits_[w] = 0;
  }
}

void FamilyCut::SetPrefix(std::span<const std::uint16_t> prefix) {
  assert(static_cast<int>(prefix.size()) < family_.maxSize);
  prefix_.assign(prefix.begin(), prefix.end());
  prefixCut_.words.assign(bits_.size(), 0);
  Of(prefix, prefixList_);
  for (std::uint16_t x : prefixList_) prefixCut_.Set(x);
}

void FamilyCut::WithLast(int last, SectorBits& cut) {
  assert(prefix_.empty() || last > prefix_.back());
  cut.words = prefixCut_.words;
  for (int id : family_.byLargest[last]) {
    std::span<const std::uint16_t> members = family_.members[id];
    if (std::includes(prefix_.begin(), prefix_.end(), members.begin(), members.end() - 1)) {
      for (std::uint16_t x : family_.cut[id]) cut.Set(x);
    }
  }
}

int MarkReached(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                std::vector<std::uint8_t>& reached, std::vector<std::uint16_t>& queue) {
  std::fill(reached.begin(), reached.end(), 0);
  int head = 0;
  int tail = 0;
  reached[center] = 1;
  queue[tail++] = static_cast<std::uint16_t>(center);
  while (head < tail) {
    const int s = queue[head++];
    if (closed[s]) continue;
    for (const int t : g.succ[s]) {
      if (!reached[t]) {
        reached[t] = 1;
        queue[tail++] = static_cast<std::uint16_t>(t);
      }
    }
  }
  return tail;
}

void BatchCutSearch::Of(std::span<const std::span<const std::uint16_t>> sets,
                        std::vector<std::uint16_t>* cuts) {
  const int count = static_cast<int>(sets.size());
  assert(count >= 1 && count <= kBatch);
  const std::uint64_t all = count == kBatch ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  for (int j = 0; j < count; ++j) {
    for (std::uint16_t s : sets[j]) closedMask_[s] |= std::uint64_t{1} << j;
  }
  std::fill(reachedMask_.begin(), reachedMask_.end(), 0);
  const std::size_t ring = queue_.size();
  std::size_t head = 0;
  std::size_t size = 0;
  reachedMask_[center_] = all;
  queue_[0] = static_cast<std::uint16_t>(center_);
  queued_[center_] = 1;
  size = 1;
  while (size > 0) {
    const int s = queue_[head];
    head = head + 1 == ring ? 0 : head + 1;
    --size;
    queued_[s] = 0;
    const std::uint64_t leaving = reachedMask_[s] & ~closedMask_[s];
    if (leaving == 0) continue;
    for (const int t : g_.succ[s]) {
      if ((leaving & ~reachedMask_[t]) == 0) continue;
      reachedMask_[t] |= leaving;
      if (!queued_[t]) {
        queued_[t] = 1;
        std::size_t tail = head + size;
        if (tail >= ring) tail -= ring;
        queue_[tail] = static_cast<std::uint16_t>(t);
        ++size;
      }
    }
  }
  for (int j = 0; j < count; ++j) {
    cuts[j].clear();
    for (std::uint16_t s : sets[j]) closedMask_[s] = 0;
  }
  for (int s = 1; s <= g_.sectorCount; ++s) {
    if (!base_[s]) continue;
    for (std::uint64_t missing = all & ~reachedMask_[s]; missing != 0; missing &= missing - 1) {
      cuts[__builtin_ctzll(missing)].push_back(static_cast<std::uint16_t>(s));
    }
  }
}

SeparatorFamily FindSeparatorFamily(const WarpGraph& g, int center, int maxSize, int threads,
                                    std::uint64_t budget) {
  assert(center >= 1 && center <= g.sectorCount && maxSize >= 1 && maxSize <= MaxCutVertices);
  const int n = g.sectorCount;
  if (threads <= 0) threads = AvailableThreads();
  std::vector<std::uint8_t> base(n + 1, 0);
  std::vector<std::uint16_t> queue(n + 1);
  MarkReached(g, center, std::vector<std::uint8_t>(n + 1, 0), base, queue);

  // Step 1: every reached sector's separators, sectors shared out in turn.
  std::vector<std::vector<Separator>> found(threads);
  std::atomic<int> nextSector{1};
  std::atomic<std::uint64_t> examined{0};
  std::atomic<bool> givenUp{false};
  auto search = [&](int t) {
    RegionSearch regions(g, center, maxSize);
    for (int x; !givenUp && (x = nextSector.fetch_add(1)) <= n;) {
      if (x != center && base[x]) regions.FindFor(x, found[t]);
      if (budget != 0 && (examined += regions.TakeExamined()) > budget) givenUp = true;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(search, t);
  search(0);
  for (std::thread& th : pool) th.join();
  pool.clear();
  if (givenUp) {
    SeparatorFamily incomplete;
    incomplete.maxSize = maxSize;
    incomplete.complete = false;
    return incomplete;
  }

  // Step 2: one entry per separator, which several sectors share.
  std::vector<Separator> all;
  for (auto& list : found) all.insert(all.end(), list.begin(), list.end());
  found.clear();
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());

  // Step 3: what each separator cuts off.
  std::vector<std::vector<std::uint16_t>> cuts(all.size());
  std::atomic<std::size_t> nextSeparator{0};
  auto cutOff = [&] {
    CutSearch search(g, center, base);
    for (std::size_t i; (i = nextSeparator.fetch_add(1)) < all.size();) {
      const Separator& sep = all[i];
      search.Of(std::span(sep.sectors.data(), sep.size), cuts[i]);
    }
  };
  for (int t = 1; t < threads; ++t) pool.emplace_back(cutOff);
  cutOff();
  for (std::thread& th : pool) th.join();

  SeparatorFamily family;
  family.maxSize = maxSize;
  family.byLargest.resize(n + 1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    family.members.Add(std::span<const std::uint16_t>(all[i].sectors.data(), all[i].size));
    family.cut.Add(cuts[i]);
    family.byLargest[all[i].sectors[all[i].size - 1]].push_back(static_cast<int>(i));
  }
  return family;
}

}  // namespace quoralt
