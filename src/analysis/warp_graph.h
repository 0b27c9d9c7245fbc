// The warp graph in compact form for the fast search: sectors 1..n as
// 16-bit numbers, successor and predecessor lists in flat arrays, and
// sector sets of one bit per sector.
//
// Only warps that lead to a sector 1..n are kept; a warp repeated in one
// list and a warp from a sector to itself are kept once and dropped
// respectively, since neither changes what is reached or who dominates whom.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/compact_lists.h"
#include "database/sector_database.h"

namespace quoralt {

// A set of sectors 0..sectorCount, one bit each, in whole 64-bit words.
// The set bits of a word, counted without a call (the build targets every
// x86-64, which need not count them in one instruction).
inline int BitCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}

// Sets `list` to the sectors, ascending, whose bits are set in
// words[first .. end) (word w holds sectors 64w to 64w + 63).
template <typename Sector>
void ListSectors(const std::uint64_t* words, std::size_t first, std::size_t end,
                 std::vector<Sector>& list) {
  std::size_t count = 0;
  for (std::size_t w = first; w < end; ++w) count += BitCount(words[w]);
  list.resize(count);
  Sector* next = list.data();
  for (std::size_t w = first; w < end; ++w) {
    for (std::uint64_t word = words[w]; word != 0; word &= word - 1) {
      *next++ = static_cast<Sector>(w * 64 + __builtin_ctzll(word));
    }
  }
}

struct SectorBits {
  std::vector<std::uint64_t> words;

  SectorBits() = default;
  explicit SectorBits(int sectorCount) : words(static_cast<std::size_t>(sectorCount) / 64 + 1) {}
  void Set(int s) { words[s >> 6] |= std::uint64_t{1} << (s & 63); }
  bool Test(int s) const { return (words[s >> 6] >> (s & 63)) & 1; }
  void Clear() { std::fill(words.begin(), words.end(), 0); }
};

struct WarpGraph {
  int sectorCount = 0;
  // succ[s]: where the warps out of s lead; pred[s]: the sectors with a
  // warp into s. List 0 is an empty dummy.
  CompactLists succ;
  CompactLists pred;

  int OutDegree(int s) const { return static_cast<int>(succ.size(s)); }
};

WarpGraph BuildWarpGraph(const SectorTable& sectors, int sectorCount);

}  // namespace quoralt
