#include "analysis/trees/sibling_order.h"

#include <algorithm>
#include <cassert>

#include "analysis/trees/semi_nca.h"

namespace quoralt {

SiblingOrder::SiblingOrder(int sectorCount, std::uint32_t epochLimit) : listedEpoch_(epochLimit) {
  const std::size_t size = sectorCount + 2;
  fromParent_.resize(size);
  position_.resize(size);
  listed_.resize(size);
  ltAncestor_.resize(size);
  ltLabel_.resize(size);
  bucketHead_.resize(size);
  bucketNext_.resize(size);
  relative_.resize(size);
  stack_.resize(size);
  isRed_.resize(size);
  blueTree_.Resize(size);
  redTree_.Resize(size);
  active_.resize(size);
  ready_.reserve(size);
  removedOrder_.resize(size);
  anchor_.resize(size);
  witness_.resize(size);
  blockSize_.resize(size);
  freeLow_.resize(size);
}

void SiblingOrder::Build(const WarpGraph& g, const DominatorTree& tree,
                         const std::vector<std::uint8_t>& closed) {
  assert(tree.treeOrderReady());
  tree_ = &tree;
  builtFor_ = tree.buildCount();
  n_ = tree.reachedCount();
  DeriveEdges(g, closed);
  Order();
}

// Sibling edges into each y: from the child of idom(y) whose subtree holds
// a warp into y. Warps from y's own subtree, from closed sectors and from
// sectors not reached do not count.
void SiblingOrder::DeriveEdges(const WarpGraph& g, const std::vector<std::uint8_t>& closed) {
  const DominatorTree::ByIndex t(*tree_);
  CompactLists::InOrderFiller in = in_.FillInOrder(2, n_ + 1, g.pred.itemCount());
  CompactLists::InOrderFiller pred = pred_.FillInOrder(2, n_ + 1, g.pred.itemCount());
  for (int y = 2; y <= n_; ++y) {
    in.StartList(y);
    pred.StartList(y);
    const int a = t.IdomOf(y);
    fromParent_[y] = 0;
    const int w = t.SectorAt(y);
    listedEpoch_.Advance([&] { std::fill(listed_.begin(), listed_.end(), 0); });
    const std::uint32_t mark = listedEpoch_.value();
    for (const int z : g.pred[w]) {
      int s = t.NumberOf(z);
      if (s == 0 || closed[z]) continue;
      if (t.InSubtree(s, y)) continue;
      pred.Push(static_cast<std::uint16_t>(s));
      if (s == a) {
        fromParent_[y] = 1;
        continue;
      }
      s = SiblingHolding(a, s);
      if (listed_[s] == mark) continue;
      listed_[s] = mark;
      in.Push(static_cast<std::uint16_t>(s));
    }
  }
  in.Finish(n_);
  pred.Finish(n_);

  // The same edges by where they come from.
  out_.Begin(n_ + 1);
  for (int y = 2; y <= n_; ++y) {
    for (int s : in_[y]) out_.Count(s);
  }
  out_.EndCounting();
  for (int y = 2; y <= n_; ++y) {
    for (int s : in_[y]) out_.Add(s, static_cast<std::uint16_t>(y));
  }
}

// Orders each parent's children so that every child without a warp from
// the parent has a sibling edge from before it and one from after it, by
// the construction of Georgiadis and Tarjan ("Dominator Tree Certification
// and Divergent Spanning Trees"), in five steps:
// 1. relative dominators, from a second pass over the build's
//    semidominators;
// 2. each child's two in-edges (from its search parent and from the
//    predecessor that gave it its semidominator), coloured into two
//    spanning trees whose paths diverge;
// 3. children taken out one at a time, each when it is a leaf in both trees
//    or has one child in one of them (that child is handed to its own
//    parent there);
// 4. children put back in reverse, each right next to one of its parents,
//    on the side where the other one lies;
// 5. each parent's children listed in the order found.
// Whatever this leaves unsound, PathTrees finds. The steps are declared
// inline: each is called once, from here, and Order runs for every tree
// prepared, so they compile as one function, as fast as a single body.
void SiblingOrder::Order() {
  FindRelativeDominators();
  ColourInEdges();
  LinkColouredTrees();
  const int removals = TakeChildrenOut();
  PutChildrenBack(removals);
  ListGroups();
}

// Step 1. Relative dominators: a second Lengauer-Tarjan pass over the
// semidominators found by the build. The DFS parents serve as links
// (semi_nca.h): while w is processed, exactly the numbers from w up are
// linked.
inline void SiblingOrder::FindRelativeDominators() {
  const DominatorTree::ByIndex t(*tree_);
  for (int i = 1; i <= n_; ++i) {
    ltAncestor_[i] = static_cast<std::uint16_t>(t.DfsParentOf(i));
    ltLabel_[i] = static_cast<std::uint16_t>(i);
    bucketHead_[i] = 0;
  }
  const std::uint16_t* semi = t.semis();
  for (int w = n_; w >= 2; --w) {
    const int semiW = t.SemiOf(w);
    bucketNext_[w] = bucketHead_[semiW];
    bucketHead_[semiW] = static_cast<std::uint16_t>(w);
    const int parent = t.DfsParentOf(w);
    // Only a child whose semidominator is not its dominator needs one.
    for (int v = bucketHead_[parent]; v != 0; v = bucketNext_[v]) {
      if (t.SemiOf(v) != t.IdomOf(v)) {
        relative_[v] = static_cast<std::uint16_t>(
            SemiNcaEval(ltAncestor_.data(), ltLabel_.data(), semi, stack_.data(), v, w));
      }
    }
    bucketHead_[parent] = 0;
  }
}

// Step 2. The two in-edges of each child, coloured, as edges between
// siblings. A child is blue when its semidominator is its immediate
// dominator or its relative dominator is red; a relative dominator has a
// lower number, so it is coloured first.
inline void SiblingOrder::ColourInEdges() {
  const DominatorTree::ByIndex t(*tree_);
  for (int v = 2; v <= n_; ++v) {
    const int a = t.IdomOf(v);
    isRed_[v] = 0;
    const bool blue = t.SemiOf(v) == a || isRed_[relative_[v]];  // relative_ set when needed
    isRed_[v] = !blue;
    if (fromParent_[v]) {
      blueTree_.from[v] = redTree_.from[v] = static_cast<std::uint16_t>(a);
      continue;
    }
    const int f = t.DfsParentOf(v);
    const int g = t.SemiPredecessorOf(v);
    blueTree_.from[v] = static_cast<std::uint16_t>(SiblingHolding(a, blue ? g : f));
    redTree_.from[v] = static_cast<std::uint16_t>(SiblingHolding(a, blue ? f : g));
  }
}

// Step 3, first half: the children each sibling has in the two trees, and
// every child active and ready to be looked at, the lowest number on top.
inline void SiblingOrder::LinkColouredTrees() {
  const DominatorTree::ByIndex t(*tree_);
  for (int v = 1; v <= n_ + 1; ++v) {
    blueTree_.count[v] = redTree_.count[v] = 0;
    blueTree_.head[v] = redTree_.head[v] = 0;
  }
  links_.Reset(4 * static_cast<std::size_t>(n_) + 4);
  ready_.clear();
  for (int v = 2; v <= n_; ++v) {
    active_[v] = 1;
    const int a = t.IdomOf(v);
    if (blueTree_.from[v] != a) blueTree_.AddChild(links_, blueTree_.from[v], v);
    if (redTree_.from[v] != a) redTree_.AddChild(links_, redTree_.from[v], v);
    ready_.push_back(static_cast<std::uint16_t>(n_ + 2 - v));
  }
}

// Step 3, second half: takes the children out, noting for each its anchor
// (the parent it will be put back beside) and its witness (the other one).
// When no child is ready, the lowest active one goes, anchored to the
// parent itself. Returns how many were taken out, in removedOrder_.
inline int SiblingOrder::TakeChildrenOut() {
  const DominatorTree::ByIndex t(*tree_);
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
      if (!active_[v] || !TakeOutReady(v, anchor, witness)) continue;
    }
    removedOrder_[removals] = static_cast<std::uint16_t>(v);
    anchor_[v] = static_cast<std::uint16_t>(anchor);
    witness_[v] = static_cast<std::uint16_t>(witness);
    ++removals;
  }
  return removals;
}

// Takes out the active child v if it is a leaf in both trees or has one
// child in one of them, and sets its anchor and witness; returns false,
// changing nothing, when it has more.
inline bool SiblingOrder::TakeOutReady(int v, int& anchor, int& witness) {
  const DominatorTree::ByIndex t(*tree_);
  const int a = t.IdomOf(v);
  const int b = blueTree_.from[v];
  const int r = redTree_.from[v];
  if (blueTree_.count[v] + redTree_.count[v] >= (b == r ? 1 : 2)) return false;
  const bool redLeaf = redTree_.count[v] == 0;
  anchor = redLeaf ? b : r;
  witness = redLeaf ? r : b;
  active_[v] = 0;
  if (b != a) --blueTree_.count[b];
  if (r != a) --redTree_.count[r];
  // The one child v may have, in the tree where it has one, goes to v's
  // anchor there.
  ColouredTree& tree = redLeaf ? blueTree_ : redTree_;
  int child = 0;
  if (tree.count[v] != 0) {
    for (int l = tree.head[v]; l != 0; l = links_.next[l]) {
      const int w = links_.child[l];
      if (active_[w] && tree.from[w] == v) {
        child = w;
        break;
      }
    }
  }
  if (child != 0) {
    tree.from[child] = static_cast<std::uint16_t>(anchor);
    if (anchor != a) tree.AddChild(links_, anchor, child);
    ready_.push_back(static_cast<std::uint16_t>(child));
  }
  // The parents lost a child; look at them again if that may free them.
  auto retry = [&](int x) {
    if (x != a && blueTree_.count[x] + redTree_.count[x] < 2)
      ready_.push_back(static_cast<std::uint16_t>(x));
  };
  retry(witness);
  retry(anchor);
  return true;
}

// Step 4. Puts the children back, in reverse. Each child's block (itself
// and what is anchored to it) has a known size, so every child gets its
// final position at once: its block is carved from the free end of its
// anchor's block that faces the witness, or from the parent's free run.
inline void SiblingOrder::PutChildrenBack(int removals) {
  const DominatorTree::ByIndex t(*tree_);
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
      position_[v] = freeLow_[a];
      freeLow_[a] = static_cast<std::uint16_t>(freeLow_[a] + size);
    } else if (witness == a || position_[witness] < position_[anchor]) {
      position_[v] = position_[anchor];
      position_[anchor] = static_cast<std::uint16_t>(position_[anchor] + size);
    } else {
      position_[v] = static_cast<std::uint16_t>(position_[anchor] + blockSize_[anchor] - size);
    }
    // What is left of the anchor's block shrinks either way.
    if (anchor != a) blockSize_[anchor] = static_cast<std::uint16_t>(blockSize_[anchor] - size);
  }
}

// Step 5. position_ holds each child's position among its siblings; lists
// each group in that order.
inline void SiblingOrder::ListGroups() {
  const DominatorTree::ByIndex t(*tree_);
  group_.Begin(n_ + 1);
  for (int v = 2; v <= n_; ++v) group_.Count(t.IdomOf(v));
  group_.EndCounting();
  for (int v = 2; v <= n_; ++v) {
    group_.Place(t.IdomOf(v), position_[v], static_cast<std::uint16_t>(v));
  }
}

// The child of `a` whose subtree holds `number`, or `a` itself.
int SiblingOrder::SiblingHolding(int a, int number) const {
  const DominatorTree::ByIndex t(*tree_);
  int s = number;
  while (s != a && s != 0 && t.IdomOf(s) != a) s = t.IdomOf(s);
  return s == 0 ? a : s;
}

}  // namespace quoralt
