#include "analysis/separators/undoable_flow.h"

#include <algorithm>
#include <cassert>
#include <deque>

namespace quoralt {

UndoableFlow::UndoableFlow(const WarpGraph& g, int center, const RegionState& state,
                           const UndoableDepths& depths, std::uint32_t epochLimit)
    : g_(g),
      center_(center),
      state_(state),
      depths_(depths),
      sectorFlow_(g.sectorCount + 1, 0),
      edgeFlow_(g.succ.itemCount(), 0),
      predEdge_(g.pred.itemCount(), 0),
      reachedBy_(2 * (g.sectorCount + 1), 0),
      epoch_(epochLimit),
      parent_(2 * (g.sectorCount + 1), 0),
      parentEdge_(2 * (g.sectorCount + 1), 0),
      noFreeWay_(g.sectorCount + 1, 0) {
  for (int w = 1; w <= g.sectorCount; ++w) {
    for (std::uint32_t i = g.pred.First(w); i < g.pred.First(w + 1); ++i) {
      const int p = g.pred.Item(i);
      for (std::uint32_t e = g.succ.First(p); e < g.succ.First(p + 1); ++e) {
        if (g.succ.Item(e) == w) predEdge_[i] = e;
      }
    }
  }
}

int UndoableFlow::DisjointWays(int limit) {
  int ways = 0;
  for (std::uint32_t e = g_.succ.First(center_); e < g_.succ.First(center_ + 1); ++e) {
    ways += edgeFlow_[e];
  }
  while (ways < limit && AddWay()) ++ways;
  return ways;
}

void UndoableFlow::CutWays(int p, bool separator) {
  if (!sectorFlow_[p]) return;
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
    if (state_.InRegion(w)) break;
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

// One augmenting path, searched breadth first from the region's entries
// backward and from the center's exit forward. The first steps are all
// taken from the region, whose free sectors mostly have a free way from
// the center (MeetByFreeWay); then always on the side with fewer states
// waiting: the way found is the same kind, but a side that runs dry ends
// the search, and near a small cut one side does so soon.
bool UndoableFlow::AddWay() {
  // Steps from the region before the sides take turns.
  constexpr std::size_t kFromRegionFirst = 64;
  StartSearch();
  std::size_t forwardHead = 0;
  std::size_t backwardHead = 0;
  for (;;) {
    const std::size_t forwardLeft = forward_.size() - forwardHead;
    const std::size_t backwardLeft = backward_.size() - backwardHead;
    if (forwardLeft == 0 || backwardLeft == 0) return false;
    const bool fromCenter = backwardHead >= kFromRegionFirst && forwardLeft <= backwardLeft;
    const bool met = fromCenter ? ExpandFromCenter(forward_[forwardHead++])
                                : ExpandToRegion(backward_[backwardHead++]);
    if (met) break;
  }
  PushPath();
  return true;
}

void UndoableFlow::StartSearch() {
  epoch_.Advance([&] {
    std::fill(reachedBy_.begin(), reachedBy_.end(), 0);
    std::fill(noFreeWay_.begin(), noFreeWay_.end(), 0);
  });
  const int source = 2 * center_ + 1;
  forward_.assign(1, source);
  reachedBy_[source] = epoch_.first();
  backward_.clear();
  for (const int z : state_.region()) {
    reachedBy_[2 * z] = epoch_.second();
    parent_[2 * z] = -1;
    backward_.push_back(2 * z);
  }
}

// The residual step from -> to, taken by the search from `side`: the state
// it reaches (`to` from the center, `from` toward the region) is queued,
// unless that search has it already; true, with the step kept, when the
// other search has it (the two meet).
template <UndoableFlow::Side side>
bool UndoableFlow::Meet(int from, int to, std::uint32_t edge) {
  constexpr bool fromCenter = side == Side::kFromCenter;
  const int reached = fromCenter ? to : from;
  const std::uint32_t own = fromCenter ? epoch_.first() : epoch_.second();
  const std::uint32_t other = fromCenter ? epoch_.second() : epoch_.first();
  if (reachedBy_[reached] == own) return false;
  if (reachedBy_[reached] == other) {
    meetFrom_ = from, meetTo_ = to, meetEdge_ = edge;
    return true;
  }
  reachedBy_[reached] = own;
  parent_[reached] = fromCenter ? from : to;
  parentEdge_[reached] = edge;
  (fromCenter ? forward_ : backward_).push_back(reached);
  // The exit of a sector no way passes, which reaches the region: a free
  // way from the center to it completes the search.
  return !fromCenter && (reached & 1) && !sectorFlow_[reached >> 1] &&
         MeetByFreeWay(reached >> 1);
}

// Walks from u, not the center, to the center down the depths through
// sectors that no way passes and that are in neither the region nor the
// separator. When the walk gets through, the states it passes join the
// search from the center and the two meet at u's exit, which the search
// toward the region has just reached; those states have not been reached
// from the region (a sector's entry is, only after its exit, and the exit
// of a sector the walk passes was never reached, or its own walk would
// have got through or marked it). Else the walk's sectors are marked, and
// the search goes on.
bool UndoableFlow::MeetByFreeWay(int u) {
  if (u == center_ || depths_.depth(u) == UndoableDepths::Unreached) return false;
  const std::uint32_t failed = epoch_.first();
  freeWay_.clear();
  for (int v = u;;) {
    const int depth = depths_.depth(v);
    int next = 0;
    std::uint32_t edge = 0;
    for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1); ++i) {
      const int w = g_.pred.Item(i);
      if (depths_.depth(w) != depth - 1) continue;
      if (w == center_ || (!sectorFlow_[w] && !state_.InSeparator(w) && !state_.InRegion(w) &&
                           noFreeWay_[w] != failed)) {
        next = w;
        edge = predEdge_[i];
        break;
      }
    }
    if (next == 0) {
      noFreeWay_[v] = failed;
      for (const auto& step : freeWay_) noFreeWay_[step.first] = failed;
      return false;
    }
    freeWay_.emplace_back(v, edge);
    if (next == center_) break;
    v = next;
  }
  int state = 2 * center_ + 1;
  for (std::size_t i = freeWay_.size(); i-- > 0;) {
    const int v = freeWay_[i].first;
    assert(reachedBy_[2 * v] != epoch_.second() && (v == u || reachedBy_[2 * v + 1] != epoch_.second()));
    parent_[2 * v] = state;
    parentEdge_[2 * v] = freeWay_[i].second;
    if (v == u) break;
    parent_[2 * v + 1] = 2 * v;
    parentEdge_[2 * v + 1] = 0;
    state = 2 * v + 1;
  }
  meetFrom_ = 2 * u, meetTo_ = 2 * u + 1, meetEdge_ = 0;
  return true;
}

// Residual steps forward: from an exit along every warp (to a sector not in
// the separator, nor the center) or back through a used sector; from a free
// sector's entry to its exit; from a used sector's entry back along the
// warp its way came in by.
bool UndoableFlow::ExpandFromCenter(int state) {
  constexpr Side side = Side::kFromCenter;
  const int v = state >> 1;
  if (state & 1) {  // exit of v
    for (std::uint32_t e = g_.succ.First(v); e < g_.succ.First(v + 1); ++e) {
      const int w = g_.succ.Item(e);
      if (!state_.InSeparator(w) && w != center_ && Meet<side>(state, 2 * w, e)) return true;
    }
    return v != center_ && sectorFlow_[v] && Meet<side>(state, 2 * v, 0);
  }
  if (!sectorFlow_[v]) return Meet<side>(state, 2 * v + 1, 0);  // entry of a free sector
  for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1); ++i) {  // of a used one
    if (edgeFlow_[predEdge_[i]]) return Meet<side>(state, 2 * g_.pred.Item(i) + 1, predEdge_[i]);
  }
  return false;
}

// The same steps taken backward, to the state they end in from where they
// begin.
bool UndoableFlow::ExpandToRegion(int state) {
  constexpr Side side = Side::kToRegion;
  const int v = state >> 1;
  if (!(state & 1)) {  // entry of v: from the exits of the sectors warping in
    for (std::uint32_t i = g_.pred.First(v); i < g_.pred.First(v + 1); ++i) {
      const int u = g_.pred.Item(i);
      if (!state_.InSeparator(u) && !state_.InRegion(u) &&
          Meet<side>(2 * u + 1, state, predEdge_[i])) {
        return true;
      }
    }
    return sectorFlow_[v] && Meet<side>(2 * v + 1, state, 0);
  }
  // exit of v: from its own entry when free, from where its way went
  if (!sectorFlow_[v] && Meet<side>(2 * v, state, 0)) return true;
  for (std::uint32_t e = g_.succ.First(v); e < g_.succ.First(v + 1); ++e) {
    if (edgeFlow_[e] && Meet<side>(2 * g_.succ.Item(e), state, e)) return true;
  }
  return false;
}

// The way the two searches found, from the center's exit to the meeting
// step and on to the region.
void UndoableFlow::PushPath() {
  const int source = 2 * center_ + 1;
  for (int state = meetFrom_; state != source; state = parent_[state]) {
    Push(parent_[state], state, parentEdge_[state]);
  }
  Push(meetFrom_, meetTo_, meetEdge_);
  for (int state = meetTo_; parent_[state] >= 0; state = parent_[state]) {
    Push(state, parent_[state], parentEdge_[state]);
  }
}

// One unit of flow along the residual step from -> to (warp `edge` when the
// two are different sectors).
void UndoableFlow::Push(int from, int to, std::uint32_t edge) {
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

namespace {

// The most sector-disjoint ways from the center into the region avoiding
// the separator, by plain augmenting paths on a residual graph built here
// (arcs in pairs, a to b at 2i and b to a at 2i + 1, listed per state).
int MaxWaysFromScratch(const WarpGraph& g, int center, const RegionState& state) {
  const int n = g.sectorCount;
  const int sink = 2 * (n + 1);
  std::vector<int> to;
  std::vector<int> room;
  std::vector<int> first(sink + 1, -1);  // each state's arcs: first, then next
  std::vector<int> next;
  auto list = [&](int from, int target, int capacity) {
    to.push_back(target);
    room.push_back(capacity);
    next.push_back(first[from]);
    first[from] = static_cast<int>(to.size()) - 1;
  };
  auto add = [&](int from, int target, int capacity = 1) {
    list(from, target, capacity);
    list(target, from, 0);
  };
  for (int v = 1; v <= n; ++v) {
    if (state.InRegion(v)) {
      add(2 * v, sink, n);  // any number of ways may end at one sector
      continue;
    }
    if (state.InSeparator(v)) continue;
    if (v != center) add(2 * v, 2 * v + 1);
    for (const int w : g.succ[v]) {
      if (w != center && !state.InSeparator(w)) add(2 * v + 1, 2 * w);
    }
  }
  int ways = 0;
  std::vector<int> via(sink + 1);
  std::deque<int> queue;
  for (;; ++ways) {
    std::fill(via.begin(), via.end(), -1);
    queue.assign(1, 2 * center + 1);
    via[2 * center + 1] = -2;
    while (!queue.empty() && via[sink] == -1) {
      const int s = queue.front();
      queue.pop_front();
      for (int a = first[s]; a >= 0; a = next[a]) {
        if (room[a] > 0 && via[to[a]] == -1) {
          via[to[a]] = a;
          queue.push_back(to[a]);
        }
      }
    }
    if (via[sink] == -1) return ways;
    for (int s = sink; via[s] >= 0; s = to[via[s] ^ 1]) {
      --room[via[s]];
      ++room[via[s] ^ 1];
    }
  }
}

}  // namespace

std::string UndoableFlow::Check(bool maximal) const {
  const int n = g_.sectorCount;
  std::vector<int> in(n + 1, 0);
  std::vector<int> out(n + 1, 0);
  for (int u = 1; u <= n; ++u) {
    for (std::uint32_t e = g_.succ.First(u); e < g_.succ.First(u + 1); ++e) {
      if (edgeFlow_[e] > 1) return "warp " + std::to_string(u) + " carries more than one way";
      in[g_.succ.Item(e)] += edgeFlow_[e];
      out[u] += edgeFlow_[e];
    }
  }
  for (int v = 1; v <= n; ++v) {
    auto at = [v] { return "sector " + std::to_string(v); };
    const int through = sectorFlow_[v];
    if (through > 1) return at() + " carries more than one way";
    if (v == center_) {
      if (through != 0 || in[v] != 0) return at() + ", the center, is entered";
    } else if (state_.InSeparator(v)) {
      if (through + in[v] + out[v] != 0) return at() + " is in the separator and on a way";
    } else if (state_.InRegion(v)) {
      if (through + out[v] != 0) return at() + " is in the region and a way leaves it";
    } else if (in[v] != through || out[v] != through) {
      return at() + ": " + std::to_string(in[v]) + " in, " + std::to_string(through) +
             " through, " + std::to_string(out[v]) + " out";
    }
  }
  if (maximal) {
    const int best = MaxWaysFromScratch(g_, center_, state_);
    if (out[center_] != best) {
      return std::to_string(out[center_]) + " ways kept, " + std::to_string(best) + " possible";
    }
  }
  return "";
}

}  // namespace quoralt
