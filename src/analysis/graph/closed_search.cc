#include "analysis/graph/closed_search.h"

#include <algorithm>
#include <cassert>

namespace quoralt {

int MarkReached(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed,
                std::vector<std::uint8_t>& reached, std::vector<SectorNumber>& queue) {
  std::fill(reached.begin(), reached.end(), 0);
  int head = 0;
  int tail = 0;
  reached[center] = 1;
  queue[tail++] = static_cast<SectorNumber>(center);
  while (head < tail) {
    const int s = queue[head++];
    if (closed[s]) continue;
    for (const int t : g.succ[s]) {
      if (!reached[t]) {
        reached[t] = 1;
        queue[tail++] = static_cast<SectorNumber>(t);
      }
    }
  }
  return tail;
}

BatchCutSearch::BatchCutSearch(const WarpGraph& g, int center)
    : g_(g),
      center_(center),
      parent_(g.sectorCount + 1, 0),
      closedMask_(g.sectorCount + 1, 0),
      reachedMask_(g.sectorCount + 1, 0),
      onWay_(g.sectorCount + 1, 0),
      queued_(g.sectorCount + 1, 0),
      queue_(g.sectorCount + 1) {
  std::vector<std::uint8_t> seen(g.sectorCount + 1, 0);
  order_.push_back(static_cast<SectorNumber>(center));
  seen[center] = 1;
  for (std::size_t next = 0; next < order_.size(); ++next) {
    const int s = order_[next];
    for (const int t : g.succ[s]) {
      if (seen[t]) continue;
      seen[t] = 1;
      parent_[t] = static_cast<SectorNumber>(s);
      order_.push_back(static_cast<SectorNumber>(t));
    }
  }
}

void BatchCutSearch::Of(std::span<const std::span<const SectorNumber>> sets, SectorBits* cuts) {
  const int count = static_cast<int>(sets.size());
  assert(count >= 1 && count <= kBatch);
  const std::uint64_t all = count == kBatch ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  // Held in locals: the stores into the byte array `queued` might
  // otherwise change any of them, as far as the compiler knows.
  std::uint64_t* const closed = closedMask_.data();
  std::uint64_t* const reached = reachedMask_.data();
  std::uint64_t* const onWay = onWay_.data();
  std::uint8_t* const queued = queued_.data();
  SectorNumber* const queue = queue_.data();
  for (int j = 0; j < count; ++j) {
    for (SectorNumber s : sets[j]) closed[s] |= std::uint64_t{1} << j;
  }
  // Down the tree: the sets with no member on a sector's way reach it.
  searched_.clear();
  reached[center_] = all;
  for (std::size_t i = 1; i < order_.size(); ++i) {
    const int x = order_[i];
    const int up = parent_[x];
    const std::uint64_t way = onWay[up] | closed[up];
    onWay[x] = way;
    reached[x] = all & ~way;
    if (way != 0) searched_.push_back(static_cast<SectorNumber>(x));
  }
  // The others may reach it by another way: each such sector takes what
  // its warps in bring, and a sector whose mask grows is searched from.
  const std::size_t ring = queue_.size();
  std::size_t head = 0;
  std::size_t size = 0;
  const std::uint32_t* const predFirsts = g_.pred.firsts();
  const SectorNumber* const predItems = g_.pred.items();
  for (const int x : searched_) {
    std::uint64_t brought = 0;
    for (std::uint32_t i = predFirsts[x], end = predFirsts[x + 1]; i < end; ++i) {
      const int w = predItems[i];
      brought |= reached[w] & ~closed[w];
    }
    if ((brought & ~reached[x]) == 0) continue;
    reached[x] |= brought;
    queued[x] = 1;
    queue[size++] = static_cast<SectorNumber>(x);
  }
  const std::uint32_t* const firsts = g_.succ.firsts();
  const SectorNumber* const items = g_.succ.items();
  while (size > 0) {
    const int s = queue[head];
    head = head + 1 == ring ? 0 : head + 1;
    --size;
    queued[s] = 0;
    const std::uint64_t leaving = reached[s] & ~closed[s];
    if (leaving == 0) continue;
    for (std::uint32_t i = firsts[s], end = firsts[s + 1]; i < end; ++i) {
      const int t = items[i];
      if ((leaving & ~reached[t]) == 0) continue;
      reached[t] |= leaving;
      if (!queued[t]) {
        queued[t] = 1;
        std::size_t tail = head + size;
        if (tail >= ring) tail -= ring;
        queue[tail] = static_cast<SectorNumber>(t);
        ++size;
      }
    }
  }
  const std::size_t words = static_cast<std::size_t>(g_.sectorCount) / 64 + 1;
  std::uint64_t* cutWords[kBatch];
  for (int j = 0; j < count; ++j) {
    cuts[j].words.assign(words, 0);
    cutWords[j] = cuts[j].words.data();
    for (SectorNumber s : sets[j]) closed[s] = 0;
  }
  // Only a searched sector can be cut off.
  for (const int x : searched_) {
    const std::uint64_t bit = std::uint64_t{1} << (x & 63);
    for (std::uint64_t missing = all & ~reached[x]; missing != 0; missing &= missing - 1) {
      cutWords[__builtin_ctzll(missing)][x >> 6] |= bit;
    }
  }
}

void BatchCutSearch::Of(std::span<const std::span<const SectorNumber>> sets,
                        std::vector<SectorNumber>* cuts) {
  Of(sets, bits_);
  for (std::size_t j = 0; j < sets.size(); ++j) {
    ListSectors(bits_[j].words.data(), 0, bits_[j].words.size(), cuts[j]);
  }
}

}  // namespace quoralt
