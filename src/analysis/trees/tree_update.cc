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

// How many entries an array by number or by sector holds.
std::size_t Slots(int sectorCount) { return static_cast<std::size_t>(sectorCount) + 2; }

}  // namespace

TreeUpdate::Prepared::Prepared(int sectorCount, std::uint32_t epochLimit)
    : order(sectorCount, epochLimit), paths(sectorCount), largestHigher(Slots(sectorCount)) {
  bySize.reserve(Slots(sectorCount));
}

TreeUpdate::Changes::Changes(std::size_t size, std::uint32_t epochLimit)
    : stamp(std::min(epochLimit, kStampLimit)),
      idomStamp(size),
      newIdom(size),
      sizeStamp(size),
      newSize(size) {
  changedIdoms.reserve(size);
  moved.reserve(size);
  touched.reserve(size);
}

TreeUpdate::Candidates::Candidates(std::size_t size)
    : chainChild(size), state(size), liveFromChain(size), moving(size) {
  list.reserve(size);
  stack.reserve(size);
}

TreeUpdate::SiblingSearch::SiblingSearch(std::size_t size)
    : preorder(size),
      vertex(size + 1),
      ancestor(size + 1),
      semi(size + 1),
      label(size + 1),
      idom(size + 1),
      stack(size + 1),
      next(size + 1) {}

TreeUpdate::Evaluation::Evaluation(std::size_t size, std::uint32_t epochLimit)
    : queue(size),
      dependents(size),
      dependencyOf(4 * size),
      dependencyNext(4 * size),
      mark(epochLimit),
      dependMark(size),
      markStamp(size),
      chainIndex(size),
      chain(size) {}

TreeUpdate::Patch::Patch(std::size_t size) : depth(size), hangs(size, Hangs::kStays) {}

TreeUpdate::Listing::Listing(std::size_t size, std::uint32_t epochLimit)
    : listed(size), stamp(epochLimit) {
  places.reserve(size);
  hanging.reserve(size);
  roots.reserve(size);
}

TreeUpdate::TreeUpdate(int sectorCount, std::uint32_t epochLimit)
    : prepared_(sectorCount, epochLimit),
      changes_(Slots(sectorCount), epochLimit),
      candidates_(Slots(sectorCount)),
      search_(Slots(sectorCount)),
      settle_(Slots(sectorCount), epochLimit),
      patch_(Slots(sectorCount)),
      listing_(Slots(sectorCount), epochLimit) {}

void TreeUpdate::Prepare(const WarpGraph& g, DominatorTree& tree,
                         const std::vector<std::uint8_t>& closed) {
  g_ = &g;
  tree_ = &tree;
  preparedBuild_ = tree.buildCount();
  n_ = tree.reachedCount();
  tree.EnsureTreeOrder();
  const DominatorTree::ByIndex t(tree);
  for (int y = 1; y <= n_; ++y) changes_.newIdom[y] = static_cast<std::uint16_t>(t.IdomOf(y));
  changes_.changedIdoms.clear();
  prepared_.order.Build(g, tree, closed);
  prepared_.paths.Build(tree, prepared_.order);

  // The largest subtree among the sectors numbered higher than each sector.
  const int sectors = g.sectorCount;
  prepared_.largestHigher[sectors] = 0;
  for (int s = sectors; s >= 1; --s) {
    const int number = t.NumberOf(s);
    const int size = number > 1 ? t.SubtreeSize(number) : 0;
    prepared_.largestHigher[s - 1] = std::max<int>(prepared_.largestHigher[s], size);
  }
  prepared_.bySizeReady = false;  // listed when CollectLarger first needs it
}

TreeUpdate::Closed TreeUpdate::Close(int member, int threshold, bool mayDecline) {
  assert(tree_ != nullptr && PreparedFor(*tree_));
  const DominatorTree::ByIndex t(*tree_);
  assert(t.NumberOf(member) > 1 && g_->OutDegree(member) != 0);
  changes_.stamp.Advance([&] {
    std::fill(changes_.idomStamp.begin(), changes_.idomStamp.end(), 0);
    std::fill(changes_.sizeStamp.begin(), changes_.sizeStamp.end(), 0);
    std::fill(candidates_.moving.begin(), candidates_.moving.end(), 0);
    std::fill(candidates_.state.begin(), candidates_.state.end(), 0);
  });
  listing_.placesListed = false;
  // Undo what the last Close changed.
  for (int y : changes_.changedIdoms) changes_.newIdom[y] = static_cast<std::uint16_t>(t.IdomOf(y));
  changes_.changedIdoms.clear();
  for (int x : changes_.moved) patch_.hangs[x] = Hangs::kStays;
  changes_.moved.clear();
  const int u = t.NumberOf(member);
  changes_.removedRoot = u;
  changes_.removedPosition = t.TreePosition(u);
  changes_.removedSize = t.SubtreeSize(u);
  changes_.reachedCount = n_ - (t.SubtreeSize(u) - 1);
  // A first bound on what can move, from weights worked out in Prepare.
  if (threshold > 0) {
    int movable = 0;
    for (int x = u; x != 1; x = t.IdomOf(x))
      movable += prepared_.paths.MovableBelow(x) + prepared_.paths.UnsafeBelow(t.IdomOf(x));
    if (prepared_.largestHigher[member] + movable <= threshold) return Closed::kNothingPasses;
  }
  candidates_.list.clear();
  for (int x = u; x != 1; x = t.IdomOf(x)) AddCandidates(x, t.IdomOf(x));

  if (!candidates_.list.empty()) {
    // Which candidates move at all is settled between siblings; then only
    // those that move get their new dominators from the sectors.
    SettleSiblings();
    if (threshold > 0) {
      // Only what moves gains anything, and it takes no more than its subtree.
      int weight = 0;
      for (int c : candidates_.list) weight += t.SubtreeSize(c);
      if (prepared_.largestHigher[member] + weight <= threshold) return Closed::kNothingPasses;
    }
    const int moving = static_cast<int>(candidates_.list.size());
    if (mayDecline && moving > kFewMoved && moving > n_ / kSectorsPerMoved)
      return Closed::kBuildCheaper;
    SortCandidates();
    Settle();
    for (int c : candidates_.list) {
      if (Idom(c) == kUnknown) Inconsistent("a candidate is not reached");
      if (Idom(c) != t.IdomOf(c)) changes_.moved.push_back(c);
    }
  }
  PatchSizes();
  return Closed::kUpdated;
}

void TreeUpdate::SortCandidates() {
  if (candidates_.list.size() > 24 && n_ < 1024) {
    // Numbers are below 1024: sort through a bit set on the stack.
    std::uint64_t words[16] = {};
    for (int c : candidates_.list) words[c >> 6] |= std::uint64_t{1} << (c & 63);
    candidates_.list.clear();
    ForEachSector(words, 0, 16, [this](std::size_t c) {
      candidates_.list.push_back(static_cast<std::uint16_t>(c));
    });
    return;
  }
  if (candidates_.list.size() > 24) {
    std::sort(candidates_.list.begin(), candidates_.list.end());
    return;
  }
  for (std::size_t i = 1; i < candidates_.list.size(); ++i) {
    const std::uint16_t c = candidates_.list[i];
    std::size_t j = i;
    for (; j > 0 && candidates_.list[j - 1] > c; --j) candidates_.list[j] = candidates_.list[j - 1];
    candidates_.list[j] = c;
  }
}

// A work list over the candidates in search order, where a candidate mostly
// comes after what decides it. Each evaluation notes the candidates it
// passed; when one of them changes, those that passed it are looked at
// again. A candidate back at its old dominator is there for good: values
// only rise, and never above that.
void TreeUpdate::Settle() {
  const DominatorTree::ByIndex t(*tree_);
  settle_.work.clear();
  settle_.dependencies = 1;  // entry 0 ends a list
  for (int c : candidates_.list) {
    SetIdom(c, kUnknown);
    settle_.dependents[c] = 0;
    settle_.queue[c] = Queue::kQueued;
    settle_.work.push_back(c);
  }
  std::size_t evaluations = 0;
  for (std::size_t next = 0; next < settle_.work.size(); ++next) {
    if (++evaluations > static_cast<std::size_t>(n_) * n_ + 16) Inconsistent("no fixed point");
    const int c = settle_.work[next];
    settle_.queue[c] = Queue::kIdle;
    const int m = Meet(c);
    if (m == t.IdomOf(c)) settle_.queue[c] = Queue::kSettled;
    if (m == 0 || m == Idom(c)) continue;
    SetIdom(c, m);
    for (std::uint32_t d = settle_.dependents[c]; d != 0; d = settle_.dependencyNext[d]) {
      const int x = settle_.dependencyOf[d];
      if (settle_.queue[x] == Queue::kIdle) {
        settle_.queue[x] = Queue::kQueued;
        settle_.work.push_back(static_cast<std::uint16_t>(x));
      }
    }
    settle_.dependents[c] = 0;
  }
}

// Notes that x's evaluation passed candidate y, once per evaluation.
void TreeUpdate::Depend(int x, int y) {
  if (settle_.dependMark[y] == settle_.mark.value()) return;
  settle_.dependMark[y] = settle_.mark.value();
  if (settle_.dependencies >= settle_.dependencyOf.size()) {
    settle_.dependencyOf.resize(2 * settle_.dependencyOf.size());
    settle_.dependencyNext.resize(settle_.dependencyOf.size());
  }
  settle_.dependencyOf[settle_.dependencies] = static_cast<std::uint16_t>(x);
  settle_.dependencyNext[settle_.dependencies] = settle_.dependents[y];
  settle_.dependents[y] = settle_.dependencies++;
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
// So the affected candidates, listed in candidates_.affected and flagged
// kAffected, are the unordered ones and those they reach through
// candidates. Also sets candidates_.liveFromChain for the candidates that
// the chain's children enter.
void TreeUpdate::FindAffected() {
  const DominatorTree::ByIndex t(*tree_);
  candidates_.affected.clear();
  for (int ua = changes_.removedRoot; ua != 1; ua = t.IdomOf(ua)) {
    for (int y : prepared_.order.EdgesFrom(ua)) {
      if (!IsCandidate(y)) continue;
      const bool live = ua != changes_.removedRoot && StillEnteredFrom(ua, y);
      candidates_.liveFromChain[y] = live;
      if (live || prepared_.order.FromParent(y)) continue;
      if (!HasEdgesFromBothSides(ua, y)) MarkAffected(y);
    }
    const int a = t.IdomOf(ua);
    for (int y : prepared_.paths.UnsafeChildren(a)) {
      if (prepared_.paths.Unordered(y)) MarkAffected(y);
    }
  }
  for (std::size_t i = 0; i < candidates_.affected.size(); ++i) {
    const int c = candidates_.affected[i];
    for (int y : prepared_.order.EdgesFrom(c)) MarkAffected(y);
  }
}

// Whether a warp still comes into y from what is left of ua's subtree.
bool TreeUpdate::StillEnteredFrom(int ua, int y) const {
  const DominatorTree::ByIndex t(*tree_);
  for (int p : prepared_.order.Predecessors(y)) {
    if (t.InSubtree(p, ua) && !InClosed(p)) return true;
  }
  return false;
}

// Whether y has sibling edges from before it and after it in the order,
// not counting the one from ua.
bool TreeUpdate::HasEdgesFromBothSides(int ua, int y) const {
  bool before = false;
  bool after = false;
  for (int z : prepared_.order.EdgesInto(y)) {
    if (z == ua) continue;
    (prepared_.order.Position(z) < prepared_.order.Position(y) ? before : after) = true;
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
  const std::uint32_t fresh = changes_.stamp.value() << 3;
  // Whether the edge s -> y leads to an affected candidate not yet searched.
  auto leadsOn = [&](int s, int y) {
    return candidates_.state[y] == fresh + kCandidate + kAffected &&
           (s != candidates_.chainChild[y] || candidates_.liveFromChain[y]);
  };
  std::uint16_t* vertex = search_.vertex.data();
  std::uint16_t* ancestor = search_.ancestor.data();
  std::uint16_t* semi = search_.semi.data();
  std::uint16_t* label = search_.label.data();
  std::uint16_t* idom = search_.idom.data();
  std::uint16_t* stack = search_.stack.data();
  const std::uint16_t** next = search_.next.data();  // per depth: the next edge to follow
  int numbered = 1;
  vertex[1] = ancestor[1] = idom[1] = 0;
  semi[1] = label[1] = 1;
  // Gives w the next number, hung from the search number `parent`.
  auto number = [&](int w, int parent) {
    candidates_.state[w] |= kSearched;
    const auto i = static_cast<std::uint16_t>(++numbered);
    search_.preorder[w] = i;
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
    next[depth++] = prepared_.order.EdgesFrom(root).data();
    while (depth > 0) {
      const int v = stack[depth - 1];
      const std::uint16_t*& e = next[depth - 1];
      const std::uint16_t* end =
          prepared_.order.EdgesFrom(v).data() + prepared_.order.EdgesFrom(v).size();
      while (e != end && !leadsOn(v, *e)) ++e;
      if (e == end) {
        --depth;
        continue;
      }
      const int w = *e++;
      number(w, search_.preorder[v]);
      stack[depth] = static_cast<std::uint16_t>(w);
      next[depth++] = prepared_.order.EdgesFrom(w).data();
    }
  };
  for (int c : candidates_.affected) {
    if (prepared_.order.FromParent(c) && candidates_.state[c] == fresh + kCandidate + kAffected)
      searchFrom(c, 1);
    for (int s : prepared_.order.EdgesInto(c)) {
      if ((candidates_.state[s] & (kAffected | kSearched)) == 0 ||
          candidates_.state[s] >> 3 != changes_.stamp.value()) {
        if (s == candidates_.chainChild[c] && !candidates_.liveFromChain[c]) continue;
        candidates_.state[s] = fresh;
        searchFrom(s, 1);
      }
    }
  }
  for (int c : candidates_.affected) {
    if (candidates_.state[c] != fresh + kCandidate + kAffected + kSearched)
      Inconsistent("a candidate is not reached");
  }
  return numbered;
}

// Semi-NCA's steps 2 and 3 (semi_nca.h) on what NumberAffected numbered. A
// sibling that is no affected candidate has the root for its only
// predecessor. What does not hang from the root moves: those stay in
// candidates_.list, marked in candidates_.moving.
void TreeUpdate::KeepThoseThatMove(int numbered) {
  const std::uint16_t* vertex = search_.vertex.data();
  std::uint16_t* idom = search_.idom.data();
  SemiNca(numbered,
          {search_.ancestor.data(), search_.semi.data(), search_.label.data(), idom,
           search_.stack.data()},
          [&](int i, auto&& visit) {
            const int c = vertex[i];
            if ((candidates_.state[c] & kAffected) && !prepared_.order.FromParent(c)) {
              for (int s : prepared_.order.EdgesInto(c)) {
                if (s != candidates_.chainChild[c] || candidates_.liveFromChain[c])
                  visit(search_.preorder[s]);
              }
            } else {
              visit(1);
            }
          });
  candidates_.list.clear();
  for (int i = 2; i <= numbered; ++i) {
    if (idom[i] != 1) {
      candidates_.moving[vertex[i]] = changes_.stamp.value();
      candidates_.list.push_back(vertex[i]);
    }
  }
}

// Adds the children of `a` whose two paths from `a` may run through `ua`,
// the child on the closed sector's chain, and those without sound paths.
void TreeUpdate::AddCandidates(int ua, int a) {
  auto add = [&](int y) {
    if (candidates_.state[y] == (changes_.stamp.value() << 3) + kCandidate || y == ua) return;
    candidates_.state[y] = (changes_.stamp.value() << 3) + kCandidate;
    candidates_.list.push_back(static_cast<std::uint16_t>(y));
    candidates_.chainChild[y] = static_cast<std::uint16_t>(ua);
  };
  for (int tree = 0; tree < 2; ++tree) {
    const CompactLists& children =
        tree == 0 ? prepared_.paths.lowTree() : prepared_.paths.highTree();
    candidates_.stack.clear();
    candidates_.stack.push_back(static_cast<std::uint16_t>(ua));
    while (!candidates_.stack.empty()) {
      const int y = candidates_.stack.back();
      candidates_.stack.pop_back();
      for (std::uint16_t child : children[y]) {
        add(child);
        candidates_.stack.push_back(child);
      }
    }
  }
  for (int y : prepared_.paths.UnsafeChildren(a)) add(y);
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
  for (int p : prepared_.order.Predecessors(x)) {
    if (InClosed(p)) continue;  // the closed sector or what it cuts off
    if (best < 0) {
      // The first counted predecessor: mark its chain up to top.
      int length = 0;
      for (int y = p;;) {
        if (length > n_) Inconsistent("a cycle");
        settle_.chain[length] = static_cast<std::uint16_t>(y);
        settle_.markStamp[y] = mark;
        settle_.chainIndex[y] = static_cast<std::uint16_t>(length++);
        if (y == top) {
          best = 0;
          topIndex = length - 1;
          break;
        }
        if (candidates_.moving[y] == changes_.stamp.value()) Depend(x, y);
        y = Idom(y);
        if (y == kUnknown || y == 0) break;
      }
      if (best < 0) mark = NextMark();
      continue;
    }
    int steps = 0;
    for (int y = p;;) {
      if (++steps > n_ + 1) Inconsistent("a cycle");
      if (settle_.markStamp[y] == mark) {
        best = std::max<int>(best, settle_.chainIndex[y]);
        // Nothing lies above top: x keeps its old dominator.
        if (best == topIndex) return top;
        break;
      }
      if (candidates_.moving[y] == changes_.stamp.value()) Depend(x, y);
      y = Idom(y);
      if (y == kUnknown || y == 0) break;
    }
  }
  if (best < 0) return 0;
  if (settle_.markStamp[x] == mark && settle_.chainIndex[x] >= best) return 0;
  return settle_.chain[best];
}

// Sizes of the new tree: u's strict subtree leaves u's chain, then each
// sector that moved takes its subtree from its old chain to its new one.
// Moving them in order of their new depth keeps the tree a tree all along.
void TreeUpdate::PatchSizes() {
  const DominatorTree::ByIndex t(*tree_);
  changes_.touched.clear();
  const int u = changes_.removedRoot;
  const int lost = t.SubtreeSize(u) - 1;
  if (lost > 0) {
    for (int y = u; y != 0; y = t.IdomOf(y)) AddSize(y, -lost);
  }
  if (changes_.moved.empty()) return;
  for (int x : changes_.moved) {
    int depth = 0;
    for (int y = Idom(x); y != 0; y = Idom(y)) ++depth;
    patch_.depth[x] = static_cast<std::uint16_t>(depth);
    patch_.hangs[x] = Hangs::kFromOld;
  }
  std::sort(changes_.moved.begin(), changes_.moved.end(),
            [&](int a, int b) { return patch_.depth[a] < patch_.depth[b]; });
  // Until it is moved, a moved sector still hangs from its old dominator.
  auto parentNow = [&](int y) {
    return patch_.hangs[y] == Hangs::kFromOld ? t.IdomOf(y) : Idom(y);
  };
  for (int x : changes_.moved) {
    const int size = Size(x);
    for (int y = t.IdomOf(x); y != 0; y = parentNow(y)) AddSize(y, -size);
    patch_.hangs[x] = Hangs::kFromNew;
    for (int y = Idom(x); y != 0; y = parentNow(y)) {
      AddSize(y, size);
      changes_.touched.push_back(static_cast<std::uint16_t>(y));
    }
  }
}

void TreeUpdate::CollectLarger(int threshold, std::vector<TreeNumber>& numbers) {
  const DominatorTree::ByIndex t(*tree_);
  listing_.stamp.Advance([&] { std::fill(listing_.listed.begin(), listing_.listed.end(), 0); });
  const std::uint32_t listStamp = listing_.stamp.value();
  if (!prepared_.bySizeReady) {
    prepared_.bySize.clear();
    for (int y = 2; y <= n_; ++y) {
      if (t.SubtreeSize(y) >= 2) prepared_.bySize.push_back(static_cast<std::uint16_t>(y));
    }
    std::sort(prepared_.bySize.begin(), prepared_.bySize.end(),
              [&](int a, int b) { return t.SubtreeSize(a) > t.SubtreeSize(b); });
    prepared_.bySizeReady = true;
  }
  for (int y : prepared_.bySize) {
    if (t.SubtreeSize(y) <= threshold) break;
    if (!Removed(y) && Size(y) > threshold) numbers.push_back(AsNumber(y));
  }
  for (int y : changes_.touched) {
    if (y == 1 || t.SubtreeSize(y) > threshold || Size(y) <= threshold) continue;
    if (listing_.listed[y] == listStamp) continue;
    listing_.listed[y] = listStamp;
    numbers.push_back(AsNumber(y));
  }
}

void TreeUpdate::ListPlacesThatDiffer() {
  const DominatorTree::ByIndex t(*tree_);
  listing_.places.clear();
  listing_.hanging.clear();
  listing_.places.push_back(
      {t.TreePosition(changes_.removedRoot), changes_.removedRoot, Place::kClosed});
  for (int x : changes_.moved) {
    listing_.places.push_back({t.TreePosition(x), x, Place::kMoved});
    listing_.hanging.emplace_back(static_cast<std::uint16_t>(Idom(x)),
                                  static_cast<std::uint16_t>(x));
  }
  std::sort(listing_.hanging.begin(), listing_.hanging.end());
  // A moved sector's own place is listed already, and what hangs from it
  // is hung when it is.
  for (std::size_t i = 0; i < listing_.hanging.size(); ++i) {
    const int y = listing_.hanging[i].first;
    if ((i == 0 || listing_.hanging[i - 1].first != y) && patch_.hangs[y] == Hangs::kStays)
      listing_.places.push_back({t.TreePosition(y), y, Place::kHangsMoved});
  }
  std::sort(
      listing_.places.begin(), listing_.places.end(),
      [](const PlaceThatDiffers& a, const PlaceThatDiffers& b) { return a.position < b.position; });
  listing_.placesListed = true;
}

void TreeUpdate::AppendStrictSubtree(TreeNumber number, std::vector<int>& sectors) {
  const DominatorTree::ByIndex t(*tree_);
  const int root = Index(number);
  assert(root != 0 && !Removed(root));
  if (root == changes_.removedRoot) return;
  if (!listing_.placesListed) ListPlacesThatDiffer();
  auto add = [&](int y) { sectors.push_back(t.SectorAt(y)); };
  // Each subtree on listing_.roots is walked below its root, whose sector is
  // listed already (or is `number` itself); what hangs from it is added
  // and walked in turn.
  auto hangFrom = [&](int y) {
    auto it = std::lower_bound(listing_.hanging.begin(), listing_.hanging.end(),
                               std::pair<std::uint16_t, std::uint16_t>(y, 0));
    for (; it != listing_.hanging.end() && it->first == y; ++it) {
      add(it->second);
      listing_.roots.push_back(it->second);
    }
  };
  listing_.roots.clear();
  listing_.roots.push_back(static_cast<std::uint16_t>(root));
  while (!listing_.roots.empty()) {
    const int w = listing_.roots.back();
    listing_.roots.pop_back();
    hangFrom(w);
    int position = t.TreePosition(w) + 1;
    const int end = t.TreePosition(w) + t.SubtreeSize(w);
    auto place =
        std::lower_bound(listing_.places.begin(), listing_.places.end(), position,
                         [](const PlaceThatDiffers& p, int at) { return p.position < at; });
    for (;;) {
      const int stop =
          place != listing_.places.end() && place->position < end ? place->position : end;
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
      while (place != listing_.places.end() && place->position < position) ++place;
    }
  }
}

}  // namespace quoralt
