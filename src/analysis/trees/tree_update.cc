#include "analysis/trees/tree_update.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "analysis/graph/sector_bits.h"
#include "analysis/trees/semi_nca.h"

namespace quoralt {
namespace {

[[noreturn]] void Inconsistent(const char* what) {
  throw std::logic_error(std::string("dominator tree update: ") + what);
}

}  // namespace

TreeUpdate::TreeUpdate(int sectorCount, std::uint32_t epochLimit)
    : order_(sectorCount, epochLimit),
      paths_(sectorCount),
      stamp_(std::min(epochLimit, kStampLimit)),
      listStamp_(epochLimit),
      mark_(epochLimit) {
  const std::size_t size = sectorCount + 2;
  idomStamp_.resize(size);
  newIdom_.resize(size);
  sizeStamp_.resize(size);
  newSize_.resize(size);
  seen_.resize(size);
  largestHigher_.resize(size);
  chainChild_.resize(size);
  dependents_.resize(size);
  dependMark_.resize(size);
  queued_.resize(size);
  state_.resize(size);
  liveFromChain_.resize(size);
  preorder_.resize(size);
  searchNext_.resize(size + 1);
  searchVertex_.resize(size + 1);
  searchAncestor_.resize(size + 1);
  searchSemi_.resize(size + 1);
  searchLabel_.resize(size + 1);
  searchIdom_.resize(size + 1);
  searchStack_.resize(size + 1);
  dependencyOf_.resize(4 * size);
  dependencyNext_.resize(4 * size);
  listed_.resize(size);
  markStamp_.resize(size);
  markIndex_.resize(size);
  chain_.resize(size);
  done_.resize(size);
  bySize_.reserve(size);
  candidates_.reserve(size);
  changedIdoms_.reserve(size);
  moved_.reserve(size);
  touched_.reserve(size);
  stack_.reserve(size);
  places_.reserve(size);
  hanging_.reserve(size);
  roots_.reserve(size);
}

void TreeUpdate::Prepare(const WarpGraph& g, DominatorTree& tree,
                         const std::vector<std::uint8_t>& closed) {
  g_ = &g;
  tree_ = &tree;
  preparedBuild_ = tree.buildCount();
  n_ = tree.reachedCount();
  tree.EnsureTreeOrder();
  const DominatorTree::ByIndex t(tree);
  for (int y = 1; y <= n_; ++y) newIdom_[y] = static_cast<std::uint16_t>(t.IdomOf(y));
  changedIdoms_.clear();
  order_.Build(g, tree, closed);
  paths_.Build(tree, order_);

  // The largest subtree among the sectors numbered higher than each sector.
  const int sectors = g.sectorCount;
  largestHigher_[sectors] = 0;
  for (int s = sectors; s >= 1; --s) {
    const int number = t.NumberOf(s);
    const int size = number > 1 ? t.SubtreeSize(number) : 0;
    largestHigher_[s - 1] = std::max<int>(largestHigher_[s], size);
  }
  bySizeReady_ = false;  // listed when CollectLarger first needs it
}

bool TreeUpdate::Close(int member, int threshold) {
  assert(tree_ != nullptr && PreparedFor(*tree_));
  const DominatorTree::ByIndex t(*tree_);
  assert(t.NumberOf(member) > 1 && g_->OutDegree(member) != 0);
  stamp_.Advance([&] {
    std::fill(idomStamp_.begin(), idomStamp_.end(), 0);
    std::fill(sizeStamp_.begin(), sizeStamp_.end(), 0);
    std::fill(seen_.begin(), seen_.end(), 0);
    std::fill(state_.begin(), state_.end(), 0);
  });
  placesListed_ = false;
  // Undo what the last Close changed.
  for (int y : changedIdoms_) newIdom_[y] = static_cast<std::uint16_t>(t.IdomOf(y));
  changedIdoms_.clear();
  const int u = t.NumberOf(member);
  removedRoot_ = u;
  removedPosition_ = t.TreePosition(u);
  removedSize_ = t.SubtreeSize(u);
  reachedCount_ = n_ - (t.SubtreeSize(u) - 1);
  // A first bound on what can move, from weights worked out in Prepare.
  if (threshold > 0) {
    int movable = 0;
    for (int x = u; x != 1; x = t.IdomOf(x))
      movable += paths_.MovableBelow(x) + paths_.UnsafeBelow(t.IdomOf(x));
    if (largestHigher_[member] + movable <= threshold) return false;
  }
  candidates_.clear();
  for (int x = u; x != 1; x = t.IdomOf(x)) AddCandidates(x, t.IdomOf(x));

  moved_.clear();
  if (!candidates_.empty()) {
    // Which candidates move at all is settled between siblings; then only
    // those that move get their new dominators from the sectors.
    SettleSiblings();
    if (threshold > 0) {
      // Only what moves gains anything, and it takes no more than its subtree.
      int weight = 0;
      for (int c : candidates_) weight += t.SubtreeSize(c);
      if (largestHigher_[member] + weight <= threshold) return false;
    }
    SortCandidates();
    Settle();
    for (int c : candidates_) {
      if (Idom(c) == kUnknown) Inconsistent("a candidate is not reached");
      if (Idom(c) != t.IdomOf(c)) moved_.push_back(c);
    }
  }
  PatchSizes();
  return true;
}

void TreeUpdate::SortCandidates() {
  if (candidates_.size() > 24 && n_ < 1024) {
    // Numbers are below 1024: sort through a bit set on the stack.
    std::uint64_t words[16] = {};
    for (int c : candidates_) words[c >> 6] |= std::uint64_t{1} << (c & 63);
    candidates_.clear();
    ForEachSector(words, 0, 16,
                  [this](std::size_t c) { candidates_.push_back(static_cast<std::uint16_t>(c)); });
    return;
  }
  if (candidates_.size() > 24) {
    std::sort(candidates_.begin(), candidates_.end());
    return;
  }
  for (std::size_t i = 1; i < candidates_.size(); ++i) {
    const std::uint16_t c = candidates_[i];
    std::size_t j = i;
    for (; j > 0 && candidates_[j - 1] > c; --j) candidates_[j] = candidates_[j - 1];
    candidates_[j] = c;
  }
}

// A work list over the candidates in search order, where a candidate mostly
// comes after what decides it. Each evaluation notes the candidates it
// passed; when one of them changes, those that passed it are looked at
// again. A candidate back at its old dominator is there for good: values
// only rise, and never above that.
void TreeUpdate::Settle() {
  const DominatorTree::ByIndex t(*tree_);
  work_.clear();
  dependencies_ = 1;  // entry 0 ends a list
  for (int c : candidates_) {
    SetIdom(c, kUnknown);
    dependents_[c] = 0;
    queued_[c] = 1;
    work_.push_back(c);
  }
  std::size_t evaluations = 0;
  for (std::size_t next = 0; next < work_.size(); ++next) {
    if (++evaluations > static_cast<std::size_t>(n_) * n_ + 16) Inconsistent("no fixed point");
    const int c = work_[next];
    queued_[c] = 0;
    const int m = Meet(c);
    if (m == t.IdomOf(c)) queued_[c] = 2;
    if (m == 0 || m == Idom(c)) continue;
    SetIdom(c, m);
    for (std::uint32_t d = dependents_[c]; d != 0; d = dependencyNext_[d]) {
      const int x = dependencyOf_[d];
      if (queued_[x] == 0) {
        queued_[x] = 1;
        work_.push_back(static_cast<std::uint16_t>(x));
      }
    }
    dependents_[c] = 0;
  }
}

// Notes that x's evaluation passed candidate y, once per evaluation.
void TreeUpdate::Depend(int x, int y) {
  if (dependMark_[y] == mark_.value()) return;
  dependMark_[y] = mark_.value();
  if (dependencies_ >= dependencyOf_.size()) {
    dependencyOf_.resize(2 * dependencyOf_.size());
    dependencyNext_.resize(dependencyOf_.size());
  }
  dependencyOf_[dependencies_] = static_cast<std::uint16_t>(x);
  dependencyNext_[dependencies_] = dependents_[y];
  dependents_[y] = dependencies_++;
}

// Keeps among the candidates only those that move. Candidate x keeps its
// parent a unless one sibling dominates it in a's sibling graph, once the
// sibling on the closed sector's chain has lost the warps of what is cut
// off. That graph stands for the sectors exactly: a subtree is entered only
// at its root, and everything in it is reached from there inside it. A
// sibling that is no candidate keeps a, so it may as well hang from a
// directly. All parents on the chain become one root, which their groups
// share without an edge between them, and Semi-NCA runs on the candidates
// that can be affected and the siblings that enter them, in three steps:
// finding the affected candidates, numbering them in a depth-first search
// (Semi-NCA's step 1), and Semi-NCA's steps 2 and 3.
void TreeUpdate::SettleSiblings() {
  FindAffected();
  const int numbered = NumberAffected();
  KeepThoseThatMove(numbered);
}

// Call a child unordered when it has no warp from its parent and lacks a
// sibling edge from before it or one from after it in the order. Whatever
// moves is reached from an unordered candidate that moves, through
// candidates that move. Otherwise take the sibling c that comes to
// dominate some of those left out, and of those it dominates the first and
// the last in the order. Each edge into them comes from c or from
// something else that c dominates; the first has an edge from before it,
// which must come from c, and the last one from after it, also from c: c
// would stand both before and after them. A child gets unordered only by
// losing the edge from the chain, or was so from the start.
//
// So the affected candidates, listed in reach_ and flagged kAffected, are
// the unordered ones and those they reach through candidates. Also sets
// liveFromChain_ for the candidates that the chain's children enter.
void TreeUpdate::FindAffected() {
  const DominatorTree::ByIndex t(*tree_);
  reach_.clear();
  for (int ua = removedRoot_; ua != 1; ua = t.IdomOf(ua)) {
    for (int y : order_.EdgesFrom(ua)) {
      if (!IsCandidate(y)) continue;
      const bool live = ua != removedRoot_ && StillEnteredFrom(ua, y);
      liveFromChain_[y] = live;
      if (live || order_.FromParent(y)) continue;
      if (!HasEdgesFromBothSides(ua, y)) MarkAffected(y);
    }
    const int a = t.IdomOf(ua);
    for (int y : paths_.UnsafeChildren(a)) {
      if (paths_.Unordered(y)) MarkAffected(y);
    }
  }
  for (std::size_t i = 0; i < reach_.size(); ++i) {
    const int c = reach_[i];
    for (int y : order_.EdgesFrom(c)) MarkAffected(y);
  }
}

// Whether a warp still comes into y from what is left of ua's subtree.
bool TreeUpdate::StillEnteredFrom(int ua, int y) const {
  const DominatorTree::ByIndex t(*tree_);
  for (int p : order_.Predecessors(y)) {
    if (t.InSubtree(p, ua) && !InClosed(p)) return true;
  }
  return false;
}

// Whether y has sibling edges from before it and after it in the order,
// not counting the one from ua.
bool TreeUpdate::HasEdgesFromBothSides(int ua, int y) const {
  bool before = false;
  bool after = false;
  for (int z : order_.EdgesInto(y)) {
    if (z == ua) continue;
    (order_.Position(z) < order_.Position(y) ? before : after) = true;
  }
  return before && after;
}

// Semi-NCA's step 1 on the graph of the affected candidates, the siblings
// that enter them hanging from the root, and the root (number 1): numbers
// them in depth-first preorder, with an explicit stack. The root's
// successors are the affected candidates with a warp from their parent and
// every other sibling that enters one. A warp that the sibling on the
// closed sector's chain has lost does not count. Returns the count
// numbered, the root included.
int TreeUpdate::NumberAffected() {
  const std::uint32_t fresh = stamp_.value() << 3;
  // Whether the edge s -> y leads to an affected candidate not yet searched.
  auto leadsOn = [&](int s, int y) {
    return state_[y] == fresh + kCandidate + kAffected &&
           (s != chainChild_[y] || liveFromChain_[y]);
  };
  std::uint16_t* vertex = searchVertex_.data();
  std::uint16_t* ancestor = searchAncestor_.data();
  std::uint16_t* semi = searchSemi_.data();
  std::uint16_t* label = searchLabel_.data();
  std::uint16_t* idom = searchIdom_.data();
  std::uint16_t* stack = searchStack_.data();
  const std::uint16_t** next = searchNext_.data();  // per depth: the next edge to follow
  int numbered = 1;
  vertex[1] = ancestor[1] = idom[1] = 0;
  semi[1] = label[1] = 1;
  // Gives w the next number, hung from the search number `parent`.
  auto number = [&](int w, int parent) {
    state_[w] |= kSearched;
    const auto i = static_cast<std::uint16_t>(++numbered);
    preorder_[w] = i;
    vertex[i] = static_cast<std::uint16_t>(w);
    ancestor[i] = idom[i] = static_cast<std::uint16_t>(parent);
    semi[i] = label[i] = i;
  };
  // Numbers `root`, hung from the search number `parent`, and what it
  // leads on to.
  auto searchFrom = [&](int root, int parent) {
    number(root, parent);
    int depth = 0;
    stack[depth] = static_cast<std::uint16_t>(root);
    next[depth++] = order_.EdgesFrom(root).data();
    while (depth > 0) {
      const int v = stack[depth - 1];
      const std::uint16_t*& e = next[depth - 1];
      const std::uint16_t* end = order_.EdgesFrom(v).data() + order_.EdgesFrom(v).size();
      while (e != end && !leadsOn(v, *e)) ++e;
      if (e == end) {
        --depth;
        continue;
      }
      const int w = *e++;
      number(w, preorder_[v]);
      stack[depth] = static_cast<std::uint16_t>(w);
      next[depth++] = order_.EdgesFrom(w).data();
    }
  };
  for (int c : reach_) {
    if (order_.FromParent(c) && state_[c] == fresh + kCandidate + kAffected) searchFrom(c, 1);
    for (int s : order_.EdgesInto(c)) {
      if ((state_[s] & (kAffected | kSearched)) == 0 || state_[s] >> 3 != stamp_.value()) {
        if (s == chainChild_[c] && !liveFromChain_[c]) continue;
        state_[s] = fresh;
        searchFrom(s, 1);
      }
    }
  }
  for (int c : reach_) {
    if (state_[c] != fresh + kCandidate + kAffected + kSearched)
      Inconsistent("a candidate is not reached");
  }
  return numbered;
}

// Semi-NCA's steps 2 and 3 (semi_nca.h) on what NumberAffected numbered. A
// sibling that is no affected candidate has the root for its only
// predecessor. What does not hang from the root moves: those stay in
// candidates_, marked in seen_.
void TreeUpdate::KeepThoseThatMove(int numbered) {
  const std::uint16_t* vertex = searchVertex_.data();
  std::uint16_t* idom = searchIdom_.data();
  SemiNca(
      numbered,
      {searchAncestor_.data(), searchSemi_.data(), searchLabel_.data(), idom, searchStack_.data()},
      [&](int i, auto&& visit) {
        const int c = vertex[i];
        if ((state_[c] & kAffected) && !order_.FromParent(c)) {
          for (int s : order_.EdgesInto(c)) {
            if (s != chainChild_[c] || liveFromChain_[c]) visit(preorder_[s]);
          }
        } else {
          visit(1);
        }
      });
  candidates_.clear();
  for (int i = 2; i <= numbered; ++i) {
    if (idom[i] != 1) {
      seen_[vertex[i]] = stamp_.value();
      candidates_.push_back(vertex[i]);
    }
  }
}

// Adds the children of `a` whose two paths from `a` may run through `ua`,
// the child on the closed sector's chain, and those without sound paths.
void TreeUpdate::AddCandidates(int ua, int a) {
  auto add = [&](int y) {
    if (state_[y] == (stamp_.value() << 3) + kCandidate || y == ua) return;
    state_[y] = (stamp_.value() << 3) + kCandidate;
    candidates_.push_back(static_cast<std::uint16_t>(y));
    chainChild_[y] = static_cast<std::uint16_t>(ua);
  };
  for (int tree = 0; tree < 2; ++tree) {
    const CompactLists& children = tree == 0 ? paths_.lowTree() : paths_.highTree();
    stack_.clear();
    stack_.push_back(static_cast<std::uint16_t>(ua));
    while (!stack_.empty()) {
      const int y = stack_.back();
      stack_.pop_back();
      for (std::uint16_t child : children[y]) {
        add(child);
        stack_.push_back(child);
      }
    }
  }
  for (int y : paths_.UnsafeChildren(a)) add(y);
}

// The nearest common ancestor, in the tree as it stands, of x's open,
// reached predecessors outside x's subtree; predecessors whose dominators
// are still unknown do not count. 0 when none counts, or when the answer
// would not lie above x (x then keeps what it has). x's old dominator
// still dominates every such predecessor, so no walk goes past it. Every
// candidate a walk passes is noted as one x depends on.
int TreeUpdate::Meet(int x) {
  const DominatorTree::ByIndex t(*tree_);
  const int top = t.IdomOf(x);
  int best = -1;
  int topIndex = -1;
  std::uint32_t mark = NextMark();
  for (int p : order_.Predecessors(x)) {
    if (InClosed(p)) continue;  // the closed sector or what it cuts off
    if (best < 0) {
      // The first counted predecessor: mark its chain up to top.
      int length = 0;
      for (int y = p;;) {
        if (length > n_) Inconsistent("a cycle");
        chain_[length] = static_cast<std::uint16_t>(y);
        markStamp_[y] = mark;
        markIndex_[y] = static_cast<std::uint16_t>(length++);
        if (y == top) {
          best = 0;
          topIndex = length - 1;
          break;
        }
        if (seen_[y] == stamp_.value()) Depend(x, y);
        y = Idom(y);
        if (y == kUnknown || y == 0) break;
      }
      if (best < 0) mark = NextMark();
      continue;
    }
    int steps = 0;
    for (int y = p;;) {
      if (++steps > n_ + 1) Inconsistent("a cycle");
      if (markStamp_[y] == mark) {
        best = std::max<int>(best, markIndex_[y]);
        // Nothing lies above top: x keeps its old dominator.
        if (best == topIndex) return top;
        break;
      }
      if (seen_[y] == stamp_.value()) Depend(x, y);
      y = Idom(y);
      if (y == kUnknown || y == 0) break;
    }
  }
  if (best < 0) return 0;
  if (markStamp_[x] == mark && markIndex_[x] >= best) return 0;
  return chain_[best];
}

// Sizes of the new tree: u's strict subtree leaves u's chain, then each
// sector that moved takes its subtree from its old chain to its new one.
// Moving them in order of their new depth keeps the tree a tree all along.
void TreeUpdate::PatchSizes() {
  const DominatorTree::ByIndex t(*tree_);
  touched_.clear();
  const int u = removedRoot_;
  const int lost = t.SubtreeSize(u) - 1;
  if (lost > 0) {
    for (int y = u; y != 0; y = t.IdomOf(y)) AddSize(y, -lost);
  }
  if (moved_.empty()) return;
  for (int x : moved_) {
    int depth = 0;
    for (int y = Idom(x); y != 0; y = Idom(y)) ++depth;
    markIndex_[x] = static_cast<std::uint16_t>(depth);
    done_[x] = 1;
  }
  std::sort(moved_.begin(), moved_.end(),
            [&](int a, int b) { return markIndex_[a] < markIndex_[b]; });
  // Until it is moved, a moved sector still hangs from its old dominator.
  auto parentNow = [&](int y) { return done_[y] == 1 ? t.IdomOf(y) : Idom(y); };
  for (int x : moved_) {
    const int size = Size(x);
    for (int y = t.IdomOf(x); y != 0; y = parentNow(y)) AddSize(y, -size);
    done_[x] = 2;
    for (int y = Idom(x); y != 0; y = parentNow(y)) {
      AddSize(y, size);
      touched_.push_back(static_cast<std::uint16_t>(y));
    }
  }
  for (int x : moved_) done_[x] = 0;
}

void TreeUpdate::CollectLarger(int threshold, std::vector<TreeNumber>& numbers) {
  const DominatorTree::ByIndex t(*tree_);
  listStamp_.Advance([&] { std::fill(listed_.begin(), listed_.end(), 0); });
  const std::uint32_t listStamp = listStamp_.value();
  if (!bySizeReady_) {
    bySize_.clear();
    for (int y = 2; y <= n_; ++y) {
      if (t.SubtreeSize(y) >= 2) bySize_.push_back(static_cast<std::uint16_t>(y));
    }
    std::sort(bySize_.begin(), bySize_.end(),
              [&](int a, int b) { return t.SubtreeSize(a) > t.SubtreeSize(b); });
    bySizeReady_ = true;
  }
  for (int y : bySize_) {
    if (t.SubtreeSize(y) <= threshold) break;
    if (!Removed(y) && Size(y) > threshold) numbers.push_back(AsNumber(y));
  }
  for (int y : touched_) {
    if (y == 1 || t.SubtreeSize(y) > threshold || Size(y) <= threshold) continue;
    if (listed_[y] == listStamp) continue;
    listed_[y] = listStamp;
    numbers.push_back(AsNumber(y));
  }
}

void TreeUpdate::ListPlacesThatDiffer() {
  const DominatorTree::ByIndex t(*tree_);
  places_.clear();
  hanging_.clear();
  places_.push_back({t.TreePosition(removedRoot_), removedRoot_, Place::kClosed});
  for (int x : moved_) {
    places_.push_back({t.TreePosition(x), x, Place::kMoved});
    hanging_.emplace_back(static_cast<std::uint16_t>(Idom(x)), static_cast<std::uint16_t>(x));
  }
  std::sort(hanging_.begin(), hanging_.end());
  // A moved sector's own place is listed already, and what hangs from it
  // is hung when it is.
  for (int x : moved_) done_[x] = 1;
  for (std::size_t i = 0; i < hanging_.size(); ++i) {
    const int y = hanging_[i].first;
    if ((i == 0 || hanging_[i - 1].first != y) && done_[y] == 0)
      places_.push_back({t.TreePosition(y), y, Place::kHangsMoved});
  }
  for (int x : moved_) done_[x] = 0;
  std::sort(
      places_.begin(), places_.end(),
      [](const PlaceThatDiffers& a, const PlaceThatDiffers& b) { return a.position < b.position; });
  placesListed_ = true;
}

void TreeUpdate::AppendStrictSubtree(TreeNumber number, std::vector<int>& sectors) {
  const DominatorTree::ByIndex t(*tree_);
  const int root = Index(number);
  assert(root != 0 && !Removed(root));
  if (root == removedRoot_) return;
  if (!placesListed_) ListPlacesThatDiffer();
  auto add = [&](int y) { sectors.push_back(t.SectorAt(y)); };
  // Each subtree on roots_ is walked below its root, whose sector is
  // listed already (or is `number` itself); what hangs from it is added
  // and walked in turn.
  auto hangFrom = [&](int y) {
    auto it = std::lower_bound(hanging_.begin(), hanging_.end(),
                               std::pair<std::uint16_t, std::uint16_t>(y, 0));
    for (; it != hanging_.end() && it->first == y; ++it) {
      add(it->second);
      roots_.push_back(it->second);
    }
  };
  roots_.clear();
  roots_.push_back(static_cast<std::uint16_t>(root));
  while (!roots_.empty()) {
    const int w = roots_.back();
    roots_.pop_back();
    hangFrom(w);
    int position = t.TreePosition(w) + 1;
    const int end = t.TreePosition(w) + t.SubtreeSize(w);
    auto place =
        std::lower_bound(places_.begin(), places_.end(), position,
                         [](const PlaceThatDiffers& p, int at) { return p.position < at; });
    for (;;) {
      const int stop = place != places_.end() && place->position < end ? place->position : end;
      for (; position < stop; ++position) sectors.push_back(t.SectorAt(t.AtTreePosition(position)));
      if (stop == end) break;
      const int y = place->number;
      switch (place->place) {
        case Place::kMoved:  // hangs elsewhere now
          position += t.SubtreeSize(y);
          break;
        case Place::kClosed:  // reached, and leads nowhere
          add(y);
          position += t.SubtreeSize(y);
          break;
        case Place::kHangsMoved:
          add(y);
          hangFrom(y);
          ++position;
          break;
      }
      while (place != places_.end() && place->position < position) ++place;
    }
  }
}

}  // namespace quoralt
