// Sets of sectors as bits: one bit per sector in whole 64-bit words (word w
// holds sectors 64w to 64w + 63), and the one way their members are listed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quoralt {

// The set bits of a word, counted without a call (the build targets every
// x86-64, which need not count them in one instruction).
inline int BitCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}

// Calls visit(s) for each sector s, ascending, whose bit is set in
// words[first .. end).
template <typename Visit>
void ForEachSector(const std::uint64_t* words, std::size_t first, std::size_t end, Visit visit) {
  for (std::size_t w = first; w < end; ++w) {
    for (std::uint64_t word = words[w]; word != 0; word &= word - 1) {
      visit(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
    }
  }
}

// Sets `list` to the sectors, ascending, whose bits are set in
// words[first .. end).
template <typename Sector>
void ListSectors(const std::uint64_t* words, std::size_t first, std::size_t end,
                 std::vector<Sector>& list) {
  std::size_t count = 0;
  for (std::size_t w = first; w < end; ++w) count += BitCount(words[w]);
  list.resize(count);
  Sector* next = list.data();
  ForEachSector(words, first, end, [&next](std::size_t s) { *next++ = static_cast<Sector>(s); });
}

// A set of sectors 0..sectorCount. Bits past sectorCount in the last word
// stay clear.
struct SectorBits {
  std::vector<std::uint64_t> words;

  SectorBits() = default;
  explicit SectorBits(int sectorCount) : words(static_cast<std::size_t>(sectorCount) / 64 + 1) {}
  void Set(int s) { words[s >> 6] |= std::uint64_t{1} << (s & 63); }
  bool Test(int s) const { return (words[s >> 6] >> (s & 63)) & 1; }
  void Clear() { std::fill(words.begin(), words.end(), 0); }
  int Count() const {
    int count = 0;
    for (const std::uint64_t word : words) count += BitCount(word);
    return count;
  }
};

// Sets `list` to the members of `set`, ascending.
template <typename Sector>
void ListSectors(const SectorBits& set, std::vector<Sector>& list) {
  ListSectors(set.words.data(), 0, set.words.size(), list);
}

}  // namespace quoralt
