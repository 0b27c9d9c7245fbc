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
// A set can be found from more than one choice of blocks (a block and the
// two it was grown from), but seldom is: about 1% of the combinations that
// pass on the sample universe at k = 5, fewer on the real map. So no record
// of the combinations tried is kept, which would take more than the sets
// found; those are held 12 bytes each, and the few found twice are dropped
// at the end.
#include "analysis/separators/minimal_sets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <span>
#include <utility>

#include "analysis/engine/threads.h"
#include "analysis/separators/cut_search.h"

namespace quoralt {

void PackedSets::Truncate(std::size_t count) {
  size_ = std::min(size_, count);
  chunks_.resize((size_ + kChunk - 1) / kChunk);
}

PackedSets PackedSets::Join(std::vector<PackedSets>& parts) {
  PackedSets all;
  // The full chunks first, so that the rest can follow them.
  for (PackedSets& part : parts) {
    for (std::size_t c = 0; c < part.size_ / kChunk; ++c) {
      all.chunks_.push_back(std::move(part.chunks_[c]));
      all.size_ += kChunk;
    }
  }
  for (PackedSets& part : parts) {
    for (std::size_t i = part.size_ / kChunk * kChunk; i < part.size_; ++i) all.push_back(part[i]);
    part = PackedSets();
  }
  return all;
}

PackedSet::PackedSet(std::span<const std::uint16_t> set)
    : size_(static_cast<std::uint16_t>(set.size())) {
  std::copy(set.begin(), set.end(), sectors_);
}

namespace {

struct PackedSetHash {
  std::size_t operator()(const PackedSet& s) const {
    std::uint64_t h = s.size();
    for (std::uint16_t x : s) h = h * 0x9E3779B97F4A7C15ULL + x;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The blocks as they are listed, each once. They come to millions at
// 30,000 sectors, so each is held in 12 bytes and known by its index in an
// open table of 4 bytes an entry, kept at most half full.
class BlockList {
 public:
  std::size_t size() const { return blocks_.size(); }
  const PackedSet& operator[](std::size_t i) const { return blocks_[i]; }

  // Lists `block` unless it is listed already.
  void Add(std::span<const std::uint16_t> sectors) { Add(PackedSet(sectors)); }
  void Add(const PackedSet& block) {
    if (2 * (blocks_.size() + 1) > table_.size()) Grow();
    std::size_t at = Home(block);
    for (; table_[at] != 0; at = (at + 1) & (table_.size() - 1)) {
      if (blocks_[table_[at] - 1] == block) return;
    }
    blocks_.push_back(block);
    table_[at] = static_cast<std::uint32_t>(blocks_.size());
  }

 private:
  std::size_t Home(const PackedSet& block) const {
    return PackedSetHash{}(block) & (table_.size() - 1);
  }
  void Grow() {
    table_.assign(std::max<std::size_t>(1024, 2 * table_.size()), 0);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      std::size_t at = Home(blocks_[i]);
      while (table_[at] != 0) at = (at + 1) & (table_.size() - 1);
      table_[at] = static_cast<std::uint32_t>(i + 1);
    }
  }

  PackedSets blocks_;
  std::vector<std::uint32_t> table_;  // 1 + a block's index; 0: free
};

// The blocks, largest cut first: listed once, then shared by the threads
// that combine them. Rank r is the block listed as listedAs[r]; its cut
// stays where it was listed, as it is the most they hold.
struct Blocks {
  SectorLists sectors;
  std::vector<int> cutSize;
  std::vector<std::uint32_t> listedAs;
  SectorLists listedCut;
  std::array<std::vector<int>, MaxCutVertices + 1> ranksBySize;
  std::vector<std::vector<int>> ranksBySmallest;  // by the block's smallest sector

  std::span<const std::uint16_t> Cut(int rank) const {
    return listedCut[static_cast<int>(listedAs[rank])];
  }
  std::uint64_t HeldBytes() const {
    std::uint64_t bytes = sectors.HeldBytes() + listedCut.HeldBytes() +
                          cutSize.capacity() * sizeof(int) +
                          listedAs.capacity() * sizeof(std::uint32_t);
    for (const std::vector<int>& ranks : ranksBySize) bytes += ranks.capacity() * sizeof(int);
    for (const std::vector<int>& ranks : ranksBySmallest) {
      bytes += sizeof(ranks) + ranks.capacity() * sizeof(int);
    }
    return bytes;
  }
};

// Runs work(first, last, out) on the threads for [begin, end) in pieces of
// `piece` items, each with an `Out` of its own, then take(out) for each
// piece in order: the same as one thread working through them in turn.
template <typename Out, typename Work, typename Take>
void InOrderOnThreads(int threads, std::size_t begin, std::size_t end, std::size_t piece,
                      Work work, Take take) {
  std::vector<Out> outs((end - begin + piece - 1) / piece);
  std::atomic<std::size_t> next{0};
  RunOnThreads(std::max(1, std::min(threads, static_cast<int>(outs.size()))), [&](int) {
    for (std::size_t i; (i = next.fetch_add(1)) < outs.size();) {
      work(begin + i * piece, std::min(end, begin + (i + 1) * piece), outs[i]);
    }
  });
  for (Out& out : outs) take(out);
}

Blocks ListBlocks(const SeparatorFamily& family, int maxSize, int sectorCount, int threads) {
  if (threads <= 0) threads = AvailableThreads();
  // The threads take this many blocks at a time, this many times their
  // number in a round.
  constexpr std::size_t kPiece = 1024;
  constexpr std::size_t kPiecesPerThread = 16;
  const std::size_t round = kPiece * kPiecesPerThread * static_cast<std::size_t>(threads);

  std::vector<std::vector<int>> containing(sectorCount + 1);  // separators holding sector s
  std::vector<std::uint64_t> signs(family.separators.Count());
  BlockList blocks;
  for (int id = 0; id < family.separators.Count(); ++id) {
    std::span<const std::uint16_t> m = family.separators[id];
    if (static_cast<int>(m.size()) > maxSize) continue;
    for (std::uint16_t s : m) containing[s].push_back(id);
    signs[id] = SectorSigns(m);
    blocks.Add(m);
  }
  // Grow each block by every separator that shares a sector with it; new
  // blocks are appended and grown in turn. Most separators would take the
  // block past maxSize sectors, and most of those have more signs outside
  // the block's than it has room for. The threads grow the blocks listed
  // so far, a round at a time, and the new ones are listed in the order
  // one thread would list them.
  auto grow = [&](std::size_t first, std::size_t last, std::vector<PackedSet>& out) {
    std::vector<std::uint16_t> grown;
    for (std::size_t b = first; b < last; ++b) {
      const PackedSet& block = blocks[b];
      const int room = maxSize - static_cast<int>(block.size());
      if (room == 0) continue;  // no separator can join it
      const std::uint64_t blockSigns =
          SectorSigns(std::span<const std::uint16_t>(block.begin(), block.end()));
      for (std::uint16_t s : block) {
        for (const int id : containing[s]) {
          if (std::popcount(signs[id] & ~blockSigns) > room) continue;
          std::span<const std::uint16_t> m = family.separators[id];
          grown.clear();
          std::set_union(block.begin(), block.end(), m.begin(), m.end(),
                         std::back_inserter(grown));
          if (static_cast<int>(grown.size()) > maxSize || grown.size() == block.size()) continue;
          out.emplace_back(grown);
        }
      }
    }
  };
  for (std::size_t b = 0; b < blocks.size();) {
    const std::size_t last = std::min(blocks.size(), b + round);
    InOrderOnThreads<std::vector<PackedSet>>(threads, b, last, kPiece, grow,
                                             [&](const std::vector<PackedSet>& grown) {
                                               for (const PackedSet& block : grown) {
                                                 blocks.Add(block);
                                               }
                                             });
    b = last;
  }
  // What each block cuts off, by the threads in the same way.
  Blocks ranked;
  struct Cuts {
    std::vector<std::uint16_t> items;
    std::vector<std::uint32_t> sizes;
  };
  auto cutOff = [&](std::size_t first, std::size_t last, Cuts& out) {
    FamilyCut cutOf(family, sectorCount);
    std::vector<std::uint16_t> cut;
    for (std::size_t b = first; b < last; ++b) {
      cutOf.Of(std::span<const std::uint16_t>(blocks[b].begin(), blocks[b].end()), cut);
      out.items.insert(out.items.end(), cut.begin(), cut.end());
      out.sizes.push_back(static_cast<std::uint32_t>(cut.size()));
    }
  };
  for (std::size_t b = 0; b < blocks.size(); b += round) {
    InOrderOnThreads<Cuts>(threads, b, std::min(blocks.size(), b + round), kPiece, cutOff,
                           [&](const Cuts& cuts) {
                             std::span<const std::uint16_t> rest(cuts.items);
                             for (const std::uint32_t size : cuts.sizes) {
                               ranked.listedCut.Add(rest.first(size));
                               rest = rest.subspan(size);
                             }
                           });
  }
  auto cutSize = [&ranked](std::uint32_t b) {
    return static_cast<int>(ranked.listedCut[static_cast<int>(b)].size());
  };
  ranked.listedAs.resize(blocks.size());
  std::iota(ranked.listedAs.begin(), ranked.listedAs.end(), std::uint32_t{0});
  std::stable_sort(ranked.listedAs.begin(), ranked.listedAs.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return cutSize(a) > cutSize(b); });
  ranked.ranksBySmallest.resize(sectorCount + 1);
  for (int rank = 0; rank < static_cast<int>(blocks.size()); ++rank) {
    const PackedSet& block = blocks[ranked.listedAs[rank]];
    ranked.sectors.Add(std::span<const std::uint16_t>(block.begin(), block.end()));
    ranked.cutSize.push_back(cutSize(ranked.listedAs[rank]));
    ranked.ranksBySize[block.size()].push_back(rank);
    ranked.ranksBySmallest[block[0]].push_back(rank);
  }
  return ranked;
}

// What the threads share of a budget: the bytes their found sets hold
// (each thread adds a chunk's before it makes it), and whether the search
// has given up.
struct SharedBudget {
  std::uint64_t limit = 0;       // on what the sets hold; 0: none
  std::uint64_t totalLimit = 0;  // on that and `besides` together; 0: none
  std::uint64_t besides = 0;     // what the blocks and the caller hold
  std::uint64_t workLimit = 0;   // on `work`; 0: none
  std::atomic<std::uint64_t> held{0};
  std::atomic<std::uint64_t> work{0};
  std::atomic<bool> exceeded{false};
  const std::atomic<bool>* cancel = nullptr;  // not null: gives up when set

  // Counts `bytes` more as held; false, and the search gives up, when that
  // passes a limit.
  bool Take(std::uint64_t bytes) {
    const std::uint64_t now = held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if ((limit != 0 && now > limit) || (totalLimit != 0 && besides + now > totalLimit)) {
      exceeded = true;
      return false;
    }
    return true;
  }
  // The same for `units` more of work.
  void TakeWork(std::uint64_t units) {
    if (work.fetch_add(units, std::memory_order_relaxed) + units > workLimit) exceeded = true;
  }
};

// One thread's combinations of blocks.
class Combiner {
 public:
  Combiner(const Blocks& blocks, const SeparatorFamily& family, int sectorCount, int minimum,
           int maxSize, SharedBudget& budget)
      : blocks_(blocks),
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

  // Every combination of exactly `size` sectors whose smallest member is
  // `smallest` and whose second lies in [secondLo, secondHi]: a block B
  // that begins with `smallest`, then
  // - when B's second sector lies in the range, blocks from secondLo up;
  // - else a block that begins in the range, the one after B with the
  //   smallest first sector, and blocks above it.
  // So each combination is made once, and only those of the range.
  // With `limit`, it gives up (overflowed()) past that many sets found.
  void CombineLedBy(int smallest, int size, int secondLo, int secondHi, std::size_t limit) {
    exactSize_ = size;
    limit_ = limit;
    overflowed_ = false;
    secondLo = std::max(secondLo, smallest + 1);
    for (const int rank : blocks_.ranksBySmallest[smallest]) {
      if (overflowed_) break;
      std::span<const std::uint16_t> lead = blocks_.sectors[rank];
      const int leadSize = static_cast<int>(lead.size());
      const int second = leadSize >= 2 ? lead[1] : std::numeric_limits<int>::max();
      if (leadSize > size || second < secondLo) continue;
      if (leadSize == size && size >= 2 && second > secondHi) continue;
      AddBlock(rank, 1);
      chosen_.push_back(rank);
      if (covered_ > minimum_) {
        Consider();  // the block alone: a larger set would not be minimal
      } else if (size > leadSize && second <= secondHi) {
        floor_ = secondLo - 1;
        CombineBlocks(-1, size - leadSize);
      } else if (size > leadSize) {
        ChooseSecond(secondLo, secondHi, size - leadSize);
      }
      chosen_.pop_back();
      AddBlock(rank, -1);
    }
    exactSize_ = 0;
    floor_ = 0;
    limit_ = 0;
  }
  bool overflowed() const { return overflowed_; }
  // Counts in the budget the work not counted yet.
  void CountWork() {
    if (budget_.workLimit != 0) budget_.TakeWork(std::exchange(work_, 0));
  }

  PackedSets& found() { return found_; }

 private:
  void Choose(int rank, int size, int room);
  void CombineBlocks(int lastRank, int room);
  void ChooseSecond(int secondLo, int secondHi, int room);
  void AddBlock(int rank, int delta);
  void Consider();

  const Blocks& blocks_;
  const int minimum_;
  const int maxSize_;
  SharedBudget& budget_;
  // For CombineLedBy: the size a combination must have (0: any), and the
  // member every block after the first must lie above (0: none).
  int exactSize_ = 0;
  int floor_ = 0;
  std::size_t limit_ = 0;  // the most sets to find (0: any number)
  bool overflowed_ = false;
  FamilyCut cutOf_;
  // The combination being built.
  std::vector<int> chosen_;
  std::vector<int> cover_;          // how many chosen blocks cut sector x off
  int covered_ = 0;                 // sectors with cover_ > 0
  std::vector<std::uint8_t> used_;  // sector belongs to a chosen block
  std::vector<std::uint16_t> scratch_;
  PackedSets found_;  // the minimal sets, in the order found
  // Work not yet counted in the budget, which takes it this much at a time.
  static constexpr std::uint64_t kWorkShare = 1 << 16;
  std::uint64_t work_ = 0;
};

void Combiner::AddBlock(int rank, int delta) {
  for (std::uint16_t s : blocks_.sectors[rank]) used_[s] = delta > 0;
  const std::span<const std::uint16_t> cut = blocks_.Cut(rank);
  for (std::uint16_t x : cut) {
    if (delta > 0 ? cover_[x]++ == 0 : --cover_[x] == 0) covered_ += delta;
  }
  if (delta > 0 && budget_.workLimit != 0) {
    work_ += blocks_.sectors[rank].size() + cut.size();
    if (work_ >= kWorkShare) {
      budget_.TakeWork(work_);
      work_ = 0;
    }
  }
}

// Adds the block of `rank` (`size` sectors, `room` left before it) to the
// combination and goes on from there.
void Combiner::Choose(int rank, int size, int room) {
  if (overflowed_ || budget_.exceeded.load(std::memory_order_relaxed)) return;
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

// Adds a block that begins in [secondLo, secondHi], disjoint from those
// chosen, and goes on with blocks above its first sector, of any rank.
void Combiner::ChooseSecond(int secondLo, int secondHi, int room) {
  for (int second = secondLo; second <= secondHi && !overflowed_; ++second) {
    for (const int rank : blocks_.ranksBySmallest[second]) {
      std::span<const std::uint16_t> block = blocks_.sectors[rank];
      const int size = static_cast<int>(block.size());
      if (size > room) continue;
      bool disjoint = true;
      for (std::uint16_t s : block) disjoint = disjoint && !used_[s];
      if (!disjoint) continue;
      AddBlock(rank, 1);
      chosen_.push_back(rank);
      if (covered_ > minimum_) {
        Consider();
      } else if (room > size) {
        floor_ = second;
        CombineBlocks(-1, room - size);
      }
      chosen_.pop_back();
      AddBlock(rank, -1);
    }
  }
}

// Chooses further blocks, ranked after lastRank, with `room` sectors left.
void Combiner::CombineBlocks(int lastRank, int room) {
  for (int size = 1; size <= room && !overflowed_; ++size) {
    const std::vector<int>& ranks = blocks_.ranksBySize[size];
    auto at = std::upper_bound(ranks.begin(), ranks.end(), lastRank);
    for (; at != ranks.end(); ++at) {
      const int rank = *at;
      const int cut = blocks_.cutSize[rank];
      // This block and at most room - size more, none cutting more than it.
      if (covered_ + cut * (1 + room - size) <= minimum_) break;
      if (blocks_.sectors[rank][0] <= floor_) continue;
      bool disjoint = true;
      for (std::uint16_t s : blocks_.sectors[rank]) disjoint = disjoint && !used_[s];
      if (disjoint) Choose(rank, size, room);
    }
  }
}

void Combiner::Consider() {
  std::uint16_t set[MaxCutVertices];
  std::size_t size = 0;
  for (int rank : chosen_) {
    for (std::uint16_t s : blocks_.sectors[rank]) {
      std::size_t at = size++;  // sorted as it is gathered
      for (; at > 0 && set[at - 1] > s; --at) set[at] = set[at - 1];
      set[at] = s;
    }
  }
  if (budget_.cancel != nullptr && *budget_.cancel) budget_.exceeded = true;
  if (exactSize_ != 0 && static_cast<int>(size) != exactSize_) return;
  for (std::size_t drop = 0; drop < size; ++drop) {
    scratch_.assign(set, set + drop);
    scratch_.insert(scratch_.end(), set + drop + 1, set + size);
    if (cutOf_.CountOf(scratch_) > minimum_) return;
  }
  if (found_.size() == found_.capacity() && !budget_.Take(PackedSets::kChunkBytes)) return;
  found_.push_back(PackedSet(std::span<const std::uint16_t>(set, size)));
  if (limit_ != 0 && found_.size() > limit_) overflowed_ = true;
}

// Sorts `sets` by `less` and keeps one of each set found more than once.
template <typename Less>
void SortDroppingRepeats(PackedSets& sets, Less less) {
  std::sort(sets.begin(), sets.end(), less);
  sets.Truncate(static_cast<std::size_t>(std::unique(sets.begin(), sets.end()) - sets.begin()));
}

// The same for all the sets found, tens of millions at a low minimum: they
// are moved in place into buckets by their leading key, `bucket` (below
// `buckets`, in the order `less` begins with), and `threads` share the
// buckets' sorts.
template <typename Less, typename Bucket>
void SortDroppingRepeats(PackedSets& sets, Less less, Bucket bucket, std::size_t buckets,
                         int threads) {
  std::vector<std::size_t> begin(buckets + 1, 0);
  for (const PackedSet& set : sets) ++begin[bucket(set) + 1];
  for (std::size_t b = 1; b <= buckets; ++b) begin[b] += begin[b - 1];
  // next[b]: the first place of bucket b that does not hold one of its sets
  // yet; each set taken from it is swapped to its own bucket's.
  std::vector<std::size_t> next(begin.begin(), begin.end() - 1);
  for (std::size_t b = 0; b < buckets; ++b) {
    while (next[b] < begin[b + 1]) {
      PackedSet& set = sets[next[b]];
      const std::size_t home = bucket(set);
      if (home == b) {
        ++next[b];
      } else {
        std::swap(set, sets[next[home]++]);
      }
    }
  }
  std::atomic<std::size_t> claimed{0};
  RunOnThreads(threads, [&](int) {
    for (std::size_t b; (b = claimed.fetch_add(1)) < buckets;) {
      std::sort(sets.begin() + static_cast<std::ptrdiff_t>(begin[b]),
                sets.begin() + static_cast<std::ptrdiff_t>(begin[b + 1]), less);
    }
  });
  sets.Truncate(static_cast<std::size_t>(std::unique(sets.begin(), sets.end()) - sets.begin()));
}

// Every minimal set from the blocks, within `budget`, in `order`.
PackedSets CombineAll(const Blocks& blocks, const SeparatorFamily& family, int sectorCount,
                      int minimum, int maxSize, int threads, MinimalSetsBudget& budget,
                      MinimalSetsOrder order) {
  budget.exceeded = false;
  if (minimum < 0) return {};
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
  std::vector<PackedSets> found(threads);
  std::atomic<std::size_t> next{0};
  SharedBudget shared;
  shared.limit = budget.bytes;
  shared.totalLimit = budget.totalBytes;
  shared.besides = budget.heldBytes + blocks.HeldBytes();
  shared.workLimit = budget.work;
  shared.cancel = budget.cancel;
  if (!shared.Take(0)) {
    budget.exceeded = true;
    return {};
  }
  auto combine = [&](int t) {
    Combiner combiner(blocks, family, sectorCount, minimum, maxSize, shared);
    for (std::size_t i; !shared.exceeded && (i = next.fetch_add(1)) < firsts.size();) {
      combiner.CombineFrom(firsts[i]);
    }
    combiner.CountWork();
    found[t] = std::move(combiner.found());
  };
  RunOnThreads(threads, combine);
  if (shared.exceeded) {
    budget.exceeded = true;
    return {};
  }
  // Threads that began from different blocks, or one thread from two
  // choices of blocks, may have found the same set.
  PackedSets all = PackedSets::Join(found);
  const std::size_t members = static_cast<std::size_t>(sectorCount) + 1;
  const std::size_t buckets = members * (MaxCutVertices + 1);
  if (order == MinimalSetsOrder::kSmallestFirst) {
    auto bySizeThenFirst = [members](const PackedSet& set) { return set.size() * members + set[0]; };
    SortDroppingRepeats(all, std::less<>(), bySizeThenFirst, buckets, threads);
  } else {
    auto byFirstThenSize = [](const PackedSet& set) {
      return set[0] * std::size_t{MaxCutVertices + 1} + set.size();
    };
    auto bySmallest = [](const PackedSet& a, const PackedSet& b) {
      return PackedSet::BySmallestMember(a, b);
    };
    SortDroppingRepeats(all, bySmallest, byFirstThenSize, buckets, threads);
  }
  return all;
}

}  // namespace

PackedSets FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family, int minimum,
                           int maxSize, int threads) {
  MinimalSetsBudget unlimited;
  return FindMinimalSets(g, family, minimum, maxSize, threads, unlimited);
}

PackedSets FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family, int minimum,
                           int maxSize, int threads, MinimalSetsBudget& budget,
                           MinimalSetsOrder order) {
  budget.exceeded = false;
  if (minimum < 0) return {};
  if (budget.totalBytes != 0 && budget.heldBytes > budget.totalBytes) {
    budget.exceeded = true;  // before the blocks are listed
    return {};
  }
  return CombineAll(ListBlocks(family, maxSize, g.sectorCount, threads), family, g.sectorCount,
                    minimum, maxSize, threads, budget, order);
}

struct MinimalSetFinder::Shared {
  explicit Shared(Blocks listed) : blocks(std::move(listed)) {}
  const Blocks blocks;
  SharedBudget budget;  // none
};

MinimalSetFinder::MinimalSetFinder(const SeparatorFamily& family, int sectorCount, int minimum,
                                   int maxSize, int threads)
    : family_(family),
      sectorCount_(sectorCount),
      minimum_(minimum),
      maxSize_(maxSize),
      shared_(std::make_unique<Shared>(ListBlocks(family, maxSize, sectorCount, threads))) {}

MinimalSetFinder::~MinimalSetFinder() = default;

bool MinimalSetFinder::Leads(int s) const {
  return !shared_->blocks.ranksBySmallest[s].empty();
}

std::uint64_t MinimalSetFinder::HeldBytes() const { return shared_->blocks.HeldBytes(); }

PackedSets MinimalSetFinder::All(int threads, MinimalSetsBudget& budget) const {
  return CombineAll(shared_->blocks, family_, sectorCount_, minimum_, maxSize_, threads, budget,
                    MinimalSetsOrder::kSmallestFirst);
}

struct MinimalSetFinder::Search::State {
  explicit State(const MinimalSetFinder& finder)
      : combiner(finder.shared_->blocks, finder.family_, finder.sectorCount_, finder.minimum_,
                 finder.maxSize_, finder.shared_->budget) {}
  Combiner combiner;
};

MinimalSetFinder::Search::Search(const MinimalSetFinder& finder, std::size_t callSets,
                                 std::size_t mostSets)
    : callSets_(callSets),
      mostSets_(mostSets),
      minimum_(finder.minimum_),
      sectorCount_(finder.sectorCount_),
      state_(std::make_unique<State>(finder)) {}

MinimalSetFinder::Search::~Search() = default;

const PackedSets& MinimalSetFinder::Search::LedBy(int size, int smallest, int secondLo,
                                                  int& secondHi) {
  // A call that finds over mostSets_ gives up, and one of half the range
  // is tried.
  PackedSets& found = state_->combiner.found();
  found.Truncate(0);
  if (minimum_ < 0) return found;
  for (;;) {
    const std::size_t limit = secondHi > secondLo ? mostSets_ : 0;
    state_->combiner.CombineLedBy(smallest, size, secondLo, secondHi, limit);
    if (!state_->combiner.overflowed()) break;
    found.Truncate(0);
    secondHi = secondLo + (secondHi - secondLo) / 2;
    width_ = secondHi - secondLo + 1;
  }
  SortDroppingRepeats(found, std::less<>());
  if (found.size() > callSets_) {
    width_ = std::max(1, width_ / 2);
  } else if (found.size() < callSets_ / 8) {
    width_ = std::min(sectorCount_, width_ * 2);
  }
  return found;
}

PackedSets FindMinimalSets(const SectorDatabase& db, const SearchQuery& query, int threads) {
  if (query.minimum < 0 || query.k < 1) return {};
  WarpGraph g = BuildWarpGraph(db.sectors, query.sectorCount);
  SeparatorFamily family = FindSeparatorFamily(g, query.center, query.k, threads);
  return FindMinimalSets(g, family, query.minimum, query.k, threads);
}

}  // namespace quoralt
