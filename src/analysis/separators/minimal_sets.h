// The minimal protecting sets: the sets S of 1 to k sectors that cut off
// more than the minimum while every S without one of its members cuts off
// no more than the minimum. Every reported k-set contains one of them, and
// every k-set that contains one is reported.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "analysis/engine/engine.h"
#include "analysis/graph/warp_graph.h"
#include "analysis/separators/packed_sets.h"
#include "analysis/separators/separator_family.h"
#include "database/sector_database.h"

namespace quoralt {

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
// the slabs that hold them; `totalBytes`, what they, the bundles they are
// combined from and `heldBytes` (what the caller holds meanwhile, such as
// the family) may take together; `work`, how many sectors the threads
// together may mark as chosen or cut off while they combine bundles (a
// bundle added counts its sectors and its cut: a unit of work the
// combiners get through millions of a second, docs/benchmarks.md).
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
// that writes them in order as they are found: the bundles are listed once,
// and each call combines only those that such a set can be made of, so
// what is held is one call's sets.
//
// Thread safety: a finder is constant once made (the bundles), and its
// const calls may run on several threads at once; each thread makes its
// calls through a Calls of its own, which no other thread touches.
class MinimalSetFinder {
 public:
  // REQUIRES: `family` complete, of size at least maxSize, outliving this.
  // `threads` list the bundles (0: every available hardware thread).
  MinimalSetFinder(const SeparatorFamily& family, int sectorCount, int minimum, int maxSize,
                   int threads);
  ~MinimalSetFinder();

  // Whether a minimal protecting set may have smallest member s.
  bool Leads(int s) const;
  // The bytes the bundles take, which every call reads.
  std::uint64_t HeldBytes() const;
  // Every minimal protecting set, from the bundles listed already, as
  // FindMinimalSets gives them within `budget` (whose heldBytes need not
  // count the bundles): where they are few, at once instead of a call for
  // each smallest member.
  PackedSets All(int threads, MinimalSetsBudget& budget) const;

  // One thread's calls, in storage it keeps from one call to the next.
  class Calls {
   public:
    // A call had best hold about `callSets` sets; one of several second
    // members that finds over `mostSets` gives up.
    // REQUIRES: `finder` outlives this.
    explicit Calls(const MinimalSetFinder& finder, std::size_t callSets = kCallSets,
                    std::size_t mostSets = 32 * kCallSets);
    ~Calls();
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
  const std::unique_ptr<Shared> shared_;  // the bundles, read by every call
};

}  // namespace quoralt
