#include "analysis/separators/packed_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "analysis/separators/small_map_oracle.h"

namespace quoralt {
namespace {

// A set of 1 to MaxCutVertices sectors from `lo` to `hi`, ascending.
Sectors RandomSet(std::mt19937& random, int lo, int hi) {
  Sectors set;
  const std::size_t size = 1 + random() % MaxCutVertices;
  while (set.size() < size) {
    const auto s = static_cast<SectorNumber>(lo + static_cast<int>(random() % (hi - lo + 1)));
    if (std::find(set.begin(), set.end(), s) == set.end()) set.push_back(s);
  }
  std::sort(set.begin(), set.end());
  return set;
}

// Packed sets keep their members and order as the lists they come from:
// smaller sets first, then lexicographic, or by smallest member first;
// every slot and the widest sectors.
TEST(PackedSetsTest, OrderAsTheirLists) {
  const std::vector<Sectors> sets = {{7},
                                     {65535},
                                     {1, 2},
                                     {1, 65535},
                                     {2, 3},
                                     {1, 2, 3},
                                     {1, 2, 4},
                                     {1, 3, 4},
                                     {3, 4, 5, 6},
                                     {3, 4, 5, 7},
                                     {3, 4, 6, 7},
                                     {1, 2, 3, 4, 5},
                                     {1, 2, 3, 4, 6},
                                     {1, 2, 3, 5, 6},
                                     {1, 2, 4, 5, 6},
                                     {1, 3, 4, 5, 6},
                                     {2, 3, 4, 5, 6},
                                     {9, 20000, 30000, 40000, 65535}};
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const PackedSet a(sets[i]);
    EXPECT_EQ(Sectors(a.begin(), a.end()), sets[i]);
    for (std::size_t j = 0; j < sets.size(); ++j) {
      const PackedSet b(sets[j]);
      EXPECT_EQ(a < b, i < j) << i << " " << j;
      const bool bySmallest = sets[i][0] != sets[j][0] ? sets[i][0] < sets[j][0] : i < j;
      EXPECT_EQ(PackedSet::BySmallestMember(a, b), bySmallest) << i << " " << j;
      EXPECT_EQ(a == b, i == j) << i << " " << j;
    }
  }
}

// Sets of three threads, one with more than a slab, one with a full slab
// and one with a few, joined, sorted and made unique over the slabs'
// bounds, against the same in one vector.
TEST(PackedSetsTest, JoinAndSortOverSlabs) {
  std::mt19937 random(0);
  std::vector<PackedSets> parts(3);
  std::vector<PackedSet> model;
  const std::size_t sizes[] = {PackedSets::kSlab + 1000, PackedSets::kSlab, 10};
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (std::size_t i = 0; i < sizes[p]; ++i) {
      const Sectors set = RandomSet(random, 1, 200);
      parts[p].push_back(PackedSet(set));
      model.push_back(PackedSet(set));
    }
  }
  PackedSets all = PackedSets::Join(parts);
  for (const PackedSets& part : parts) EXPECT_TRUE(part.empty());
  ASSERT_EQ(all.size(), model.size());
  SortDroppingRepeats(all, PackedSet::BySmallestMember);
  std::sort(model.begin(), model.end(), PackedSet::BySmallestMember);
  model.erase(std::unique(model.begin(), model.end()), model.end());
  ASSERT_EQ(all.size(), model.size());
  EXPECT_GT(model.size(), PackedSets::kSlab);  // over a slab's bound still
  EXPECT_EQ(all.HeldBytes(), 2 * PackedSets::kSlabBytes);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < model.size(); ++i) differ += all[i] == model[i] ? 0 : 1;
  EXPECT_EQ(differ, 0u);
}

// The sort by buckets, in place and on threads, against the plain sort, in
// both orders the minimal sets are given in: many repeats, sets of every
// size, and buckets left empty.
TEST(PackedSetsTest, SortByBucketsAsThePlainSort) {
  constexpr std::size_t kMembers = 41;  // sectors 1 to 40, and 0
  constexpr std::size_t kBuckets = kMembers * (MaxCutVertices + 1);
  auto bySizeThenFirst = [](const PackedSet& set) { return set.size() * kMembers + set[0]; };
  auto byFirstThenSize = [](const PackedSet& set) {
    return set[0] * std::size_t{MaxCutVertices + 1} + set.size();
  };
  std::mt19937 random(0);
  for (int threads : {1, 3}) {
    PackedSets byBuckets[2];
    PackedSets plain[2];
    for (int i = 0; i < 3000; ++i) {
      const Sectors set = RandomSet(random, 10, 40);
      for (int order = 0; order < 2; ++order) {
        byBuckets[order].push_back(PackedSet(set));
        plain[order].push_back(PackedSet(set));
      }
    }
    SortDroppingRepeats(byBuckets[0], std::less<>(), bySizeThenFirst, kBuckets, threads);
    SortDroppingRepeats(plain[0], std::less<>());
    SortDroppingRepeats(byBuckets[1], PackedSet::BySmallestMember, byFirstThenSize, kBuckets,
                        threads);
    SortDroppingRepeats(plain[1], PackedSet::BySmallestMember);
    for (int order = 0; order < 2; ++order) {
      ASSERT_EQ(byBuckets[order].size(), plain[order].size()) << "order " << order;
      EXPECT_LT(plain[order].size(), 3000u);  // some were repeats
      for (std::size_t i = 0; i < plain[order].size(); ++i) {
        ASSERT_EQ(byBuckets[order][i], plain[order][i]) << "order " << order << " #" << i;
      }
    }
  }
}

}  // namespace
}  // namespace quoralt
