#include "analysis/separators/bundle_list.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>
#include <numeric>
#include <utility>

#include "analysis/engine/threads.h"
#include "analysis/separators/cut_search.h"
#include "analysis/separators/packed_sets.h"

namespace quoralt {
namespace {

struct PackedSetHash {
  std::size_t operator()(const PackedSet& s) const {
    std::uint64_t h = s.size();
    for (SectorNumber x : s) h = h * 0x9E3779B97F4A7C15ULL + x;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The bundles as they are listed, each once. They come to millions at
// 30,000 sectors, so each is held in 12 bytes and known by its index in an
// open table of 4 bytes an entry, kept at most half full.
class BundleList {
 public:
  std::size_t size() const { return bundles_.size(); }
  const PackedSet& operator[](std::size_t i) const { return bundles_[i]; }

  // Lists `bundle` unless it is listed already.
  void Add(std::span<const SectorNumber> sectors) { Add(PackedSet(sectors)); }
  void Add(const PackedSet& bundle) {
    if (2 * (bundles_.size() + 1) > table_.size()) Grow();
    std::size_t at = Home(bundle);
    for (; table_[at] != 0; at = (at + 1) & (table_.size() - 1)) {
      if (bundles_[table_[at] - 1] == bundle) return;
    }
    bundles_.push_back(bundle);
    table_[at] = static_cast<std::uint32_t>(bundles_.size());
  }

 private:
  std::size_t Home(const PackedSet& bundle) const {
    return PackedSetHash{}(bundle) & (table_.size() - 1);
  }
  void Grow() {
    table_.assign(std::max<std::size_t>(1024, 2 * table_.size()), 0);
    for (std::size_t i = 0; i < bundles_.size(); ++i) {
      std::size_t at = Home(bundles_[i]);
      while (table_[at] != 0) at = (at + 1) & (table_.size() - 1);
      table_[at] = static_cast<std::uint32_t>(i + 1);
    }
  }

  PackedSets bundles_;
  std::vector<std::uint32_t> table_;  // 1 + a bundle's index; 0: free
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

}  // namespace

Bundles ListBundles(const SeparatorFamily& family, int maxSize, int sectorCount, int threads) {
  if (threads <= 0) threads = AvailableThreads();
  // The threads take this many bundles at a time, this many times their
  // number in a round.
  constexpr std::size_t kPiece = 1024;
  constexpr std::size_t kPiecesPerThread = 16;
  const std::size_t round = kPiece * kPiecesPerThread * static_cast<std::size_t>(threads);

  std::vector<std::vector<int>> containing(sectorCount + 1);  // separators holding sector s
  std::vector<std::uint64_t> signs(family.separators.Count());
  BundleList bundles;
  for (int id = 0; id < family.separators.Count(); ++id) {
    std::span<const SectorNumber> m = family.separators[id];
    if (static_cast<int>(m.size()) > maxSize) continue;
    for (SectorNumber s : m) containing[s].push_back(id);
    signs[id] = SectorSigns(m);
    bundles.Add(m);
  }
  // Grow each bundle by every separator that shares a sector with it; new
  // bundles are appended and grown in turn. Most separators would take the
  // bundle past maxSize sectors, and most of those have more signs outside
  // the bundle's than it has room for. The threads grow the bundles listed
  // so far, a round at a time, and the new ones are listed in the order
  // one thread would list them.
  auto grow = [&](std::size_t first, std::size_t last, std::vector<PackedSet>& out) {
    std::vector<SectorNumber> grown;
    for (std::size_t b = first; b < last; ++b) {
      const PackedSet& bundle = bundles[b];
      const int room = maxSize - static_cast<int>(bundle.size());
      if (room == 0) continue;  // no separator can join it
      const std::uint64_t bundleSigns =
          SectorSigns(std::span<const SectorNumber>(bundle.begin(), bundle.end()));
      for (SectorNumber s : bundle) {
        for (const int id : containing[s]) {
          if (std::popcount(signs[id] & ~bundleSigns) > room) continue;
          std::span<const SectorNumber> m = family.separators[id];
          grown.clear();
          std::set_union(bundle.begin(), bundle.end(), m.begin(), m.end(),
                         std::back_inserter(grown));
          if (static_cast<int>(grown.size()) > maxSize || grown.size() == bundle.size()) continue;
          out.emplace_back(grown);
        }
      }
    }
  };
  for (std::size_t b = 0; b < bundles.size();) {
    const std::size_t last = std::min(bundles.size(), b + round);
    InOrderOnThreads<std::vector<PackedSet>>(threads, b, last, kPiece, grow,
                                             [&](const std::vector<PackedSet>& grown) {
                                               for (const PackedSet& bundle : grown) {
                                                 bundles.Add(bundle);
                                               }
                                             });
    b = last;
  }
  // What each bundle cuts off, by the threads in the same way.
  Bundles ranked;
  struct Cuts {
    std::vector<SectorNumber> items;
    std::vector<std::uint32_t> sizes;
  };
  auto cutOff = [&](std::size_t first, std::size_t last, Cuts& out) {
    FamilyCut cutOf(family, sectorCount);
    std::vector<SectorNumber> cut;
    for (std::size_t b = first; b < last; ++b) {
      cutOf.Of(std::span<const SectorNumber>(bundles[b].begin(), bundles[b].end()), cut);
      out.items.insert(out.items.end(), cut.begin(), cut.end());
      out.sizes.push_back(static_cast<std::uint32_t>(cut.size()));
    }
  };
  for (std::size_t b = 0; b < bundles.size(); b += round) {
    InOrderOnThreads<Cuts>(threads, b, std::min(bundles.size(), b + round), kPiece, cutOff,
                           [&](const Cuts& cuts) {
                             std::span<const SectorNumber> rest(cuts.items);
                             for (const std::uint32_t size : cuts.sizes) {
                               ranked.listedCut.Add(rest.first(size));
                               rest = rest.subspan(size);
                             }
                           });
  }
  auto cutSize = [&ranked](std::uint32_t b) {
    return static_cast<int>(ranked.listedCut[static_cast<int>(b)].size());
  };
  ranked.listedAs.resize(bundles.size());
  std::iota(ranked.listedAs.begin(), ranked.listedAs.end(), std::uint32_t{0});
  std::stable_sort(ranked.listedAs.begin(), ranked.listedAs.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return cutSize(a) > cutSize(b); });
  ranked.ranksBySmallest.resize(sectorCount + 1);
  for (int rank = 0; rank < static_cast<int>(bundles.size()); ++rank) {
    const PackedSet& bundle = bundles[ranked.listedAs[rank]];
    ranked.sectors.Add(std::span<const SectorNumber>(bundle.begin(), bundle.end()));
    ranked.cutSize.push_back(cutSize(ranked.listedAs[rank]));
    ranked.ranksBySize[bundle.size()].push_back(rank);
    ranked.ranksBySmallest[bundle[0]].push_back(rank);
  }
  return ranked;
}

}  // namespace quoralt
