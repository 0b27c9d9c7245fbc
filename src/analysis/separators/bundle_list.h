// The bundles the minimal protecting sets are combined from: the unions of
// at most maxSize sectors of the family's separators that share sectors,
// each listed once with what it cuts off, ranked by the size of its cut.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/graph/warp_graph.h"
#include "analysis/separators/separator_family.h"

namespace quoralt {

// The bundles, largest cut first: listed once, then shared by the threads
// that combine them. Rank r is the bundle listed as listedAs[r]; its cut
// stays where it was listed, as it is the most they hold.
struct Bundles {
  SectorLists sectors;
  std::vector<int> cutSize;
  std::vector<std::uint32_t> listedAs;
  SectorLists listedCut;
  std::array<std::vector<int>, MaxCutVertices + 1> ranksBySize;
  std::vector<std::vector<int>> ranksBySmallest;  // by the bundle's smallest sector

  std::span<const SectorNumber> Cut(int rank) const {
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

// Lists every bundle of `family`'s separators of at most maxSize sectors
// (grown one separator that shares a sector at a time) with its cut, on
// `threads` threads (0: every available hardware thread); the ranks are the
// same on any number of threads.
// REQUIRES: `family` complete, of size at least maxSize.
Bundles ListBundles(const SeparatorFamily& family, int maxSize, int sectorCount, int threads);

}  // namespace quoralt
