#include "analysis/separators/cut_search.h"

#include <algorithm>
#include <cassert>

#include "analysis/engine/engine.h"

namespace quoralt {

FamilyCut::FamilyCut(const SeparatorFamily& family, int sectorCount)
    : family_(family), bits_(static_cast<std::size_t>(sectorCount) / 64 + 1, 0) {}

template <typename Visit>
void FamilyCut::ForEachSeparatorInside(std::span<const std::uint16_t> set, Visit visit) const {
  assert(static_cast<int>(set.size()) <= MaxCutVertices);
  const std::uint64_t signs = SectorSigns(set);
  for (std::uint16_t s : set) {
    for (const SeparatorFamily::Ending& ending : family_.byLargest[s]) {
      if ((ending.others & ~signs) != 0) continue;
      std::span<const std::uint16_t> separator = family_.separators[ending.id];
      if (std::includes(set.begin(), set.end(), separator.begin(), separator.end() - 1)) {
        visit(ending.id);
      }
    }
  }
}

void FamilyCut::Gather(std::span<const std::uint16_t> set, std::size_t& lowest,
                       std::size_t& end) {
  lowest = bits_.size();
  std::size_t highest = 0;
  ForEachSeparatorInside(set, [&](int id) {
    const std::uint32_t begin = family_.cutStart[id];
    const std::uint32_t last = family_.cutStart[id + 1];
    lowest = std::min<std::size_t>(lowest, family_.cutWords[begin].index);
    highest = std::max<std::size_t>(highest, family_.cutWords[last - 1].index);
    for (std::uint32_t i = begin; i < last; ++i) {
      bits_[family_.cutWords[i].index] |= family_.cutWords[i].bits;
    }
  });
  end = std::min(highest + 1, bits_.size());
}

void FamilyCut::Of(std::span<const std::uint16_t> set, std::vector<std::uint16_t>& cut) {
  std::size_t lowest = 0;
  std::size_t end = 0;
  Gather(set, lowest, end);
  // Read off in order, leaving the bits clear for the next set.
  ListSectors(bits_.data(), lowest, end, cut);
  for (std::size_t w = lowest; w < end; ++w) bits_[w] = 0;
}

int FamilyCut::CountOf(std::span<const std::uint16_t> set) {
  std::size_t lowest = 0;
  std::size_t end = 0;
  Gather(set, lowest, end);
  int count = 0;
  for (std::size_t w = lowest; w < end; ++w) {
    count += BitCount(bits_[w]);
    bits_[w] = 0;
  }
  return count;
}

void FamilyCut::Of(std::span<const std::uint16_t> set, SectorBits& cut) {
  cut.words.assign(bits_.size(), 0);
  ForEachSeparatorInside(set, [&](int id) {
    for (std::uint32_t i = family_.cutStart[id]; i < family_.cutStart[id + 1]; ++i) {
      cut.words[family_.cutWords[i].index] |= family_.cutWords[i].bits;
    }
  });
}

void FamilyCut::SetPrefix(std::span<const std::uint16_t> prefix) {
  assert(static_cast<int>(prefix.size()) < family_.maxSize);
  prefix_.assign(prefix.begin(), prefix.end());
  prefixSigns_ = SectorSigns(prefix);
  Of(prefix, prefixCut_);
}

bool FamilyCut::WithLast(int last, SectorBits& cut) {
  assert(prefix_.empty() || last > prefix_.back());
  bool adds = false;
  for (const SeparatorFamily::Ending& ending : family_.byLargest[last]) {
    if ((ending.others & ~prefixSigns_) != 0) continue;
    const int id = ending.id;
    std::span<const std::uint16_t> separator = family_.separators[id];
    if (std::includes(prefix_.begin(), prefix_.end(), separator.begin(), separator.end() - 1)) {
      if (!adds) cut.words = prefixCut_.words;
      adds = true;
      for (std::uint32_t i = family_.cutStart[id]; i < family_.cutStart[id + 1]; ++i) {
        cut.words[family_.cutWords[i].index] |= family_.cutWords[i].bits;
      }
    }
  }
  return adds;
}

}  // namespace quoralt
