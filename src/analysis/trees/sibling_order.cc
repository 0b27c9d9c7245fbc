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
  red_.resize(size);
  blueFrom_.resize(size);
  redFrom_.resize(size);
  blueCount_.resize(size);
  redCount_.resize(size);
  blueHead_.resize(size);
  redHead_.resize(size);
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
// and Divergent Spanning Trees"). The depth-first search gives each child
// two in-edges, from its search parent and from the predecessor that gave
// it its semidominator; they are coloured into two spanning trees whose
// paths diverge. Children are then taken out one at a time, each when it
// is a leaf in both trees or has one child in one of them (that child is
// handed to its own parent there), and put back in reverse, each right
// next to one of its parents, on the side where the other one lies.
// Whatever this leaves unsound, PathTrees finds.
void SiblingOrder::Order() {
  const DominatorTree::ByIndex t(*tree_);
  // Relative dominators: a second Lengauer-Tarjan pass over the
  // semidominators found by the build.
  // The DFS parents as links (semi_nca.h): while w is processed, exactly
  // the numbers from w up are linked.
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
  // position_ now holds each child's position among its siblings; list
  // each group in that order.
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
