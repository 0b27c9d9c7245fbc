#include "analysis/separators/cut_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "analysis/separators/small_map_oracle.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// The three ways the separator engine finds what a set cuts off, against a
// plain search for every set of at most k sectors: the family's union and
// the batched search (batches of 64 and a short last one), each as a list
// and as a bit set, and the family's union with a shared prefix, listed.
TEST(SeparatorFamilyTest, CutsFromTheFamilyAndFromBatchedSearchesMatchPlainSearches) {
  for (unsigned seed = 60; seed <= 67; ++seed) {
    const int n = 11 + static_cast<int>(seed % 4);
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int k = seed % 2 ? 4 : 5;
    SmallMap map(*db, n, 1 + static_cast<int>(seed % n));
    SeparatorFamily family = FindSeparatorFamily(map.g, map.center, k);
    FamilyCut cutOf(family, n);
    BatchCutSearch batch(map.g, map.center);
    const std::vector<Sectors> sets = map.AllSets(k);
    std::vector<Sectors> expected;
    Sectors cut;
    std::vector<SectorBits> expectedBits;
    SectorBits bits(n);
    std::vector<int> prefixList;
    std::vector<int> listed;
    for (const Sectors& set : sets) {
      expected.push_back(map.Cut(set));
      expectedBits.emplace_back(n);
      for (SectorNumber x : expected.back()) expectedBits.back().Set(x);
      cutOf.Of(set, cut);
      ASSERT_EQ(cut, expected.back()) << "seed " << seed;
      bits.Set(1);  // filled from scratch
      cutOf.Of(set, bits);
      ASSERT_EQ(bits.words, expectedBits.back().words) << "seed " << seed;
      // Each set less one member, at minimums around the largest such cut.
      int most = -1;
      for (std::size_t drop = 0; drop < set.size(); ++drop) {
        Sectors fewer = set;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
        most = std::max(most, static_cast<int>(map.Cut(fewer).size()));
      }
      for (const int minimum : {most - 1, most}) {
        ASSERT_EQ(cutOf.SomeOneFewerCutsMore(set, minimum), minimum < most) << "seed " << seed;
      }
      if (set.size() < 2) continue;
      cutOf.SetPrefix(std::span(set.data(), set.size() - 1));
      ListSectors(cutOf.prefixCut(), prefixList);
      ASSERT_EQ(cutOf.prefixList(), prefixList) << "seed " << seed;
      const bool adds = cutOf.WithLast(set.back(), prefixList, listed);
      ASSERT_EQ(adds ? listed : prefixList, std::vector<int>(cut.begin(), cut.end()))
          << "seed " << seed;
    }
    std::vector<SectorNumber> found[BatchCutSearch::kBatch];
    SectorBits foundBits[BatchCutSearch::kBatch];
    for (std::size_t from = 0; from < sets.size(); from += BatchCutSearch::kBatch) {
      const std::size_t count = std::min<std::size_t>(BatchCutSearch::kBatch, sets.size() - from);
      std::span<const SectorNumber> batchSets[BatchCutSearch::kBatch];
      for (std::size_t j = 0; j < count; ++j) batchSets[j] = sets[from + j];
      batch.Of(std::span(batchSets, count), found);
      batch.Of(std::span(batchSets, count), foundBits);
      for (std::size_t j = 0; j < count; ++j) {
        ASSERT_EQ(found[j], expected[from + j]) << "seed " << seed << " set " << from + j;
        ASSERT_EQ(foundBits[j].words, expectedBits[from + j].words) << "seed " << seed;
      }
    }
    EXPECT_NE(sets.size() % BatchCutSearch::kBatch, 0u);  // a short batch was tried
  }
}

// The listed cuts on maps of several words, where a line's sectors lie in
// words far apart: the family's union, and the prefix's sectors merged
// with what the last member's separators add, against a plain search for
// prefixes of one member spread over the map and every last member above
// them: pairs, on maps of three and four words, where a family of larger
// separators would take seconds to find.
TEST(SeparatorFamilyTest, ListedCutsOnMapsOfManyWordsMatchPlainSearches) {
  for (unsigned seed = 70; seed <= 77; ++seed) {
    const int n = 130 + static_cast<int>(seed - 70) * 10;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    SmallMap map(*db, n, 1 + static_cast<int>(seed % 7));
    SeparatorFamily family = FindSeparatorFamily(map.g, map.center, 2);
    FamilyCut cutOf(family, n);
    std::vector<int> prefixList;
    std::vector<int> listed;
    int added = 0;
    for (int first = 1; first < n; first += 5) {
      if (first == map.center) continue;
      const Sectors prefix{static_cast<SectorNumber>(first)};
      cutOf.SetPrefix(prefix);
      // The prefix before cut off in other words: none of it may stay.
      ListSectors(cutOf.prefixCut(), prefixList);
      ASSERT_EQ(cutOf.prefixList(), prefixList) << "seed " << seed;
      for (int v = first + 1; v <= n; ++v) {
        if (v == map.center) continue;
        Sectors set = prefix;
        set.push_back(static_cast<SectorNumber>(v));
        const Sectors expected = map.Cut(set);
        const std::vector<int> expectedList(expected.begin(), expected.end());
        cutOf.Of(set, listed);
        ASSERT_EQ(listed, expectedList) << "seed " << seed;
        const bool adds = cutOf.WithLast(v, prefixList, listed);
        added += adds;
        ASSERT_EQ(adds ? listed : prefixList, expectedList) << "seed " << seed << " last " << v;
      }
    }
    EXPECT_GT(added, 0) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quoralt
