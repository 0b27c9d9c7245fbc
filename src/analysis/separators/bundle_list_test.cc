#include "analysis/separators/bundle_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "analysis/separators/separator_family.h"
#include "analysis/separators/small_map_oracle.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// The bundles against a plain closure: the family's separators of at most
// maxSize sectors, and every union of at most maxSize sectors of a bundle
// and a separator that shares a sector with it, each listed once, ranked by
// the size of their cut (the brute-force cut of the small map), the same on
// one thread and on three.
TEST(BundleListTest, EveryUnionOfLinkedSeparatorsOnceLargestCutFirst) {
  for (unsigned seed = 70; seed <= 79; ++seed) {
    const int n = 12 + static_cast<int>(seed % 5) * 4;
    auto db = seed % 2 ? SeparatorRichMap(seed, n) : RandomMap(seed, n);
    const int center = 1 + static_cast<int>(seed * 7 % n);
    SmallMap map(*db, n, center);
    const int k = 4;
    const SeparatorFamily family = FindSeparatorFamily(map.g, center, k, 1);
    for (int maxSize : {2, k}) {
      std::set<Sectors> expected;
      std::vector<Sectors> grow;
      for (int id = 0; id < family.separators.Count(); ++id) {
        const Sectors m(family.separators[id].begin(), family.separators[id].end());
        if (static_cast<int>(m.size()) <= maxSize && expected.insert(m).second) grow.push_back(m);
      }
      while (!grow.empty()) {
        const Sectors bundle = grow.back();
        grow.pop_back();
        for (int id = 0; id < family.separators.Count(); ++id) {
          const auto m = family.separators[id];
          if (std::none_of(m.begin(), m.end(), [&](SectorNumber s) {
                return std::binary_search(bundle.begin(), bundle.end(), s);
              })) {
            continue;
          }
          Sectors grown;
          std::set_union(bundle.begin(), bundle.end(), m.begin(), m.end(), std::back_inserter(grown));
          if (static_cast<int>(grown.size()) <= maxSize && expected.insert(grown).second) {
            grow.push_back(grown);
          }
        }
      }
      const Bundles one = ListBundles(family, maxSize, n, 1);
      const Bundles three = ListBundles(family, maxSize, n, 3);
      const int count = one.sectors.Count();
      ASSERT_EQ(count, static_cast<int>(expected.size())) << "seed " << seed;
      ASSERT_EQ(three.sectors.Count(), count) << "seed " << seed;
      std::set<Sectors> listed;
      for (int rank = 0; rank < count; ++rank) {
        const Sectors bundle(one.sectors[rank].begin(), one.sectors[rank].end());
        listed.insert(bundle);
        EXPECT_EQ(Sectors(three.sectors[rank].begin(), three.sectors[rank].end()), bundle);
        const Sectors cut = map.Cut(bundle);
        EXPECT_EQ(Sectors(one.Cut(rank).begin(), one.Cut(rank).end()), cut) << "seed " << seed;
        EXPECT_EQ(one.cutSize[rank], static_cast<int>(cut.size()));
        if (rank > 0) {
          EXPECT_GE(one.cutSize[rank - 1], one.cutSize[rank]) << "seed " << seed;
        }
      }
      EXPECT_EQ(listed, expected) << "seed " << seed;
      // The indexes hold each rank once, ascending, under its size and its
      // smallest sector.
      auto expectIndex = [&](const auto& lists, auto key) {
        std::vector<int> ranks;
        for (std::size_t i = 0; i < lists.size(); ++i) {
          EXPECT_TRUE(std::is_sorted(lists[i].begin(), lists[i].end()));
          for (int rank : lists[i]) {
            EXPECT_EQ(key(rank), i);
            ranks.push_back(rank);
          }
        }
        std::sort(ranks.begin(), ranks.end());
        std::vector<int> all(count);
        for (int rank = 0; rank < count; ++rank) all[rank] = rank;
        EXPECT_EQ(ranks, all) << "seed " << seed;
      };
      expectIndex(one.ranksBySize, [&](int rank) { return one.sectors[rank].size(); });
      expectIndex(one.ranksBySmallest, [&](int rank) { return std::size_t{one.sectors[rank][0]}; });
    }
  }
}

}  // namespace
}  // namespace quoralt
