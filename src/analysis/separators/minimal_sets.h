// The minimal protecting sets: the sets S of 1 to k sectors that cut off
// more than the minimum while every S without one of its members cuts off
// no more than the minimum. Every reported k-set contains one of them, and
// every k-set that contains one is reported.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/separator_family.h"
#include "database/sector_database.h"

namespace quoralt {

// A set of 1 to MaxCutVertices sectors, ascending, in 12 bytes: a search
// at a low minimum finds tens of millions of minimal sets, and they are
// held until the report is written. The slots past size() hold 0, so two
// sets are equal exactly when their bytes are.
class PackedSet {
 public:
  PackedSet() = default;
  // REQUIRES: `set` ascending, of at most MaxCutVertices sectors.
  explicit PackedSet(std::span<const std::uint16_t> set);

  std::size_t size() const { return size_; }
  std::uint16_t operator[](std::size_t i) const { return sectors_[i]; }
  const std::uint16_t* begin() const { return sectors_; }
  const std::uint16_t* end() const { return sectors_ + size_; }
  bool operator==(const PackedSet&) const = default;
  // Smaller sets first, sets of one size in lexicographic order.
  friend bool operator<(const PackedSet& a, const PackedSet& b) {
    const std::uint64_t x = a.HighKey(a.size_, a.sectors_[0]);
    const std::uint64_t y = b.HighKey(b.size_, b.sectors_[0]);
    return x != y ? x < y : a.LowKey() < b.LowKey();
  }
  // By smallest member, then as operator<.
  static bool BySmallestMember(const PackedSet& a, const PackedSet& b) {
    const std::uint64_t x = a.HighKey(a.sectors_[0], a.size_);
    const std::uint64_t y = b.HighKey(b.sectors_[0], b.size_);
    return x != y ? x < y : a.LowKey() < b.LowKey();
  }

 private:
  // The two leading fields given and the other members as one 96-bit
  // number, most significant first.
  std::uint64_t HighKey(std::uint16_t first, std::uint16_t second) const {
    return std::uint64_t{first} << 48 | std::uint64_t{second} << 32 |
           std::uint64_t{sectors_[1]} << 16 | sectors_[2];
  }
  std::uint64_t LowKey() const { return std::uint64_t{sectors_[3]} << 16 | sectors_[4]; }

  std::uint16_t sectors_[MaxCutVertices] = {};
  std::uint16_t size_ = 0;
};
static_assert(MaxCutVertices == 5 && sizeof(PackedSet) == 12);

// Packed sets in order, held in chunks of kChunk sets that never move: a
// set is added without copying the others, and the sets that threads found
// are joined by handing their full chunks over, so the sets are never held
// twice. Set i is in chunk i / kChunk; reading it costs one load more than
// from an array. A chunk is zeroed when it is made, so what the chunks
// take (HeldBytes) is memory in use.
class PackedSets {
 public:
  static constexpr int kChunkBits = 16;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;
  static constexpr std::size_t kChunkBytes = kChunk * sizeof(PackedSet);

  template <typename Sets, typename Set>
  class Iterator;
  using iterator = Iterator<PackedSets, PackedSet>;
  using const_iterator = Iterator<const PackedSets, const PackedSet>;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // How many sets the chunks held have room for.
  std::size_t capacity() const { return chunks_.size() * kChunk; }
  std::size_t HeldBytes() const { return chunks_.size() * kChunkBytes; }
  const PackedSet& operator[](std::size_t i) const {
    return chunks_[i >> kChunkBits][i & (kChunk - 1)];
  }
  PackedSet& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

  // Makes a new chunk when the last is full.
  void push_back(const PackedSet& set) {
    if (size_ == capacity()) chunks_.push_back(std::make_unique<PackedSet[]>(kChunk));
    (*this)[size_++] = set;
  }
  // Keeps the first `count` sets and lets the chunks past them go.
  void Truncate(std::size_t count);
  // All sets of `parts`, in no particular order; the parts are left empty.
  static PackedSets Join(std::vector<PackedSets>& parts);

 private:
  std::vector<std::unique_ptr<PackedSet[]>> chunks_;
  std::size_t size_ = 0;
};

// Random access to the sets of a PackedSets by their index, for sorting.
template <typename Sets, typename Set>
class PackedSets::Iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = PackedSet;
  using difference_type = std::ptrdiff_t;
  using pointer = Set*;
  using reference = Set&;

  Iterator() = default;
  Iterator(Sets* sets, difference_type i) : sets_(sets), i_(i) {}

  reference operator*() const { return (*sets_)[static_cast<std::size_t>(i_)]; }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }
  Iterator& operator++() { return ++i_, *this; }
  Iterator& operator--() { return --i_, *this; }
  Iterator operator++(int) { return {sets_, i_++}; }
  Iterator operator--(int) { return {sets_, i_--}; }
  Iterator& operator+=(difference_type n) { return i_ += n, *this; }
  Iterator& operator-=(difference_type n) { return i_ -= n, *this; }
  friend Iterator operator+(Iterator a, difference_type n) { return a += n; }
  friend Iterator operator+(difference_type n, Iterator a) { return a += n; }
  friend Iterator operator-(Iterator a, difference_type n) { return a -= n; }
  friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.i_ - b.i_; }
  friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
  friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

 private:
  Sets* sets_ = nullptr;
  difference_type i_ = 0;
};

inline PackedSets::iterator PackedSets::begin() { return {this, 0}; }
inline PackedSets::iterator PackedSets::end() { return {this, static_cast<std::ptrdiff_t>(size_)}; }
inline PackedSets::const_iterator PackedSets::begin() const { return {this, 0}; }
inline PackedSets::const_iterator PackedSets::end() const {
  return {this, static_cast<std::ptrdiff_t>(size_)};
}

// The orders FindMinimalSets gives the sets in.
enum class MinimalSetsOrder {
  kSmallestFirst,     // smaller sets first, sets of one size in lexicographic order
  kBySmallestMember,  // by smallest member, then as kSmallestFirst
};

// Every minimal protecting set of at most query.k sectors for query.center
// and query.minimum, smallest sets first, sets of one size in lexicographic
// order. A negative minimum gives none: the empty set passes it already.
// `threads`: how many threads share the work (0: every available hardware thread).
// REQUIRES: query.sectorCount, center and k as for BlockingSetEngine::Search;
// no sector of `db` blocked.
PackedSets FindMinimalSets(const SectorDatabase& db, const SearchQuery& query, int threads = 0);

// How far a search for the minimal sets may go (0: no limit): `bytes`,
// what the sets found may take, those of every thread together, counted by
// the chunks that hold them; `totalBytes`, what they, the blocks they are
// combined from and `heldBytes` (what the caller holds meanwhile, such as
// the family) may take together; `work`, how many sectors the threads
// together may mark as chosen or cut off while they combine blocks (a
// block added counts its sectors and its cut; 9 to 15 million a second
// on 2 threads).
// Past any of them the search gives up and says so in `exceeded`.
struct MinimalSetsBudget {
  std::uint64_t bytes = 0;
  std::uint64_t totalBytes = 0;
  std::uint64_t heldBytes = 0;
  std::uint64_t work = 0;
  bool exceeded = false;
  const std::atomic<bool>* cancel = nullptr;  // when set meanwhile, the search gives up too
};

// The same on a prepared map and its complete separator family of size at
// least maxSize.
PackedSets FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family, int minimum,
                           int maxSize, int threads = 1);
// The same within `budget`, in `order`; none when the search passes the
// budget.
PackedSets FindMinimalSets(const WarpGraph& g, const SeparatorFamily& family, int minimum,
                           int maxSize, int threads, MinimalSetsBudget& budget,
                           MinimalSetsOrder order = MinimalSetsOrder::kSmallestFirst);

// The minimal sets one size and first two members at a time, for a report
// that writes them in order as they are found: the blocks are listed once,
// and each call combines only those that such a set can be made of, so
// what is held is one call's sets.
class MinimalSetFinder {
 public:
  // REQUIRES: `family` complete, of size at least maxSize, outliving this.
  // `threads` list the blocks (0: every available hardware thread).
  MinimalSetFinder(const SeparatorFamily& family, int sectorCount, int minimum, int maxSize,
                   int threads);
  ~MinimalSetFinder();

  // Whether a minimal protecting set may have smallest member s.
  bool Leads(int s) const;
  // The bytes the blocks take, which every call reads.
  std::uint64_t HeldBytes() const;
  // Every minimal protecting set, from the blocks listed already, as
  // FindMinimalSets gives them within `budget` (whose heldBytes need not
  // count the blocks): where they are few, at once instead of a call for
  // each smallest member.
  PackedSets All(int threads, MinimalSetsBudget& budget) const;

  // One thread's calls, in storage it keeps from one call to the next.
  class Search {
   public:
    // A call had best hold about `callSets` sets; one of several second
    // members that finds over `mostSets` gives up.
    // REQUIRES: `finder` outlives this.
    explicit Search(const MinimalSetFinder& finder, std::size_t callSets = kCallSets,
                    std::size_t mostSets = 32 * kCallSets);
    ~Search();
    // Every minimal protecting set of `size` sectors (at most maxSize)
    // whose smallest member is `smallest` and whose second lies in
    // [secondLo, secondHi] (the one-member set, for size 1), in
    // lexicographic order; none for a negative minimum. When they are too
    // many to hold, those of a part of the range, [secondLo, secondHi] for
    // a smaller secondHi. The sets stay until the next call.
    const PackedSets& LedBy(int size, int smallest, int secondLo, int& secondHi);
    // How many second members the next call had best span: half as many
    // after a call that found over `callSets` sets, twice as many after
    // one that found under an eighth of that.
    int width() const { return width_; }

    static constexpr std::size_t kCallSets = std::size_t{1} << 17;  // 1.5 MB

   private:
    struct State;
    const std::size_t callSets_;
    const std::size_t mostSets_;
    const int minimum_;
    const int sectorCount_;
    int width_ = 16;
    std::unique_ptr<State> state_;
  };

 private:
  struct Shared;
  const SeparatorFamily& family_;
  const int sectorCount_;
  const int minimum_;
  const int maxSize_;
  const std::unique_ptr<Shared> shared_;  // the blocks, read by every call
};

}  // namespace quoralt
