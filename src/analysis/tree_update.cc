#include "analysis/tree_update.h"

#include <algorithm>
#include <stdexcept>

namespace quoralt {
namespace {

[[noreturn]] void Inconsistent(const char* what) {
  throw std::logic_error(std::string("dominator tree update: ") + what);
}

}  // namespace

TreeUpdate::TreeUpdate(int sectorCount) {
  const std::size_t size = sectorCount + 2;
  fromParent_.resize(size);
  inStart_.resize(size);
  predStart_.resize(size);
  label_.resize(size);
  blockSize_.resize(size);
  freeLow_.resize(size);
  groupStart_.resize(size + 1);
  group_.resize(size);
  ltAncestor_.resize(size);
  ltLabel_.resize(size);
  bucketHead_.resize(size);
  bucketNext_.resize(size);
  relative_.resize(size);
  red_.resize(size);
  blueFrom_.resize(size);
  redFrom_.resize(size);
  blueCount_.resize(size);
  redCount_.resize(size);
  blueHead_.resize(size);
  redHead_.resize(size);
  active_.resize(size);
  removedOrder_.resize(size);
  anchor_.resize(size);
  witness_.resize(size);
  low_.resize(size);
  high_.resize(size);
  lowDepth_.resize(size);
  highDepth_.resize(size);
  lowChildStart_.resize(size + 1);
  lowChild_.resize(size);
  highChildStart_.resize(size + 1);
  highChild_.resize(size);
  unsafeStart_.resize(size + 1);
  unsafe_.resize(size);
  idomStamp_.resize(size);
  newIdom_.resize(size);
  sizeStamp_.resize(size);
  newSize_.resize(size);
  seen_.resize(size);
  largestAbove_.resize(size);
  lowWeight_.resize(size);
  highWeight_.resize(size);
  movableBelow_.resize(size);
  unsafeBelow_.resize(size);
  chainChild_.resize(size);
  dependents_.resize(size);
  dependMark_.resize(size);
  queued_.resize(size);
  state_.resize(size);
  outStart_.resize(size + 1);
  liveFromChain_.resize(size);
  unordered_.resize(size);
  preorder_.resize(size);
  searchNext_.resize(size + 1);
  searchNodes_.resize(size + 1);
  searchStack_.resize(size + 1);
  dependencyOf_.resize(4 * size);
  dependencyNext_.resize(4 * size);
  listed_.resize(size);
  markStamp_.resize(size);
  markIndex_.resize(size);
  chain_.resize(size);
  done_.resize(size);
  bySize_.reserve(size);
  ready_.reserve(size);
  candidates_.reserve(size);
  changedIdoms_.reserve(size);
  moved_.reserve(size);
  touched_.reserve(size);
  stack_.reserve(size);
}

void TreeUpdate::Prepare(const WarpGraph& g, DominatorTree& tree,
                         const std::vector<std::uint8_t>& closed) {
  g_ = &g;
  tree_ = &tree;
  preparedBuild_ = tree.buildCount();
  n_ = tree.reachedCount();
  tree.EnsureTreeOrder();
  for (int y = 1; y <= n_; ++y) newIdom_[y] = static_cast<std::uint16_t>(tree.IdomOf(y));
  changedIdoms_.clear();
  DeriveSiblingEdges(closed);
  OrderSiblings();
  BuildPathTrees();

  // The largest subtree among the sectors above each sector.
  const int sectors = g.sectorCount;
  largestAbove_[sectors] = 0;
  for (int s = sectors; s >= 1; --s) {
    const int number = tree.NumberOf(s);
    const int size = number > 1 ? tree.SubtreeSize(number) : 0;
    largestAbove_[s - 1] = std::max<int>(largestAbove_[s], size);
  }
  bySizeReady_ = false;  // listed when CollectLarger first needs it
}

// Sibling edges into each y: from the child of idom(y) whose subtree holds
// a warp into y. Warps from y's own subtree, from closed sectors and from
// sectors not reached do not count.
void TreeUpdate::DeriveSiblingEdges(const std::vector<std::uint8_t>& closed) {
  const DominatorTree& t = *tree_;
  if (in_.size() < g_->pred.size()) {
    in_.resize(g_->pred.size());
    pred_.resize(g_->pred.size());
  }
  std::uint32_t count = 0;
  std::uint32_t preds = 0;
  for (int y = 2; y <= n_; ++y) {
    inStart_[y] = count;
    predStart_[y] = preds;
    const int a = t.IdomOf(y);
    fromParent_[y] = 0;
    const int w = t.SectorAt(y);
    NextMark();
    for (std::uint32_t e = g_->predStart[w], end = g_->predStart[w + 1]; e < end; ++e) {
      const int z = g_->pred[e];
      int s = t.NumberOf(z);
      if (s == 0 || closed[z]) continue;
      if (t.InSubtree(s, y)) continue;
      pred_[preds++] = static_cast<std::uint16_t>(s);
      if (s == a) {
        fromParent_[y] = 1;
        continue;
      }
      s = SiblingHolding(a, s);
      if (markStamp_[s] == mark_) continue;
      markStamp_[s] = mark_;
      in_[count++] = static_cast<std::uint16_t>(s);
    }
  }
  inStart_[n_ + 1] = count;
  inStart_[0] = inStart_[1] = 0;
  predStart_[n_ + 1] = preds;
  predStart_[0] = predStart_[1] = 0;

  // The same edges by where they come from.
  if (out_.size() < in_.size()) out_.resize(in_.size());
  std::fill(outStart_.begin(), outStart_.begin() + n_ + 2, 0);
  for (std::uint32_t e = 0; e < count; ++e) ++outStart_[in_[e] + 1];
  for (int y = 1; y <= n_ + 1; ++y) outStart_[y] += outStart_[y - 1];
  for (int y = 2; y <= n_; ++y) {
    for (std::uint32_t e = inStart_[y]; e < inStart_[y + 1]; ++e) {
      out_[outStart_[in_[e]]++] = static_cast<std::uint16_t>(y);
    }
  }
  for (int y = n_ + 1; y >= 1; --y) outStart_[y] = outStart_[y - 1];
  outStart_[0] = 0;
}

// Orders each parent's children so that every child without a warp from
// the parent has a sibling edge from before it and one from after it, by
// the construction of Georgiadis and Tarjan ("Dominator Tree Certification
// and Divergent Spanning Trees"). The depth-first search gives each child
// two in-edges, from its search parent and from the predecessor that gave
// it its semidominator; they are coloured into two spanning trees whose
// paths diverge. Children are then taken out one at a time, each when it
// is a leaf in both trees or has one child in one of them (that child is
// handed to its own parent there), and put back in reverse, each right
// next to one of its parents, on the side where the other one lies.
// Whatever this leaves unsound, BuildPathTrees finds.
void TreeUpdate::OrderSiblings() {
  const DominatorTree& t = *tree_;
  // Relative dominators: a second Lengauer-Tarjan pass over the
  // semidominators found by the build.
  for (int i = 1; i <= n_; ++i) {
    ltAncestor_[i] = 0;
    ltLabel_[i] = static_cast<std::uint16_t>(i);
    bucketHead_[i] = 0;
  }
  for (int w = n_; w >= 2; --w) {
    const int semi = t.SemiOf(w);
    bucketNext_[w] = bucketHead_[semi];
    bucketHead_[semi] = static_cast<std::uint16_t>(w);
    const int parent = t.DfsParentOf(w);
    ltAncestor_[w] = static_cast<std::uint16_t>(parent);
    // Only a child whose semidominator is not its dominator needs one.
    for (int v = bucketHead_[parent]; v != 0; v = bucketNext_[v]) {
      if (t.SemiOf(v) != t.IdomOf(v)) relative_[v] = static_cast<std::uint16_t>(LtEval(v));
    }
    bucketHead_[parent] = 0;
  }

  // The two in-edges of each child, coloured, as edges between siblings.
  for (int v = 2; v <= n_; ++v) {
    const int a = t.IdomOf(v);
    red_[v] = 0;
    const bool blue = t.SemiOf(v) == a || red_[relative_[v]];  // relative_ set when needed
    red_[v] = !blue;
    if (fromParent_[v]) {
      blueFrom_[v] = redFrom_[v] = static_cast<std::uint16_t>(a);
      continue;
    }
    const int f = t.DfsParentOf(v);
    const int g = t.SemiPredecessorOf(v);
    blueFrom_[v] = static_cast<std::uint16_t>(SiblingHolding(a, blue ? g : f));
    redFrom_[v] = static_cast<std::uint16_t>(SiblingHolding(a, blue ? f : g));
  }

  // Take the children out.
  for (int v = 1; v <= n_ + 1; ++v) {
    blueCount_[v] = redCount_[v] = 0;
    blueHead_[v] = redHead_[v] = 0;
  }
  std::uint32_t links = 0;
  auto addChild = [&](std::vector<std::uint16_t>& head, int parent, int child) {
    linkChild_[links] = static_cast<std::uint16_t>(child);
    linkNext_[links] = head[parent];
    head[parent] = static_cast<std::uint16_t>(links++);
  };
  if (linkChild_.size() < 4 * static_cast<std::size_t>(n_) + 4) {
    linkChild_.resize(4 * n_ + 4);
    linkNext_.resize(4 * n_ + 4);
  }
  links = 1;  // link 0 ends a list
  ready_.clear();
  for (int v = 2; v <= n_; ++v) {
    active_[v] = 1;
    const int a = t.IdomOf(v);
    if (blueFrom_[v] != a) {
      ++blueCount_[blueFrom_[v]];
      addChild(blueHead_, blueFrom_[v], v);
    }
    if (redFrom_[v] != a) {
      ++redCount_[redFrom_[v]];
      addChild(redHead_, redFrom_[v], v);
    }
    ready_.push_back(static_cast<std::uint16_t>(n_ + 2 - v));
  }
  int removals = 0;
  int fallback = 2;
  for (;;) {
    int v = 0;
    int anchor = 0;
    int witness = 0;
    if (ready_.empty()) {
      while (fallback <= n_ && !active_[fallback]) ++fallback;
      if (fallback > n_) break;
      v = fallback;
      anchor = witness = t.IdomOf(v);
      active_[v] = 0;
    } else {
      v = ready_.back();
      ready_.pop_back();
      if (!active_[v]) continue;
      const int a = t.IdomOf(v);
      const int b = blueFrom_[v];
      const int r = redFrom_[v];
      if (blueCount_[v] + redCount_[v] >= (b == r ? 1 : 2)) continue;
      const bool redLeaf = redCount_[v] == 0;
      anchor = redLeaf ? b : r;
      witness = redLeaf ? r : b;
      active_[v] = 0;
      if (b != a) --blueCount_[b];
      if (r != a) --redCount_[r];
      // The one child v may have, in the tree where it has one.
      std::vector<std::uint16_t>& from = redLeaf ? blueFrom_ : redFrom_;
      std::vector<std::uint16_t>& head = redLeaf ? blueHead_ : redHead_;
      std::vector<std::uint16_t>& count = redLeaf ? blueCount_ : redCount_;
      int child = 0;
      if (count[v] != 0) {
        for (int l = head[v]; l != 0; l = linkNext_[l]) {
          const int w = linkChild_[l];
          if (active_[w] && from[w] == v) {
            child = w;
            break;
          }
        }
      }
      if (child != 0) {
        from[child] = static_cast<std::uint16_t>(anchor);
        if (anchor != a) {
          ++count[anchor];
          addChild(head, anchor, child);
        }
        ready_.push_back(static_cast<std::uint16_t>(child));
      }
      // The parents lost a child; look at them again if that may free them.
      auto retry = [&](int x) {
        if (x != a && blueCount_[x] + redCount_[x] < 2)
          ready_.push_back(static_cast<std::uint16_t>(x));
      };
      retry(witness);
      retry(anchor);
    }
    removedOrder_[removals] = static_cast<std::uint16_t>(v);
    anchor_[v] = static_cast<std::uint16_t>(anchor);
    witness_[v] = static_cast<std::uint16_t>(witness);
    ++removals;
  }

  // Put them back, in reverse. Each child's block (itself and what is
  // anchored to it) has a known size, so every child gets its final
  // position at once: its block is carved from the free end of its
  // anchor's block that faces the witness, or from the parent's free run.
  for (int i = 0; i < removals; ++i) blockSize_[removedOrder_[i]] = 1;
  for (int v = 1; v <= n_; ++v) freeLow_[v] = 0;
  for (int i = 0; i < removals; ++i) {
    const int v = removedOrder_[i];
    const int a = t.IdomOf(v);
    if (anchor_[v] != a) blockSize_[anchor_[v]] += blockSize_[v];
  }
  for (int i = removals - 1; i >= 0; --i) {
    const int v = removedOrder_[i];
    const int a = t.IdomOf(v);
    const int anchor = anchor_[v];
    const int witness = witness_[v];
    const int size = blockSize_[v];
    if (anchor == a) {
      label_[v] = freeLow_[a];
      freeLow_[a] = static_cast<std::uint16_t>(freeLow_[a] + size);
    } else if (witness == a || label_[witness] < label_[anchor]) {
      label_[v] = label_[anchor];
      label_[anchor] = static_cast<std::uint16_t>(label_[anchor] + size);
    } else {
      label_[v] = static_cast<std::uint16_t>(label_[anchor] + blockSize_[anchor] - size);
    }
    // What is left of the anchor's block shrinks either way.
    if (anchor != a) blockSize_[anchor] = static_cast<std::uint16_t>(blockSize_[anchor] - size);
  }
  // label_ now holds each child's position among its siblings; list each
  // group in that order.
  std::fill(groupStart_.begin(), groupStart_.begin() + n_ + 2, 0);
  for (int v = 2; v <= n_; ++v) ++groupStart_[t.IdomOf(v) + 1];
  for (int a = 1; a <= n_ + 1; ++a) groupStart_[a] += groupStart_[a - 1];
  for (int v = 2; v <= n_; ++v) {
    group_[groupStart_[t.IdomOf(v)] + label_[v]] = static_cast<std::uint16_t>(v);
  }
}

// The child of `a` whose subtree holds `number`, or `a` itself.
int TreeUpdate::SiblingHolding(int a, int number) const {
  const DominatorTree& t = *tree_;
  int s = number;
  while (s != a && s != 0 && t.IdomOf(s) != a) s = t.IdomOf(s);
  return s == 0 ? a : s;
}

// The vertex of least semidominator on the path from v up to the root of
// its linked tree (the root excluded), compressing the path.
int TreeUpdate::LtEval(int v) {
  const DominatorTree& t = *tree_;
  if (ltAncestor_[v] == 0) return v;
  stack_.clear();
  int x = v;
  while (ltAncestor_[ltAncestor_[x]] != 0) {
    stack_.push_back(static_cast<std::uint16_t>(x));
    x = ltAncestor_[x];
  }
  while (!stack_.empty()) {
    const int y = stack_.back();
    stack_.pop_back();
    const int up = ltAncestor_[y];
    if (t.SemiOf(ltLabel_[up]) < t.SemiOf(ltLabel_[y])) ltLabel_[y] = ltLabel_[up];
    ltAncestor_[y] = ltAncestor_[up];
  }
  return ltLabel_[v];
}

// In each group the sibling edges that go up the order form one acyclic
// graph and those that go down another, both entered from the parent. A
// child keeps its parent when closing u leaves it a path from the parent
// in each, that is when the child on u's side dominates it in neither.
// So both graphs get their dominator trees (one pass in order suffices,
// as they are acyclic); 0 stands for the parent, and a depth of 0 marks a
// child that its graph does not reach, which is always looked at.
void TreeUpdate::BuildPathTrees() {
  const DominatorTree& t = *tree_;
  std::fill(lowChildStart_.begin(), lowChildStart_.begin() + n_ + 2, 0);
  std::fill(highChildStart_.begin(), highChildStart_.begin() + n_ + 2, 0);
  std::fill(unsafeStart_.begin(), unsafeStart_.begin() + n_ + 2, 0);
  for (int y = 2; y <= n_; ++y) lowDepth_[y] = highDepth_[y] = low_[y] = high_[y] = 0;
  auto meet = [](const std::vector<std::uint16_t>& idom, const std::vector<std::uint16_t>& depth,
                 int x, int y) {
    while (x != y) {
      if (x == 0 || y == 0) return 0;
      if (depth[x] >= depth[y]) {
        x = idom[x];
      } else {
        y = idom[y];
      }
    }
    return x;
  };
  // Dominators in the graph of edges that come from earlier siblings
  // (`after` false) or from later ones.
  auto dominate = [&](int y, bool after, std::vector<std::uint16_t>& idom,
                      std::vector<std::uint16_t>& depth) {
    idom[y] = 0;
    depth[y] = 0;
    if (fromParent_[y]) {
      depth[y] = 1;
      return;
    }
    int common = -1;
    for (std::uint32_t e = inStart_[y]; e < inStart_[y + 1]; ++e) {
      const int s = in_[e];
      if ((label_[s] > label_[y]) != after || depth[s] == 0) continue;
      common = common < 0 ? s : meet(idom, depth, common, s);
    }
    if (common < 0) return;
    idom[y] = static_cast<std::uint16_t>(common);
    depth[y] = static_cast<std::uint16_t>(common == 0 ? 1 : depth[common] + 1);
  };
  for (int a = 1; a <= n_; ++a) {
    for (std::uint32_t i = groupStart_[a]; i < groupStart_[a + 1]; ++i) {
      dominate(group_[i], false, low_, lowDepth_);
    }
    for (std::uint32_t i = groupStart_[a + 1]; i > groupStart_[a]; --i) {
      dominate(group_[i - 1], true, high_, highDepth_);
    }
  }
  for (int y = 2; y <= n_; ++y) {
    if (low_[y] != 0) ++lowChildStart_[low_[y] + 1];
    if (high_[y] != 0) ++highChildStart_[high_[y] + 1];
    if (lowDepth_[y] == 0 || highDepth_[y] == 0) ++unsafeStart_[t.IdomOf(y) + 1];
  }
  for (int y = 1; y <= n_ + 1; ++y) {
    lowChildStart_[y] += lowChildStart_[y - 1];
    highChildStart_[y] += highChildStart_[y - 1];
    unsafeStart_[y] += unsafeStart_[y - 1];
  }
  for (int y = 2; y <= n_; ++y) {
    if (low_[y] != 0) lowChild_[lowChildStart_[low_[y]]++] = static_cast<std::uint16_t>(y);
    if (high_[y] != 0) highChild_[highChildStart_[high_[y]]++] = static_cast<std::uint16_t>(y);
    if (lowDepth_[y] == 0 || highDepth_[y] == 0) {
      unsafe_[unsafeStart_[t.IdomOf(y)]++] = static_cast<std::uint16_t>(y);
      // Only such a child can lack an edge from before or after it.
      bool before = false;
      bool after = false;
      for (std::uint32_t e = inStart_[y]; e < inStart_[y + 1]; ++e) {
        (label_[in_[e]] < label_[y] ? before : after) = true;
      }
      unordered_[y] = !fromParent_[y] && (!before || !after);
    }
  }
  for (int y = n_ + 1; y >= 1; --y) {
    lowChildStart_[y] = lowChildStart_[y - 1];
    highChildStart_[y] = highChildStart_[y - 1];
    unsafeStart_[y] = unsafeStart_[y - 1];
  }
  lowChildStart_[0] = highChildStart_[0] = unsafeStart_[0] = 0;

  // How many sectors could move when a child is the one on the closed
  // sector's chain: the subtrees of what it dominates in either graph, and
  // of the unsound children. Close can tell from these alone, before it
  // looks for candidates, when nothing can grow past its threshold.
  for (int y = 1; y <= n_; ++y) {
    unsafeBelow_[y] = 0;
    lowWeight_[y] = highWeight_[y] = t.SubtreeSize(y);
  }
  for (int a = 1; a <= n_; ++a) {
    for (std::uint32_t i = groupStart_[a + 1]; i > groupStart_[a]; --i) {
      const int y = group_[i - 1];
      if (low_[y] != 0) lowWeight_[low_[y]] += lowWeight_[y];
    }
    for (std::uint32_t i = groupStart_[a]; i < groupStart_[a + 1]; ++i) {
      const int y = group_[i];
      if (high_[y] != 0) highWeight_[high_[y]] += highWeight_[y];
    }
  }
  for (int y = 2; y <= n_; ++y) {
    if (lowDepth_[y] == 0 || highDepth_[y] == 0) unsafeBelow_[t.IdomOf(y)] += t.SubtreeSize(y);
    movableBelow_[y] = lowWeight_[y] + highWeight_[y] - 2 * t.SubtreeSize(y);
  }
}

bool TreeUpdate::Close(int member, int threshold) {
  const DominatorTree& t = *tree_;
  if (++stamp_ == kStampLimit) {
    std::fill(idomStamp_.begin(), idomStamp_.end(), 0);
    std::fill(sizeStamp_.begin(), sizeStamp_.end(), 0);
    std::fill(seen_.begin(), seen_.end(), 0);
    std::fill(state_.begin(), state_.end(), 0);
    stamp_ = 1;
  }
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
      movable += movableBelow_[x] + unsafeBelow_[t.IdomOf(x)];
    if (largestAbove_[member] + movable <= threshold) return false;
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
      if (largestAbove_[member] + weight <= threshold) return false;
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
    for (int w = 0; w < 16; ++w) {
      for (std::uint64_t word = words[w]; word != 0; word &= word - 1) {
        candidates_.push_back(static_cast<std::uint16_t>(w * 64 + __builtin_ctzll(word)));
      }
    }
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
  const DominatorTree& t = *tree_;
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
  if (dependMark_[y] == mark_) return;
  dependMark_[y] = mark_;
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
// that can be affected and the siblings that enter them.
void TreeUpdate::SettleSiblings() {
  const DominatorTree& t = *tree_;
  // Call a child unordered when it has no warp from its parent and lacks a
  // sibling edge from before it or one from after it in the order. Whatever
  // moves is reached from an unordered candidate that moves, through
  // candidates that move. Otherwise take the sibling c that comes to
  // dominate some of those left out, and of those it dominates the first
  // and the last in the order. Each edge into them comes from c or from
  // something else that c dominates; the first has an edge from before it,
  // which must come from c, and the last one from after it, also from c:
  // c would stand both before and after them. A child gets unordered only
  // by losing the edge from the chain, or was so from the start.
  const std::uint32_t fresh = stamp_ << 3;
  reach_.clear();
  auto seed = [&](int y) {
    if (state_[y] == fresh + kCandidate) {
      state_[y] = fresh + kCandidate + kAffected;
      reach_.push_back(static_cast<std::uint16_t>(y));
    }
  };
  for (int ua = removedRoot_; ua != 1; ua = t.IdomOf(ua)) {
    for (std::uint32_t e = outStart_[ua]; e < outStart_[ua + 1]; ++e) {
      const int y = out_[e];
      if ((state_[y] & kCandidate) == 0 || state_[y] >> 3 != stamp_) continue;
      // Does a warp still come in from what is left of ua's subtree?
      bool live = false;
      if (ua != removedRoot_) {
        for (std::uint32_t f = predStart_[y]; f < predStart_[y + 1] && !live; ++f) {
          live = t.InSubtree(pred_[f], ua) && !InClosed(pred_[f]);
        }
      }
      liveFromChain_[y] = live;
      if (live || fromParent_[y]) continue;
      bool before = false;
      bool after = false;
      for (std::uint32_t f = inStart_[y]; f < inStart_[y + 1]; ++f) {
        const int z = in_[f];
        if (z == ua) continue;
        (label_[z] < label_[y] ? before : after) = true;
      }
      if (!before || !after) seed(y);
    }
    const int a = t.IdomOf(ua);
    for (std::uint32_t e = unsafeStart_[a]; e < unsafeStart_[a + 1]; ++e) {
      if (unordered_[unsafe_[e]]) seed(unsafe_[e]);
    }
  }
  for (std::size_t i = 0; i < reach_.size(); ++i) {
    const int c = reach_[i];
    for (std::uint32_t e = outStart_[c]; e < outStart_[c + 1]; ++e) seed(out_[e]);
  }

  // Semi-NCA on the graph of the affected candidates, the siblings that
  // enter them hanging from the root, and the root. A warp that the
  // sibling on the closed sector's chain has lost does not count.
  // Whether an edge s -> y leads to an affected candidate not yet searched.
  auto leadsOn = [&](int s, int y) {
    return state_[y] == fresh + kCandidate + kAffected &&
           (s != chainChild_[y] || liveFromChain_[y]);
  };
  SearchNode* node = searchNodes_.data();
  std::uint16_t* stack = searchStack_.data();
  std::uint32_t* next = searchNext_.data();
  int numbered = 1;
  node[1] = {0, 0, 1, 1, 0, 0};
  // Step 1: preorder. The root's successors are the affected candidates
  // with a warp from their parent and every other sibling that enters one.
  auto number = [&](int w, int parent) {
    state_[w] |= kSearched;
    const auto i = static_cast<std::uint16_t>(++numbered);
    preorder_[w] = i;
    node[i] = {static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(parent), i, i, 0, 0};
  };
  auto visit = [&](int root, int parent) {
    number(root, parent);
    int depth = 0;
    stack[depth] = static_cast<std::uint16_t>(root);
    next[depth++] = outStart_[root];
    while (depth > 0) {
      const int v = stack[depth - 1];
      std::uint32_t& e = next[depth - 1];
      const std::uint32_t end = outStart_[v + 1];
      while (e < end && !leadsOn(v, out_[e])) ++e;
      if (e == end) {
        --depth;
        continue;
      }
      const int w = out_[e++];
      number(w, preorder_[v]);
      stack[depth] = static_cast<std::uint16_t>(w);
      next[depth++] = outStart_[w];
    }
  };
  for (int c : reach_) {
    if (fromParent_[c] && state_[c] == fresh + kCandidate + kAffected) visit(c, 1);
    for (std::uint32_t e = inStart_[c]; e < inStart_[c + 1]; ++e) {
      const int s = in_[e];
      if ((state_[s] & (kAffected | kSearched)) == 0 || state_[s] >> 3 != stamp_) {
        if (s == chainChild_[c] && !liveFromChain_[c]) continue;
        state_[s] = fresh;
        visit(s, 1);
      }
    }
  }
  for (int c : reach_) {
    if (state_[c] != fresh + kCandidate + kAffected + kSearched)
      Inconsistent("a candidate is not reached");
  }

  // Step 2: semidominators in reverse preorder, with path compression.
  auto eval = [&](int v) {
    if (node[v].ancestor == 0) return v;
    int depth = 0;
    for (int x = v; node[node[x].ancestor].ancestor != 0; x = node[x].ancestor) {
      stack[depth++] = static_cast<std::uint16_t>(x);
    }
    while (depth > 0) {
      SearchNode& x = node[stack[--depth]];
      const SearchNode& up = node[x.ancestor];
      if (node[up.label].semi < node[x.label].semi) x.label = up.label;
      x.ancestor = up.ancestor;
    }
    return static_cast<int>(node[v].label);
  };
  for (int i = numbered; i >= 2; --i) {
    SearchNode& w = node[i];
    const int c = w.vertex;
    int semi = w.parent;
    if ((state_[c] & kAffected) && !fromParent_[c]) {
      for (std::uint32_t e = inStart_[c]; e < inStart_[c + 1]; ++e) {
        const int s = in_[e];
        if (s == chainChild_[c] && !liveFromChain_[c]) continue;
        const int j = preorder_[s];
        const int found = j < i ? j : node[eval(j)].semi;
        semi = std::min(semi, found);
      }
    } else {
      semi = 1;
    }
    w.semi = static_cast<std::uint16_t>(semi);
    w.ancestor = w.parent;
  }

  // Step 3: dominators, as nearest common ancestors. What does not hang
  // from the root moves.
  candidates_.clear();
  for (int i = 2; i <= numbered; ++i) {
    SearchNode& w = node[i];
    int idom = w.parent;
    while (idom > w.semi) idom = node[idom].idom;
    w.idom = static_cast<std::uint16_t>(idom);
    if (idom != 1) {
      seen_[w.vertex] = stamp_;
      candidates_.push_back(w.vertex);
    }
  }
}

// Adds the children of `a` whose two paths from `a` may run through `ua`,
// the child on the closed sector's chain, and those without sound paths.
void TreeUpdate::AddCandidates(int ua, int a) {
  auto add = [&](int y) {
    if (state_[y] == (stamp_ << 3) + kCandidate || y == ua) return;
    state_[y] = (stamp_ << 3) + kCandidate;
    candidates_.push_back(static_cast<std::uint16_t>(y));
    chainChild_[y] = static_cast<std::uint16_t>(ua);
  };
  for (int tree = 0; tree < 2; ++tree) {
    const std::vector<std::uint32_t>& start = tree == 0 ? lowChildStart_ : highChildStart_;
    const std::vector<std::uint16_t>& child = tree == 0 ? lowChild_ : highChild_;
    stack_.clear();
    stack_.push_back(static_cast<std::uint16_t>(ua));
    while (!stack_.empty()) {
      const int y = stack_.back();
      stack_.pop_back();
      for (std::uint32_t e = start[y]; e < start[y + 1]; ++e) {
        add(child[e]);
        stack_.push_back(child[e]);
      }
    }
  }
  for (std::uint32_t e = unsafeStart_[a]; e < unsafeStart_[a + 1]; ++e) add(unsafe_[e]);
}

// The nearest common ancestor, in the tree as it stands, of x's open,
// reached predecessors outside x's subtree; predecessors whose dominators
// are still unknown do not count. 0 when none counts, or when the answer
// would not lie above x (x then keeps what it has). x's old dominator
// still dominates every such predecessor, so no walk goes past it. Every
// candidate a walk passes is noted as one x depends on.
int TreeUpdate::Meet(int x) {
  const DominatorTree& t = *tree_;
  const int top = t.IdomOf(x);
  int best = -1;
  int topIndex = -1;
  NextMark();
  for (std::uint32_t e = predStart_[x], end = predStart_[x + 1]; e < end; ++e) {
    const int p = pred_[e];
    if (InClosed(p)) continue;  // the closed sector or what it cuts off
    if (best < 0) {
      // The first counted predecessor: mark its chain up to top.
      int length = 0;
      for (int y = p;;) {
        if (length > n_) Inconsistent("a cycle");
        chain_[length] = static_cast<std::uint16_t>(y);
        markStamp_[y] = mark_;
        markIndex_[y] = static_cast<std::uint16_t>(length++);
        if (y == top) {
          best = 0;
          topIndex = length - 1;
          break;
        }
        if (seen_[y] == stamp_) Depend(x, y);
        y = Idom(y);
        if (y == kUnknown || y == 0) break;
      }
      if (best < 0) NextMark();
      continue;
    }
    int steps = 0;
    for (int y = p;;) {
      if (++steps > n_ + 1) Inconsistent("a cycle");
      if (markStamp_[y] == mark_) {
        best = std::max<int>(best, markIndex_[y]);
        // Nothing lies above top: x keeps its old dominator.
        if (best == topIndex) return top;
        break;
      }
      if (seen_[y] == stamp_) Depend(x, y);
      y = Idom(y);
      if (y == kUnknown || y == 0) break;
    }
  }
  if (best < 0) return 0;
  if (markStamp_[x] == mark_ && markIndex_[x] >= best) return 0;
  return chain_[best];
}

// Sizes of the new tree: u's strict subtree leaves u's chain, then each
// sector that moved takes its subtree from its old chain to its new one.
// Moving them in order of their new depth keeps the tree a tree all along.
void TreeUpdate::PatchSizes() {
  const DominatorTree& t = *tree_;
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
    const int size = SubtreeSize(x);
    for (int y = t.IdomOf(x); y != 0; y = parentNow(y)) AddSize(y, -size);
    done_[x] = 2;
    for (int y = Idom(x); y != 0; y = parentNow(y)) {
      AddSize(y, size);
      touched_.push_back(static_cast<std::uint16_t>(y));
    }
  }
  for (int x : moved_) done_[x] = 0;
}

void TreeUpdate::CollectLarger(int threshold, std::vector<int>& numbers) {
  const DominatorTree& t = *tree_;
  if (++listStamp_ == 0) {
    std::fill(listed_.begin(), listed_.end(), 0);
    listStamp_ = 1;
  }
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
    if (!Removed(y) && SubtreeSize(y) > threshold) numbers.push_back(y);
  }
  for (int y : touched_) {
    if (y == 1 || t.SubtreeSize(y) > threshold || SubtreeSize(y) <= threshold) continue;
    if (listed_[y] == listStamp_) continue;
    listed_[y] = listStamp_;
    numbers.push_back(y);
  }
}

}  // namespace quoralt
