// Minimal protecting sets from the separator family.
//
// A minimal protecting set S is a union of the family's separators (a
// sector of S that lies in no separator inside S changes nothing). Split S
// into the parts that separators inside S link together (two separators
// are linked when they share a sector): what S cuts off is the union of
// what its parts cut off, since every separator inside S lies in one part.
// So:
//   Step 1: list every bundle, a union of at most k sectors of separators
//           that are linked (grown one separator at a time; bundle_list.h).
//   Step 2: combine disjoint bundles, largest cut first, into sets of at
//           most k sectors whose bundles' cuts together pass the minimum;
//           the bound: every later bundle cuts no more than the last one.
//           The threads share out the first bundles of the combinations
//           (bundle_combiner.h).
//   Step 3: keep the combinations that are minimal.
// A combination whose bundles are linked by a member across them only cuts
// off more than its bundles say; the same set is found from its true parts.
// A set can be found from more than one choice of bundles (a bundle and the
// two it was grown from), but seldom is: about 1% of the combinations that
// pass on the sample universe at k = 5, fewer on the real map. So no record
// of the combinations tried is kept, which would take more than the sets
// found; those are held 12 bytes each, and the few found twice are dropped
// at the end.
#include "analysis/separators/minimal_sets.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "analysis/engine/threads.h"
#include "analysis/separators/bundle_combiner.h"
#include "analysis/separators/bundle_list.h"

namespace quoralt {
namespace {

// Every minimal set from the bundles, within `budget`, in `order`.
PackedSets CombineAll(const Bundles& bundles, const SeparatorFamily& family, int sectorCount,
                      int minimum, int maxSize, int threads, MinimalSetsBudget& budget,
                      MinimalSetsOrder order) {
  budget.exceeded = false;
  if (minimum < 0) return {};
  // The first bundles of the combinations, each the start of one piece of
  // work: a bundle with the bound of CombineBundles, nothing chosen before.
  std::vector<int> firsts;
  for (int size = 1; size <= maxSize; ++size) {
    for (int rank : bundles.ranksBySize[size]) {
      if (bundles.cutSize[rank] * (1 + maxSize - size) <= minimum) break;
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
  shared.besides = budget.heldBytes + bundles.HeldBytes();
  shared.workLimit = budget.work;
  shared.cancel = budget.cancel;
  if (!shared.Take(0)) {
    budget.exceeded = true;
    return {};
  }
  auto combine = [&](int t) {
    Combiner combiner(bundles, family, sectorCount, minimum, maxSize, shared);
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
  // Threads that began from different bundles, or one thread from two
  // choices of bundles, may have found the same set.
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
    budget.exceeded = true;  // before the bundles are listed
    return {};
  }
  return CombineAll(ListBundles(family, maxSize, g.sectorCount, threads), family, g.sectorCount,
                    minimum, maxSize, threads, budget, order);
}

struct MinimalSetFinder::Shared {
  explicit Shared(Bundles listed) : bundles(std::move(listed)) {}
  const Bundles bundles;
  SharedBudget budget;  // none
};

MinimalSetFinder::MinimalSetFinder(const SeparatorFamily& family, int sectorCount, int minimum,
                                   int maxSize, int threads)
    : family_(family),
      sectorCount_(sectorCount),
      minimum_(minimum),
      maxSize_(maxSize),
      shared_(std::make_unique<Shared>(ListBundles(family, maxSize, sectorCount, threads))) {}

MinimalSetFinder::~MinimalSetFinder() = default;

bool MinimalSetFinder::Leads(int s) const {
  return !shared_->bundles.ranksBySmallest[s].empty();
}

std::uint64_t MinimalSetFinder::HeldBytes() const { return shared_->bundles.HeldBytes(); }

PackedSets MinimalSetFinder::All(int threads, MinimalSetsBudget& budget) const {
  return CombineAll(shared_->bundles, family_, sectorCount_, minimum_, maxSize_, threads, budget,
                    MinimalSetsOrder::kSmallestFirst);
}

struct MinimalSetFinder::Calls::State {
  explicit State(const MinimalSetFinder& finder)
      : combiner(finder.shared_->bundles, finder.family_, finder.sectorCount_, finder.minimum_,
                 finder.maxSize_, finder.shared_->budget) {}
  Combiner combiner;
};

MinimalSetFinder::Calls::Calls(const MinimalSetFinder& finder, std::size_t callSets,
                                 std::size_t mostSets)
    : callSets_(callSets),
      mostSets_(mostSets),
      minimum_(finder.minimum_),
      sectorCount_(finder.sectorCount_),
      state_(std::make_unique<State>(finder)) {}

MinimalSetFinder::Calls::~Calls() = default;

const PackedSets& MinimalSetFinder::Calls::LedBy(int size, int smallest, int secondLo,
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
