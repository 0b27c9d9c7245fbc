#include "analysis/separators/separator_family.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <limits>
#include <utility>

#include "analysis/engine/engine.h"
#include "analysis/engine/threads.h"
#include "analysis/separators/cut_search.h"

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
//
// The search keeps, for every sector, its depth: the fewest warps from the
// center to it without entering the region and without leaving a separator
// member. A branch only takes such ways away, so the depths are brought up
// to date for the sectors whose shortest ways passed the sector decided,
// and each change is logged to be undone when the branch is left. The flow
// that counts the disjoint ways into the region is kept the same way.
class RegionSearch {
 public:
  RegionSearch(const WarpGraph& g, int center, int maxSize)
      : g_(g),
        center_(center),
        maxSize_(maxSize),
        inRegion_(g.sectorCount + 1, 0),
        inSeparator_(g.sectorCount + 1, 0),
        warpFromCenter_(g.sectorCount + 1, 0),
        depth_(g.sectorCount + 1, Unreached),
        changeLimit_(static_cast<std::size_t>(g.sectorCount) / 8 + 2),
        fresh_(g.sectorCount + 1, Unreached),
        queue_(g.sectorCount + 1),
        mark_(g.sectorCount + 1, 0),
        internalFlow_(g.sectorCount + 1, 0),
        edgeFlow_(g.succ.itemCount(), 0),
        seen_(2 * (g.sectorCount + 1), 0),
        parent_(2 * (g.sectorCount + 1), 0),
        parentEdge_(2 * (g.sectorCount + 1), 0),
        predEdge_(g.pred.itemCount(), 0) {
    for (const int t : g.succ[center]) warpFromCenter_[t] = 1;
    SearchDepths(depth_);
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
  static constexpr int Unreached = std::numeric_limits<int>::max();

  // Where a state stands: the sizes of region, separator and the logs.
  // Going back to it truncates all four (the region may have grown by
  // sectors a choice forced).
  struct Mark {
    std::size_t region = 0;
    std::size_t separator = 0;
    std::size_t depthLog = 0;
    std::size_t flowLog = 0;
  };
  struct Frame {
    int sector;   // the undecided sector this frame decides
    int next;     // 0: try it in the separator, 1: in the region, 2: done
    int applied;  // which of the two is in effect now (0: neither)
    Mark before;  // the state before the choice
  };
  void PushFrame(int sector) {
    stack_.push_back(
        {sector, 0, 0, {region_.size(), separator_.size(), depthLog_.size(), flowLog_.size()}});
  }
  void Truncate(const Mark& to) {
    while (region_.size() > to.region) {
      inRegion_[region_.back()] = 0;
      region_.pop_back();
    }
    while (separator_.size() > to.separator) {
      inSeparator_[separator_.back()] = 0;
      separator_.pop_back();
    }
    while (depthLog_.size() > to.depthLog) {
      depth_[depthLog_.back().first] = depthLog_.back().second;
      depthLog_.pop_back();
    }
    while (flowLog_.size() > to.flowLog) {
      const FlowChange& change = flowLog_.back();
      (change.edge ? edgeFlow_ : internalFlow_)[change.index] = change.before;
      flowLog_.pop_back();
    }
  }

  // Sets `depth` to the depths of the present region and separator, from
  // scratch. Each search for a sector starts from those with nothing in
  // either (set once) and leaves them as they were.
  void SearchDepths(std::vector<int>& depth);
  // Brings the depths up to date after the reached sector p stopped being
  // left (it joined the separator), or stopped being reached (the region).
  void Disconnect(int p, bool unreached);
  // The depths searched again from the center, each change logged: for a
  // choice that changes more than changeLimit_ depths, the cheaper way.
  void Redo();
  void SetDepth(int s, int depth) {
    depthLog_.emplace_back(s, depth_[s]);
    depth_[s] = depth;
  }
  void NextMark() {
    markStamp_ += 2;
    if (markStamp_ < 2) {  // wrapped: no sector may look marked by the new stamp
      std::fill(mark_.begin(), mark_.end(), 0);
      markStamp_ = 2;
    }
  }

  // The next sector to decide, or 0 when the state is a dead end (the
  // center enters the region, or no separator within the size is left) or
  // complete (then its separator is reported when minimal).
  int Examine(std::vector<Separator>& found);
  // Sector-disjoint ways from the center into the region that avoid the
  // separator, counted up to `limit` (augmenting paths over sectors split
  // into an entry and an exit with room for one way). The flow is kept
  // from state to state, so a count only adds ways to those found already;
  // a choice first mends it (CutWays).
  int DisjointWays(int limit);
  bool AddWay();
  void Push(int from, int to, std::uint32_t edge);
  // The flow through p after p joined the region or the separator. The
  // flow parts into ways from the center to the region and cycles (a way
  // found later may turn part of an earlier one into a cycle), each sector
  // on at most one. A cycle through p is dropped; so is a way through p
  // that joined the separator, while one through p that joined the region
  // now ends at p.
  void CutWays(int p, bool separator);
  void SetSectorFlow(int v, std::uint8_t flow) {
    flowLog_.push_back({static_cast<std::uint32_t>(v), false, internalFlow_[v]});
    internalFlow_[v] = flow;
  }
  void SetEdgeFlow(std::uint32_t e, std::uint8_t flow) {
    flowLog_.push_back({e, true, edgeFlow_[e]});
    edgeFlow_[e] = flow;
  }
  void NextStamp() {
    stamp_ += 2;
    if (stamp_ < 2) {  // wrapped: no state may look seen by the new stamp
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 2;
    }
  }

  const WarpGraph& g_;
  const int center_;
  const int maxSize_;
  std::vector<std::uint8_t> inRegion_;
  std::vector<std::uint8_t> inSeparator_;
  std::vector<std::uint8_t> warpFromCenter_;
  std::vector<int> region_;
  std::vector<int> separator_;
  // The depth of every sector (Unreached for the region's), and the log of
  // (sector, earlier depth) to undo changes with.
  std::vector<int> depth_;
  std::vector<std::pair<int, int>> depthLog_;
  std::size_t changeLimit_;
  std::vector<int> fresh_;  // Redo's depths
  std::vector<std::uint16_t> queue_;
  // Disconnect's marks: markStamp_ for a sector whose depth may change,
  // markStamp_ + 1 for one whose depth does change.
  std::vector<std::uint32_t> mark_;
  std::uint32_t markStamp_ = 0;
  std::vector<int> level_;
  std::vector<int> nextLevel_;
  std::vector<int> changed_;
  std::vector<std::pair<int, int>> heap_;  // (depth, sector), the least on top
  // The flow: a way passes sector v when internalFlow_[v], and warp e
  // (a place in the flat order of g_.succ) when edgeFlow_[e]; each is 0 or
  // 1. The log of changes (with the value before) undoes them.
  struct FlowChange {
    std::uint32_t index;
    bool edge;
    std::uint8_t before;
  };
  std::vector<std::uint8_t> internalFlow_;
  std::vector<std::uint8_t> edgeFlow_;
  std::vector<FlowChange> flowLog_;
  // Search states 2v (entry of v) and 2v + 1 (exit of v). AddWay searches
  // from both ends at once; seen_ holds stamp_ for a state reached from the
  // center and stamp_ + 1 for one that reaches the region.
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
  std::vector<int> parent_;
  std::vector<std::uint32_t> parentEdge_;
  std::vector<int> forward_;
  std::vector<int> backward_;
  std::vector<std::uint32_t> predEdge_;  // for pred entry i, the index of the same warp in succ
  std::vector<Frame> stack_;
  std::uint64_t examined_ = 0;
};

void RegionSearch::FindFor(int x, std::vector<Separator>& found) {
  region_.assign(1, x);
  inRegion_[x] = 1;
  stack_.clear();
  if (!warpFromCenter_[x]) Disconnect(x, true);
  if (int v = Examine(found)) PushFrame(v);
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.applied != 0) Truncate(f.before);
    f.applied = 0;
    if (f.next == 0) {
      f.next = 1;
      if (static_cast<int>(separator_.size()) < maxSize_) {
        f.applied = 1;
        inSeparator_[f.sector] = 1;
        separator_.push_back(f.sector);
        Disconnect(f.sector, false);
        CutWays(f.sector, true);
        if (int v = Examine(found)) PushFrame(v);
        continue;
      }
    }
    if (f.next == 1) {
      f.next = 2;
      f.applied = 2;
      inRegion_[f.sector] = 1;
      region_.push_back(f.sector);
      // Where the center warps into the region, Examine stops at once.
      if (!warpFromCenter_[f.sector]) Disconnect(f.sector, true);
      CutWays(f.sector, false);
      if (int v = Examine(found)) PushFrame(v);
      continue;
    }
    stack_.pop_back();
  }
  Truncate(Mark{});
}

void RegionSearch::SearchDepths(std::vector<int>& depth) {
  std::fill(depth.begin(), depth.end(), Unreached);
  int tail = 0;
  depth[center_] = 0;
  queue_[tail++] = static_cast<std::uint16_t>(center_);
  for (int head = 0; head < tail; ++head) {
    const int s = queue_[head];
    if (inSeparator_[s]) continue;
    for (const int t : g_.succ[s]) {
      if (!inRegion_[t] && depth[t] == Unreached) {
        depth[t] = depth[s] + 1;
        queue_[tail++] = static_cast<std::uint16_t>(t);
      }
    }
  }
}

void RegionSearch::Redo() {
  SearchDepths(fresh_);
  for (int s = 1; s <= g_.sectorCount; ++s) {
    if (fresh_[s] != depth_[s]) SetDepth(s, fresh_[s]);
  }
}

// A sector keeps its depth d when a sector at depth d - 1 that it is
// entered from keeps its own and may still be left; so the sectors that
// change are found one depth at a time from p's warps. Their new depths
// come from the sectors that kept theirs, in order of depth (a search by
// least depth first, as every warp counts one).
void RegionSearch::Disconnect(int p, bool unreached) {
  const int from = depth_[p];
  if (from == Unreached) return;
  if (unreached) SetDepth(p, Unreached);
  NextMark();
  const std::uint32_t mayChange = markStamp_;
  const std::uint32_t changes = markStamp_ + 1;
  changed_.clear();
  level_.clear();
  for (const int t : g_.succ[p]) {
    if (depth_[t] == from + 1 && mark_[t] < mayChange) {
      mark_[t] = mayChange;
      level_.push_back(t);
    }
  }
  // The region's sectors are unreached and separator members are never
  // left, so neither keeps a sector's depth.
  auto keepsDepth = [&](int s, int depth) {
    return depth_[s] == depth && !inSeparator_[s] && mark_[s] != changes;
  };
  for (int depth = from + 1; !level_.empty(); ++depth) {
    nextLevel_.clear();
    for (const int t : level_) {
      bool kept = false;
      for (const int s : g_.pred[t]) {
        if (keepsDepth(s, depth - 1)) {
          kept = true;
          break;
        }
      }
      if (kept) continue;
      if (changed_.size() >= changeLimit_) {
        Redo();
        return;
      }
      mark_[t] = changes;
      changed_.push_back(t);
      if (inSeparator_[t]) continue;
      for (const int u : g_.succ[t]) {
        if (depth_[u] == depth + 1 && mark_[u] < mayChange) {
          mark_[u] = mayChange;
          nextLevel_.push_back(u);
        }
      }
    }
    std::swap(level_, nextLevel_);
  }
  heap_.clear();
  auto later = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return a.first > b.first;
  };
  for (const int t : changed_) {
    int best = Unreached;
    for (const int s : g_.pred[t]) {
      if (mark_[s] != changes && depth_[s] != Unreached && !inSeparator_[s]) {
        best = std::min(best, depth_[s] + 1);
      }
    }
    SetDepth(t, best);
    if (best != Unreached) heap_.emplace_back(best, t);
  }
  std::make_heap(heap_.begin(), heap_.end(), later);
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const auto [depth, t] = heap_.back();
    heap_.pop_back();
    if (depth != depth_[t] || inSeparator_[t]) continue;
    for (const int u : g_.succ[t]) {
      if (mark_[u] == changes && depth_[u] > depth + 1) {
        depth_[u] = depth + 1;  // logged already, when its change began
        heap_.emplace_back(depth + 1, u);
        std::push_heap(heap_.begin(), heap_.end(), later);
      }
    }
  }
}

int RegionSearch::Examine(std::vector<Separator>& found) {
  ++examined_;
  if (warpFromCenter_[region_.back()]) return 0;
  // A minimal separator's members are all reached (a way to one through
  // the region would reach x), so an unreached member is a dead end and an
  // unreached undecided sector belongs to the region: it joins it at once,
  // and so may the sectors with warps into it (they keep every depth).
  for (int s : separator_) {
    if (depth_[s] == Unreached) return 0;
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
      if (depth_[p] == Unreached) {
        inRegion_[p] = 1;
        region_.push_back(p);
        CutWays(p, false);  // no way from the center passes p; a cycle may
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

int RegionSearch::DisjointWays(int limit) {
  int ways = 0;
  for (std::uint32_t e = g_.succ.First(center_); e < g_.succ.First(center_ + 1); ++e) {
    ways += edgeFlow_[e];
  }
  while (ways < limit && AddWay()) ++ways;
  return ways;
}

void RegionSearch::CutWays(int p, bool separator) {
  if (!internalFlow_[p]) return;
  SetSectorFlow(p, 0);
  for (int v = p;;) {  // on from p to the region
    int w = 0;
    for (std::uint32_t e = g_.succ.First(v); e < g_.succ.First(v + 1); ++e) {
      if (edgeFlow_[e]) {
        SetEdgeFlow(e, 0);
        w = g_.succ.Item(e);
        break;
      }
    }
    assert(w != 0);
    if (w == p) return;  // a cycle
    if (inRegion_[w]) break;
    SetSectorFlow(w, 0);
    v = w;
  }
  if (!separator) return;
  for (int v = p;;) {  // back from p to the center
    int u = 0;
    for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1); ++i) {
      if (edgeFlow_[predEdge_[i]]) {
        SetEdgeFlow(predEdge_[i], 0);
        u = g_.pred.Item(i);
        break;
      }
    }
    assert(u != 0);
    if (u == center_) break;
    SetSectorFlow(u, 0);
    v = u;
  }
}

// One augmenting path, searched breadth first from the center's exit
// forward and from the region's entries backward at once, always on the
// side with fewer states waiting: the way found is the same kind, but a
// side that runs dry ends the search, and near a small cut one side does
// so soon. Residual steps: from an exit along every warp (to a sector not
// in the separator, nor the center) or back through a used sector; from a
// free sector's entry to its exit; from a used sector's entry back along
// the warp its way came in by.
bool RegionSearch::AddWay() {
  NextStamp();
  const std::uint32_t fromCenter = stamp_;
  const std::uint32_t toRegion = stamp_ + 1;
  const int source = 2 * center_ + 1;
  forward_.assign(1, source);
  seen_[source] = fromCenter;
  backward_.clear();
  for (const int z : region_) {
    seen_[2 * z] = toRegion;
    parent_[2 * z] = -1;
    backward_.push_back(2 * z);
  }
  // The step where the two searches meet, from a state reached from the
  // center to one that reaches the region.
  int meetFrom = -1;
  int meetTo = -1;
  std::uint32_t meetEdge = 0;
  auto forwardStep = [&](int from, int to, std::uint32_t edge) {
    if (seen_[to] == fromCenter) return;
    if (seen_[to] == toRegion) {
      meetFrom = from, meetTo = to, meetEdge = edge;
      return;
    }
    seen_[to] = fromCenter;
    parent_[to] = from;
    parentEdge_[to] = edge;
    forward_.push_back(to);
  };
  auto backwardStep = [&](int from, int to, std::uint32_t edge) {
    if (seen_[from] == toRegion) return;
    if (seen_[from] == fromCenter) {
      meetFrom = from, meetTo = to, meetEdge = edge;
      return;
    }
    seen_[from] = toRegion;
    parent_[from] = to;
    parentEdge_[from] = edge;
    backward_.push_back(from);
  };
  std::size_t forwardHead = 0;
  std::size_t backwardHead = 0;
  while (meetFrom < 0) {
    const std::size_t forwardLeft = forward_.size() - forwardHead;
    const std::size_t backwardLeft = backward_.size() - backwardHead;
    if (forwardLeft == 0 || backwardLeft == 0) return false;
    if (forwardLeft <= backwardLeft) {
      const int state = forward_[forwardHead++];
      const int v = state >> 1;
      if (state & 1) {  // exit of v
        for (std::uint32_t e = g_.succ.First(v); e < g_.succ.First(v + 1) && meetFrom < 0; ++e) {
          const int w = g_.succ.Item(e);
          if (!inSeparator_[w] && w != center_) forwardStep(state, 2 * w, e);
        }
        if (meetFrom < 0 && v != center_ && internalFlow_[v]) forwardStep(state, 2 * v, 0);
      } else if (!internalFlow_[v]) {  // entry of a free sector
        forwardStep(state, 2 * v + 1, 0);
      } else {  // entry of a used sector
        for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1); ++i) {
          if (edgeFlow_[predEdge_[i]]) {
            forwardStep(state, 2 * g_.pred.Item(i) + 1, predEdge_[i]);
            break;
          }
        }
      }
    } else {
      const int state = backward_[backwardHead++];
      const int v = state >> 1;
      if (!(state & 1)) {  // entry of v: from the exits of the sectors warping in
        for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1) && meetFrom < 0; ++i) {
          const int u = g_.pred.Item(i);
          if (!inSeparator_[u] && !inRegion_[u]) backwardStep(2 * u + 1, state, predEdge_[i]);
        }
        if (meetFrom < 0 && internalFlow_[v]) backwardStep(2 * v + 1, state, 0);
      } else {  // exit of v: from its own entry when free, from where its way went
        if (!internalFlow_[v]) backwardStep(2 * v, state, 0);
        for (std::uint32_t e = g_.succ.First(v); e < g_.succ.First(v + 1) && meetFrom < 0; ++e) {
          if (edgeFlow_[e]) backwardStep(2 * g_.succ.Item(e), state, e);
        }
      }
    }
  }
  for (int state = meetFrom; state != source; state = parent_[state]) {
    Push(parent_[state], state, parentEdge_[state]);
  }
  Push(meetFrom, meetTo, meetEdge);
  for (int state = meetTo; parent_[state] >= 0; state = parent_[state]) {
    Push(state, parent_[state], parentEdge_[state]);
  }
  return true;
}

// One unit of flow along the residual step from -> to (warp `edge` when the
// two are different sectors).
void RegionSearch::Push(int from, int to, std::uint32_t edge) {
  const int u = from >> 1;
  const int v = to >> 1;
  if (u == v) {  // through v, forward (entry to exit) or back
    SetSectorFlow(v, (to & 1) ? 1 : 0);
  } else if (from & 1) {  // along a warp u -> v
    SetEdgeFlow(edge, edgeFlow_[edge] + 1);
  } else {  // back along the warp v -> u that a way used
    SetEdgeFlow(edge, edgeFlow_[edge] - 1);
  }
}

}  // namespace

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
  RunOnThreads(threads, search);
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

  // Step 3: what each separator cuts off, by searches of 64 at a time.
  std::vector<std::vector<std::uint16_t>> cuts(all.size());
  std::atomic<std::size_t> nextBatch{0};
  auto cutOff = [&](int) {
    BatchCutSearch search(g, center);
    std::span<const std::uint16_t> sets[BatchCutSearch::kBatch];
    for (std::size_t first; (first = nextBatch.fetch_add(BatchCutSearch::kBatch)) < all.size();) {
      const std::size_t count = std::min<std::size_t>(BatchCutSearch::kBatch, all.size() - first);
      for (std::size_t j = 0; j < count; ++j) {
        sets[j] =
            std::span<const std::uint16_t>(all[first + j].sectors.data(), all[first + j].size);
      }
      search.Of(std::span(sets, count), &cuts[first]);
    }
  };
  RunOnThreads(threads, cutOff);

  SeparatorFamily family;
  family.maxSize = maxSize;
  family.byLargest.resize(n + 1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    family.members.Add(std::span<const std::uint16_t>(all[i].sectors.data(), all[i].size));
    family.cut.Add(cuts[i]);
    for (std::uint16_t x : cuts[i]) {
      const std::uint32_t index = x >> 6;
      if (family.cutWords.size() == family.cutStart.back() ||
          family.cutWords.back().index != index) {
        family.cutWords.push_back({index, 0});
      }
      family.cutWords.back().bits |= std::uint64_t{1} << (x & 63);
    }
    family.cutStart.push_back(static_cast<std::uint32_t>(family.cutWords.size()));
    const std::span<const std::uint16_t> others(all[i].sectors.data(), all[i].size - 1);
    family.byLargest[all[i].sectors[all[i].size - 1]].push_back(
        {SectorSigns(others), static_cast<int>(i)});
  }
  return family;
}

}  // namespace quoralt
