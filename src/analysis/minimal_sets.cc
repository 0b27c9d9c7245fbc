// Minimal protecting sets from the separator family.
//
// A minimal protecting set S is a union of family members (a member of S
// that lies in no family member inside S changes nothing). Split S into
// the parts that family members inside S link together (two members are
// linked when they share a sector): what S cuts off is the union of what
// its parts cut off, since every member inside S lies in one part. So:
//   Step 1: list every block, a union of at most k sectors of family
//           members that are linked (grown one member at a time).
//   Step 2: combine disjoint blocks, largest cut first, into sets of at
//           most k sectors whose blocks' cuts together pass the minimum;
//           the bound: every later block cuts no more than the last one.
//   Step 3: keep the combinations that are minimal.
// A combination whose blocks are linked by a member across them only cuts
// off more than its blocks say; the same set is found from its true parts.
#include "analysis/minimal_sets.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>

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

class MinimalSetSearch {
 public:
  MinimalSetSearch(const WarpGraph& g, const SeparatorFamily& family, int minimum, int maxSize,
                   bool withProtected)
      : family_(family),
        withProtected_(withProtected),
        minimum_(minimum),
        maxSize_(maxSize),
        cutOf_(family, g.sectorCount),
        containing_(g.sectorCount + 1),
        cover_(g.sectorCount + 1, 0),
        used_(g.sectorCount + 1, 0) {
    for (int id = 0; id < family.members.Count(); ++id) {
      if (static_cast<int>(family.members[id].size()) > maxSize) continue;
      for (std::uint16_t s : family.members[id]) containing_[s].push_back(id);
    }
  }

  std::vector<MinimalSet> Run() {
    ListBlocks();
    CombineBlocks(-1, maxSize_);
    std::sort(found_.begin(), found_.end(), [](const MinimalSet& a, const MinimalSet& b) {
      if (a.members.size() != b.members.size()) return a.members.size() < b.members.size();
      return a.members < b.members;
    });
    return std::move(found_);
  }

 private:
  void ListBlocks();
  void CombineBlocks(int lastRank, int room);
  void AddBlock(int rank, int delta);
  void Consider();

  const SeparatorFamily& family_;
  const bool withProtected_;
  const int minimum_;
  const int maxSize_;
  FamilyCut cutOf_;
  std::vector<std::vector<int>> containing_;  // family members holding sector s
  // Blocks in order of rank: largest cut first.
  SectorLists blockSectors_;
  std::vector<int> blockCutSize_;
  SectorLists blockCut_;
  std::array<std::vector<int>, MaxCutVertices + 1> ranksBySize_;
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

void MinimalSetSearch::ListBlocks() {
  std::unordered_set<PackedSet, PackedSetHash> seen;
  std::vector<std::vector<std::uint16_t>> blocks;
  for (int id = 0; id < family_.members.Count(); ++id) {
    std::span<const std::uint16_t> m = family_.members[id];
    if (static_cast<int>(m.size()) > maxSize_) continue;
    std::vector<std::uint16_t> block(m.begin(), m.end());
    if (seen.insert(Pack(block)).second) blocks.push_back(std::move(block));
  }
  // Grow each block by every member that shares a sector with it; new
  // blocks are appended and grown in turn.
  std::vector<std::uint16_t> grown;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::size_t i = 0; i < blocks[b].size(); ++i) {
      const std::uint16_t s = blocks[b][i];
      for (int id : containing_[s]) {
        std::span<const std::uint16_t> m = family_.members[id];
        grown.clear();
        std::set_union(blocks[b].begin(), blocks[b].end(), m.begin(), m.end(),
                       std::back_inserter(grown));
        if (static_cast<int>(grown.size()) > maxSize_ || grown.size() == blocks[b].size()) continue;
        if (seen.insert(Pack(grown)).second) blocks.push_back(grown);
      }
    }
  }
  std::vector<std::vector<std::uint16_t>> cuts(blocks.size());
  std::vector<int> order(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    cutOf_.Of(blocks[b], cuts[b]);
    order[b] = static_cast<int>(b);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cuts[a].size() > cuts[b].size(); });
  for (int rank = 0; rank < static_cast<int>(order.size()); ++rank) {
    const int b = order[rank];
    blockSectors_.Add(blocks[b]);
    blockCut_.Add(cuts[b]);
    blockCutSize_.push_back(static_cast<int>(cuts[b].size()));
    ranksBySize_[blocks[b].size()].push_back(rank);
  }
}

void MinimalSetSearch::AddBlock(int rank, int delta) {
  for (std::uint16_t s : blockSectors_[rank]) used_[s] = delta > 0;
  for (std::uint16_t x : blockCut_[rank]) {
    if (delta > 0 ? cover_[x]++ == 0 : --cover_[x] == 0) covered_ += delta;
  }
}

// Chooses further blocks, ranked after lastRank, with `room` sectors left.
void MinimalSetSearch::CombineBlocks(int lastRank, int room) {
  for (int size = 1; size <= room; ++size) {
    const std::vector<int>& ranks = ranksBySize_[size];
    auto at = std::upper_bound(ranks.begin(), ranks.end(), lastRank);
    for (; at != ranks.end(); ++at) {
      const int rank = *at;
      const int cut = blockCutSize_[rank];
      // This block and at most room - size more, none cutting more than it.
      if (covered_ + cut * (1 + room - size) <= minimum_) break;
      bool disjoint = true;
      for (std::uint16_t s : blockSectors_[rank]) disjoint = disjoint && !used_[s];
      if (!disjoint) continue;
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
  }
}

void MinimalSetSearch::Consider() {
  std::vector<std::uint16_t> set;
  for (int rank : chosen_) {
    for (std::uint16_t s : blockSectors_[rank]) set.push_back(s);
  }
  std::sort(set.begin(), set.end());
  if (!tried_.insert(Pack(set)).second) return;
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
                                        int minimum, int maxSize, bool withProtected) {
  if (minimum < 0) return {};
  return MinimalSetSearch(g, family, minimum, maxSize, withProtected).Run();
}

std::vector<MinimalSet> FindMinimalSets(const SectorDatabase& db, const SearchQuery& query,
                                        int threads) {
  if (query.minimum < 0 || query.k < 1) return {};
  WarpGraph g = BuildWarpGraph(db.sectors, query.sectorCount);
  SeparatorFamily family = FindSeparatorFamily(g, query.center, query.k, threads);
  return FindMinimalSets(g, family, query.minimum, query.k);
}

}  // namespace quoralt
