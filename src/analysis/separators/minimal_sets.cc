// Minimal protecting sets from the separator family.
//
// A minimal protecting set S is a union of the family's separators (a
// sector of S that lies in no separator inside S changes nothing). Split S
// into the parts that separators inside S link together (two separators
// are linked when they share a sector): what S cuts off is the union of
// what its parts cut off, since every separator inside S lies in one part.
// So:
//   Step 1: list every block, a union of at most k sectors of separators
//           that are linked (grown one separator at a time).
//   Step 2: combine disjoint blocks, largest cut first, into sets of at
//           most k sectors whose blocks' cuts together pass the minimum;
//           the bound: every later block cuts no more than the last one.
//           The threads share out the first blocks of the combinations.
//   Step 3: keep the combinations that are minimal.
// A combination whose blocks are linked by a member across them only cuts
// off more than its blocks say; the same set is found from its true parts.
#include "analysis/separators/minimal_sets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <unordered_set>

#include "analysis/engine/threads.h"
#include "analysis/separators/cut_search.h"

namespace quoralt {
namespace {

// A set of at most MaxCutVertices ascending sectors packed into two words.
struct PackedSet {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const PackedSet& o) const { return low == o.low && high == o.high; }
};
struct PackedSetHash {
  std::size_t operator()(const PackedSet& s) const {
    return static_cast<std::size_t>(s.low * 0x9E3779B97F4A7C15ULL ^ (s.high + (s.low >> 29)));
  }
};
PackedSet Pack(const std::vector<std::uint16_t>& set) {
  PackedSet packed;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (i < 4) {
      packed.low |= std::uint64_t{set[i]} << (16 * i);
    } else {
      packed.high |= std::uint64_t{set[i]} << (16 * (i - 4));
    }
  }
  packed.high |= std::uint64_t{set.size()} << 48;
  return packed;
}

// The blocks, largest cut first: listed once, then shared by the threads
// that combine them.
struct Blocks {
  SectorLists sectors;
  std::vector<int> cutSize;
  SectorLists cut;
  std::array<std::vector<int>, MaxCutVertices + 1> ranksBySize;
};

Blocks ListBlocks(const SeparatorFamily& family, int maxSize, int sectorCount) {
  std::vector<std::vector<int>> containing(sectorCount + 1);  // separators holding sector s
  for (int id = 0; id < family.separators.Count(); ++id) {
    if (static_cast<int>(family.separators[id].size()) > maxSize) continue;
    for (std::uint16_t s : family.separators[id]) containing[s].push_back(id);
  }
  std::unordered_set<PackedSet, PackedSetHash> seen;
  std::vector<std::vector<std::uint16_t>> blocks;
  for (int id = 0; id < family.separators.Count(); ++id) {
    std::span<const std::uint16_t> m = family.separators[id];
    if (static_cast<int>(m.size()) > maxSize) continue;
    std::vector<std::uint16_t> block(m.begin(), m.end());
    if (seen.insert(Pack(block)).second) blocks.push_back(std::move(block));
  }
  // Grow each block by every separator that shares a sector with it; new
  // blocks are appended and grown in turn.
  std::vector<std::uint16_t> grown;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (static_cast<int>(blocks[b].size()) == maxSize) continue;  // no separator can join it
    for (std::size_t i = 0; i < blocks[b].size(); ++i) {
      const std::uint16_t s = blocks[b][i];
      for (int id : containing[s]) {
        std::span<const std::uint16_t> m = family.separators[id];
        grown.clear();
        std::set_union(blocks[b].begin(), blocks[b].end(), m.begin(), m.end(),
                       std::back_inserter(grown));
        if (static_cast<int>(grown.size()) > maxSize || grown.size() == blocks[b].size()) continue;
        if (seen.insert(Pack(grown)).second) blocks.push_back(grown);
      }
    }
  }
  FamilyCut cutOf(family, sectorCount);
  std::vector<std::vector<std::uint16_t>> cuts(blocks.size());
  std::vector<int> order(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    cutOf.Of(blocks[b], cuts[b]);
    order[b] = static_cast<int>(b);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cuts[a].size() > cuts[b].size(); });
  Blocks ranked;
  for (int rank = 0; rank < static_cast<int>(order.size()); ++rank) {
    const int b = order[rank];
    ranked.sectors.Add(blocks[b]);
    ranked.cut.Add(cuts[b]);
    ranked.cutSize.push_back(static_cast<int>(cuts[b].size()));
    ranked.ranksBySize[blocks[b].size()].push_back(rank);
  }
  return ranked;
}

// What the threads share of a budget: the distinct combinations tried so
// far (each thread adds its own in steps, and counts those not yet added
// when it compares), and whether the search has given up.
struct SharedBudget {
  static constexpr std::uint64_t kStep = 1024;  // combinations a thread counts before it adds them
  std::uint64_t limit = 0;                      // 0: none
  std::atomic<std::uint64_t> tried{0};
  std::atomic<bool> exceeded{false};
  const std::atomic<bool>* cancel = nullptr;  // not null: gives up when set
};

// One thread's combinations of blocks.
class Combiner {
 public:
  Combiner(const Blocks& blocks, const SeparatorFamily& family, int sectorCount, int minimum,
           int maxSize, bool withProtected, SharedBudget& budget)
      : blocks_(blocks),
        withProtected_(withProtected),
        minimum_(minimum),
        maxSize_(maxSize),
        budget_(budget),
        cutOf_(family, sectorCount),
        cover_(sectorCount + 1, 0),
        used_(sectorCount + 1, 0) {}

  // Every combination whose first block is the one of `rank`.
  void CombineFrom(int rank) {
    Choose(rank, static_cast<int>(blocks_.sectors[rank].size()), maxSize_);
  }

  std::vector<MinimalSet> TakeFound() { return std::move(found_); }

 private:
  void Choose(int rank, int size, int room);
  void CombineBlocks(int lastRank, int room);
  void AddBlock(int rank, int delta);
  void Consider();

  const Blocks& blocks_;
  const bool withProtected_;
  const int minimum_;
  const int maxSize_;
  SharedBudget& budget_;
  std::uint64_t uncounted_ = 0;  // combinations tried, not yet added to budget_.tried
  FamilyCut cutOf_;
  // The combination being built.
  std::vector<int> chosen_;
  std::vector<int> cover_;          // how many chosen blocks cut sector x off
  int covered_ = 0;                 // sectors with cover_ > 0
  std::vector<std::uint8_t> used_;  // sector belongs to a chosen block
  std::unordered_set<PackedSet, PackedSetHash> tried_;
  std::vector<std::uint16_t> scratch_;
  std::vector<std::uint16_t> scratchCut_;
  std::vector<MinimalSet> found_;
};

void Combiner::AddBlock(int rank, int delta) {
  for (std::uint16_t s : blocks_.sectors[rank]) used_[s] = delta > 0;
  for (std::uint16_t x : blocks_.cut[rank]) {
    if (delta > 0 ? cover_[x]++ == 0 : --cover_[x] == 0) covered_ += delta;
  }
}

// Adds the block of `rank` (`size` sectors, `room` left before it) to the
// combination and goes on from there.
void Combiner::Choose(int rank, int size, int room) {
  if (budget_.exceeded.load(std::memory_order_relaxed)) return;
  AddBlock(rank, 1);
  chosen_.push_back(rank);
  if (covered_ > minimum_) {
    Consider();  // a larger set would not be minimal
  } else if (room > size) {
    CombineBlocks(rank, room - size);
  }
  chosen_.pop_back();
  AddBlock(rank, -1);
}

// Chooses further blocks, ranked after lastRank, with `room` sectors left.
void Combiner::CombineBlocks(int lastRank, int room) {
  for (int size = 1; size <= room; ++size) {
    const std::vector<int>& ranks = blocks_.ranksBySize[size];
    auto at = std::upper_bound(ranks.begin(), ranks.end(), lastRank);
    for (; at != ranks.end(); ++at) {
      const int rank = *at;
      const int cut = blocks_.cutSize[rank];
      // This block and at most room - size more, none cutting more than it.
      if (covered_ + cut * (1 + room - size) <= minimum_) break;
      bool disjoint = true;
      for (std::uint16_t s : blocks_.sectors[rank]) disjoint = disjoint && !used_[s];
      if (disjoint) Choose(rank, size, room);
    }
  }
}

void Combiner::Consider() {
  std::vector<std::uint16_t> set;
  for (int rank : chosen_) {
    for (std::uint16_t s : blocks_.sectors[rank]) set.push_back(s);
  }
  std::sort(set.begin(), set.end());
  if (!tried_.insert(Pack(set)).second) return;
  if (budget_.limit != 0) {
    if (++uncounted_ == SharedBudget::kStep) {
      budget_.tried.fetch_add(SharedBudget::kStep, std::memory_order_relaxed);
      uncounted_ = 0;
    }
    if (budget_.tried.load(std::memory_order_relaxed) + uncounted_ > budget_.limit) {
      budget_.exceeded = true;
    }
  }
  if (budget_.cancel != nullptr && *budget_.cancel) budget_.exceeded = true;
  for (std::size_t drop = 0; drop < set.size(); ++drop) {
    scratch_.assign(set.begin(), set.end());
    scratch_.erase(scratch_.begin() + static_cast<std::ptrdiff_t>(drop));
    cutOf_.Of(scratch_, scratchCut_);
    if (static_cast<int>(scratchCut_.size()) > minimum_) return;
  }
  MinimalSet minimal;
  if (withProtected_) cutOf_.Of(set, minimal.protectedSectors);
  minimal.members = std::move(set);
  found_.push_back(std::move(minimal));
}

}  // namespace

std::vector<MinimalSet> FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family,
                                        int minimum, int maxSize, bool withProtected, int threads) {
  MinimalSetsBudget unlimited;
  return FindMinimalSets(g, family, minimum, maxSize, withProtected, threads, unlimited);
}

std::vector<MinimalSet> FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family,
                                        int minimum, int maxSize, bool withProtected, int threads,
                                        MinimalSetsBudget& budget) {
  budget.exceeded = false;
  if (minimum < 0) return {};
  const Blocks blocks = ListBlocks(family, maxSize, g.sectorCount);
  // The first blocks of the combinations, each the start of one piece of
  // work: a block with the bound of CombineBlocks, nothing chosen before.
  std::vector<int> firsts;
  for (int size = 1; size <= maxSize; ++size) {
    for (int rank : blocks.ranksBySize[size]) {
      if (blocks.cutSize[rank] * (1 + maxSize - size) <= minimum) break;
      firsts.push_back(rank);
    }
  }
  if (threads <= 0) threads = AvailableThreads();
  threads = std::max(1, std::min<int>(threads, static_cast<int>(firsts.size())));
  std::vector<std::vector<MinimalSet>> found(threads);
  std::atomic<std::size_t> next{0};
  SharedBudget shared;
  shared.limit = budget.combinations;
  shared.cancel = budget.cancel;
  auto combine = [&](int t) {
    Combiner combiner(blocks, family, g.sectorCount, minimum, maxSize, withProtected, shared);
    for (std::size_t i; !shared.exceeded && (i = next.fetch_add(1)) < firsts.size();) {
      combiner.CombineFrom(firsts[i]);
    }
    found[t] = combiner.TakeFound();
  };
  RunOnThreads(threads, combine);
  if (shared.exceeded) {
    budget.exceeded = true;
    return {};
  }
  // Threads that began from different blocks may have found the same set.
  std::vector<MinimalSet> all;
  for (std::vector<MinimalSet>& part : found) {
    std::move(part.begin(), part.end(), std::back_inserter(all));
  }
  std::sort(all.begin(), all.end(), [](const MinimalSet& a, const MinimalSet& b) {
    if (a.members.size() != b.members.size()) return a.members.size() < b.members.size();
    return a.members < b.members;
  });
  all.erase(
      std::unique(all.begin(), all.end(),
                  [](const MinimalSet& a, const MinimalSet& b) { return a.members == b.members; }),
      all.end());
  return all;
}

std::vector<MinimalSet> FindMinimalSets(const SectorDatabase& db, const SearchQuery& query,
                                        int threads) {
  if (query.minimum < 0 || query.k < 1) return {};
  WarpGraph g = BuildWarpGraph(db.sectors, query.sectorCount);
  SeparatorFamily family = FindSeparatorFamily(g, query.center, query.k, threads);
  return FindMinimalSets(g, family, query.minimum, query.k, true, threads);
}

}  // namespace quoralt
