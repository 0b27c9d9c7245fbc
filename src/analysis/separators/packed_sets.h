// The minimal protecting sets as they are held: tens of millions of them at
// a low minimum, 12 bytes each, in slabs that never move, and their sort
// with the repeats dropped.
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "analysis/engine/threads.h"
#include "analysis/graph/warp_graph.h"

namespace quoralt {

// A set of 1 to MaxCutVertices sectors, ascending, in 12 bytes: a search
// at a low minimum finds tens of millions of minimal sets, and they are
// held until the report is written. The slots past size() hold 0, so two
// sets are equal exactly when their bytes are.
class PackedSet {
 public:
  PackedSet() = default;
  // REQUIRES: `set` ascending, of at most MaxCutVertices sectors.
  explicit PackedSet(std::span<const SectorNumber> set)
      : size_(static_cast<std::uint16_t>(set.size())) {
    std::copy(set.begin(), set.end(), sectors_);
  }

  std::size_t size() const { return size_; }
  SectorNumber operator[](std::size_t i) const { return sectors_[i]; }
  const SectorNumber* begin() const { return sectors_; }
  const SectorNumber* end() const { return sectors_ + size_; }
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

  SectorNumber sectors_[MaxCutVertices] = {};
  std::uint16_t size_ = 0;
};
static_assert(MaxCutVertices == 5 && sizeof(PackedSet) == 12);

// Packed sets in order, held in slabs of kSlab sets that never move: a
// set is added without copying the others, and the sets that threads found
// are joined by moving their full slabs over, so the sets are never held
// twice. Set i is in slab i / kSlab; reading it costs one load more than
// from an array. A slab is zeroed when it is made, so what the slabs
// take (HeldBytes) is memory in use.
class PackedSets {
 public:
  static constexpr int kSlabBits = 16;
  static constexpr std::size_t kSlab = std::size_t{1} << kSlabBits;
  static constexpr std::size_t kSlabBytes = kSlab * sizeof(PackedSet);

  template <typename Sets, typename Set>
  class Iterator;
  using iterator = Iterator<PackedSets, PackedSet>;
  using const_iterator = Iterator<const PackedSets, const PackedSet>;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // How many sets the slabs held have room for.
  std::size_t capacity() const { return slabs_.size() * kSlab; }
  std::size_t HeldBytes() const { return slabs_.size() * kSlabBytes; }
  const PackedSet& operator[](std::size_t i) const {
    return slabs_[i >> kSlabBits][i & (kSlab - 1)];
  }
  PackedSet& operator[](std::size_t i) { return slabs_[i >> kSlabBits][i & (kSlab - 1)]; }
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

  // Makes a new slab when the last is full.
  void push_back(const PackedSet& set) {
    if (size_ == capacity()) slabs_.push_back(std::make_unique<PackedSet[]>(kSlab));
    (*this)[size_++] = set;
  }
  // Keeps the first `count` sets and lets the slabs past them go.
  void Truncate(std::size_t count);
  // All sets of `parts`, in no particular order; the parts are left empty.
  static PackedSets Join(std::vector<PackedSets>& parts);

 private:
  std::vector<std::unique_ptr<PackedSet[]>> slabs_;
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

}  // namespace quoralt
