#include "analysis/separators/cut_search.h"

#include <algorithm>
#include <cassert>

#include "analysis/engine/engine.h"

namespace quoralt {

FamilyCut::FamilyCut(const SeparatorFamily& family, int sectorCount)
    : family_(family),
      bits_(static_cast<std::size_t>(sectorCount) / 64 + 1, 0),
      prefixCut_(sectorCount) {}

template <typename Visit>
void FamilyCut::ForEachSeparatorInside(std::span<const SectorNumber> set, Visit visit) const {
  assert(static_cast<int>(set.size()) <= MaxCutVertices);
  const std::uint64_t signs = SectorSigns(set);
  // A separator whose largest member is set[i] has at most the i members
  // before it besides: the larger ones, last in byLargest, are passed over.
  for (std::size_t i = 0; i < set.size(); ++i) {
    const int most = static_cast<int>(i) + 1;
    for (const SeparatorFamily::Ending& ending : family_.byLargest[set[i]]) {
      if (ending.size > most) break;
      if ((ending.others & ~signs) != 0) continue;
      std::span<const SectorNumber> separator = family_.separators[ending.id];
      if (std::includes(set.begin(), set.end(), separator.begin(), separator.end() - 1)) {
        visit(ending.id);
      }
    }
  }
}

void FamilyCut::Add(int id) {
  for (std::uint32_t i = family_.cutStart[id]; i < family_.cutStart[id + 1]; ++i) {
    const SeparatorFamily::CutWord& word = family_.cutWords[i];
    if (bits_[word.index] == 0) touched_.push_back(word.index);
    bits_[word.index] |= word.bits;
  }
}

void FamilyCut::Gather(std::span<const SectorNumber> set) {
  touched_.clear();
  ForEachSeparatorInside(set, [this](int id) { Add(id); });
}

template <typename Sector>
void FamilyCut::TakeWord(std::uint32_t w, std::vector<Sector>& cut) {
  for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1) {
    cut.push_back(static_cast<Sector>(w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(word))));
  }
  bits_[w] = 0;
}

template <typename Sector>
void FamilyCut::Listed(std::span<const SectorNumber> set, std::vector<Sector>& cut) {
  Gather(set);
  std::sort(touched_.begin(), touched_.end());
  cut.clear();
  for (const std::uint32_t w : touched_) TakeWord(w, cut);
}

void FamilyCut::Of(std::span<const SectorNumber> set, std::vector<SectorNumber>& cut) {
  Listed(set, cut);
}

void FamilyCut::Of(std::span<const SectorNumber> set, std::vector<int>& cut) { Listed(set, cut); }

int FamilyCut::CountOf(std::span<const SectorNumber> set) {
  Gather(set);
  int count = 0;
  for (const std::uint32_t w : touched_) {
    count += BitCount(bits_[w]);
    bits_[w] = 0;
  }
  return count;
}

bool FamilyCut::SomeOneFewerCutsMore(std::span<const SectorNumber> set, int minimum) {
  inside_.clear();
  ForEachSeparatorInside(set, [&](int id) {
    unsigned holds = 0;
    for (const SectorNumber s : family_.separators[id]) {
      holds |= 1u << (std::find(set.begin(), set.end(), s) - set.begin());
    }
    inside_.emplace_back(id, holds);
  });
  for (std::size_t drop = 0; drop < set.size(); ++drop) {
    // The separators inside the set without `drop` are those that do not hold it.
    touched_.clear();
    for (const auto& [id, holds] : inside_) {
      if ((holds >> drop & 1u) == 0) Add(id);
    }
    int count = 0;
    for (const std::uint32_t w : touched_) {
      count += BitCount(bits_[w]);
      bits_[w] = 0;
    }
    if (count > minimum) return true;
  }
  return false;
}

void FamilyCut::Of(std::span<const SectorNumber> set, SectorBits& cut) {
  cut.words.assign(bits_.size(), 0);
  ForEachSeparatorInside(set, [&](int id) {
    for (std::uint32_t i = family_.cutStart[id]; i < family_.cutStart[id + 1]; ++i) {
      cut.words[family_.cutWords[i].index] |= family_.cutWords[i].bits;
    }
  });
}

void FamilyCut::SetPrefix(std::span<const SectorNumber> prefix) {
  assert(static_cast<int>(prefix.size()) < family_.maxSize);
  prefix_.assign(prefix.begin(), prefix.end());
  prefixSigns_ = SectorSigns(prefix);
  // Only the words the prefix cuts off in are read and cleared, so that a
  // prefix costs what it cuts off, not the map's size.
  for (const std::uint32_t w : prefixWords_) prefixCut_.words[w] = 0;
  Gather(prefix);
  std::sort(touched_.begin(), touched_.end());
  prefixList_.clear();
  for (const std::uint32_t w : touched_) {
    prefixCut_.words[w] = bits_[w];
    TakeWord(w, prefixList_);
  }
  prefixWords_.assign(touched_.begin(), touched_.end());
}

template <typename Visit>
void FamilyCut::ForEachAddedBy(int last, Visit visit) const {
  assert(prefix_.empty() || last > prefix_.back());
  for (const SeparatorFamily::Ending& ending : family_.byLargest[last]) {
    if ((ending.others & ~prefixSigns_) != 0) continue;
    std::span<const SectorNumber> separator = family_.separators[ending.id];
    if (std::includes(prefix_.begin(), prefix_.end(), separator.begin(), separator.end() - 1)) {
      visit(ending.id);
    }
  }
}

bool FamilyCut::WithLast(int last, std::span<const int> prefixList, std::vector<int>& cut) {
  touched_.clear();
  ForEachAddedBy(last, [this](int id) { Add(id); });
  if (touched_.empty()) return false;
  if (touched_.size() > 1) std::sort(touched_.begin(), touched_.end());
  // The list is sized once and written through a pointer: the prefix's
  // sectors between the words gathered, and in each word gathered the
  // prefix's with the separators'.
  std::size_t size = prefixList.size();
  for (const std::uint32_t w : touched_) size += BitCount(bits_[w] & ~prefixCut_.words[w]);
  cut.resize(size);
  int* out = cut.data();
  const int* from = prefixList.data();
  const int* const end = from + prefixList.size();
  for (const std::uint32_t w : touched_) {
    const int first = static_cast<int>(w * 64);
    while (from != end && *from < first) *out++ = *from++;
    while (from != end && *from < first + 64) ++from;  // in the word below
    for (std::uint64_t word = bits_[w] | prefixCut_.words[w]; word != 0; word &= word - 1) {
      *out++ = first + __builtin_ctzll(word);
    }
    bits_[w] = 0;
  }
  while (from != end) *out++ = *from++;
  assert(out == cut.data() + size);
  return true;
}

}  // namespace quoralt
