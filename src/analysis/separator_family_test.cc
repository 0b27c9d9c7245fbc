#include "analysis/separator_family.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "analysis/minimal_sets.h"
#include "analysis/test_maps.h"

namespace quoralt {
namespace {

using Sectors = std::vector<std::uint16_t>;

// Brute force over a small map: what a set cuts off, by a plain search.
struct SmallMap {
  WarpGraph g;
  int center;
  std::vector<std::uint8_t> base;

  SmallMap(const SectorDatabase& db, int n, int c) : g(BuildWarpGraph(db.sectors, n)), center(c) {
    base = Reached({});
  }
  std::vector<std::uint8_t> Reached(const Sectors& closed) const {
    std::vector<std::uint8_t> mark(g.sectorCount + 1, 0);
    std::vector<std::uint8_t> reached(g.sectorCount + 1, 0);
    std::vector<std::uint16_t> queue(g.sectorCount + 1);
    for (std::uint16_t s : closed) mark[s] = 1;
    MarkReached(g, center, mark, reached, queue);
    return reached;
  }
  Sectors Cut(const Sectors& closed) const {
    std::vector<std::uint8_t> reached = Reached(closed);
    Sectors cut;
    for (int s = 1; s <= g.sectorCount; ++s) {
      if (base[s] && !reached[s]) cut.push_back(static_cast<std::uint16_t>(s));
    }
    return cut;
  }
  // Every set of 1..maxSize sectors without the center, in ascending order.
  std::vector<Sectors> AllSets(int maxSize) const {
    std::vector<Sectors> sets;
    Sectors set;
    auto grow = [&](auto& self, int from) -> void {
      if (!set.empty()) sets.push_back(set);
      if (static_cast<int>(set.size()) == maxSize) return;
      for (int v = from; v <= g.sectorCount; ++v) {
        if (v == center) continue;
        set.push_back(static_cast<std::uint16_t>(v));
        self(self, v + 1);
        set.pop_back();
      }
    };
    grow(grow, 1);
    return sets;
  }
};

bool CutsOff(const std::vector<std::uint8_t>& reached, int x) { return !reached[x]; }

// The family against its definition: every set of at most k sectors that
// separates some reached x while no set with one member fewer does, and
// nothing else; with what each cuts off.
TEST(SeparatorFamilyTest, IsExactlyTheMinimalSeparatorsOfEverySector) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const int n = 10 + static_cast<int>(seed % 6);  // 10..15
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int k = seed % 3 == 0 ? 4 : 5;
    SmallMap map(*db, n, 1 + static_cast<int>(seed % n));
    std::set<Sectors> expected;
    for (const Sectors& set : map.AllSets(k)) {
      std::vector<std::uint8_t> reached = map.Reached(set);
      for (int x = 1; x <= n; ++x) {
        if (!map.base[x] || !CutsOff(reached, x)) continue;
        bool minimal = true;
        for (std::size_t drop = 0; drop < set.size() && minimal; ++drop) {
          Sectors fewer = set;
          fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
          minimal = !CutsOff(map.Reached(fewer), x);
        }
        if (minimal) expected.insert(set);
      }
    }
    SeparatorFamily family = FindSeparatorFamily(map.g, map.center, k, 1 + seed % 3);
    std::set<Sectors> got;
    for (int i = 0; i < family.members.Count(); ++i) {
      Sectors members(family.members[i].begin(), family.members[i].end());
      EXPECT_EQ(Sectors(family.cut[i].begin(), family.cut[i].end()), map.Cut(members))
          << "seed " << seed;
      EXPECT_TRUE(got.insert(members).second) << "seed " << seed << ": listed twice";
    }
    ASSERT_EQ(got, expected) << "seed " << seed << " n " << n << " k " << k;
    checked += static_cast<int>(expected.size());
  }
  EXPECT_GT(checked, 200);
}

// The three ways the separator engine finds what a set cuts off, against a
// plain search for every set of at most k sectors: the family's union, the
// same with a shared prefix, and the batched search (batches of 64 and a
// short last one); each as a list and as a bit set.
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
    for (const Sectors& set : sets) {
      expected.push_back(map.Cut(set));
      expectedBits.emplace_back(n);
      for (std::uint16_t x : expected.back()) expectedBits.back().Set(x);
      cutOf.Of(set, cut);
      ASSERT_EQ(cut, expected.back()) << "seed " << seed;
      bits.Set(1);  // filled from scratch
      cutOf.Of(set, bits);
      ASSERT_EQ(bits.words, expectedBits.back().words) << "seed " << seed;
      if (set.size() < 2) continue;
      cutOf.SetPrefix(std::span(set.data(), set.size() - 1));
      cutOf.WithLast(set.back(), bits);
      ASSERT_EQ(bits.words, expectedBits.back().words) << "seed " << seed;
    }
    std::vector<std::uint16_t> found[BatchCutSearch::kBatch];
    SectorBits foundBits[BatchCutSearch::kBatch];
    for (std::size_t from = 0; from < sets.size(); from += BatchCutSearch::kBatch) {
      const std::size_t count = std::min<std::size_t>(BatchCutSearch::kBatch, sets.size() - from);
      std::span<const std::uint16_t> batchSets[BatchCutSearch::kBatch];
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

// The minimal protecting sets against brute force: every set of at most k
// sectors that cuts off more than the minimum while none with one member
// fewer does, smallest first, then in lexicographic order.
TEST(MinimalSetsTest, MatchBruteForce) {
  for (unsigned seed = 30; seed <= 50; ++seed) {
    const int n = 9 + static_cast<int>(seed % 6);
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int center = 1 + static_cast<int>(seed * 3 % n);
    SmallMap map(*db, n, center);
    const int k = 4;
    std::vector<Sectors> sets = map.AllSets(k);
    std::stable_sort(sets.begin(), sets.end(),
                     [](const Sectors& a, const Sectors& b) { return a.size() < b.size(); });
    for (int minimum : {0, 1, 2, n / 3, n / 2}) {
      std::vector<MinimalSet> expected;
      for (const Sectors& set : sets) {
        Sectors cut = map.Cut(set);
        if (static_cast<int>(cut.size()) <= minimum) continue;
        bool minimal = true;
        for (std::size_t drop = 0; drop < set.size() && minimal; ++drop) {
          Sectors fewer = set;
          fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
          minimal = static_cast<int>(map.Cut(fewer).size()) <= minimum;
        }
        if (minimal) expected.push_back({set, cut});
      }
      // On 1 to 3 threads, which may find a set twice.
      std::vector<MinimalSet> got =
          FindMinimalSets(*db, MakeQuery(n, center, minimum, k), 1 + static_cast<int>(seed % 3));
      ASSERT_EQ(got.size(), expected.size()) << "seed " << seed << " minimum " << minimum;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].members, expected[i].members) << "seed " << seed << " #" << i;
        EXPECT_EQ(got[i].protectedSectors, expected[i].protectedSectors) << "seed " << seed;
      }
    }
  }
}

TEST(MinimalSetsTest, NoneWhenTheEmptySetPassesAlready) {
  auto db = SeparatorRichMap(3, 12);
  EXPECT_TRUE(FindMinimalSets(*db, MakeQuery(12, 1, -1, 3)).empty());
}

}  // namespace
}  // namespace quoralt
