#include "analysis/separators/separator_engine.h"

#include <gtest/gtest.h>

#include "analysis/engine/search_runner.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/testing/test_maps.h"
#include "analysis/trees/tree_engine.h"

namespace quoralt {
namespace {

// A full universe at k = 3, against the tree engine, for two centers, the
// report passed on in small chunks by several threads.
TEST(SeparatorEngineTest, MatchesTheTreeEngineOnTheSampleUniverse) {
  auto db = LoadDatabaseFile(QUORALT_SAMPLE);
  ASSERT_NE(db, nullptr);
  for (int center : {1, 600}) {
    SearchQuery query = MakeQuery(MaxSector, center, 60, 3);
    std::string expected = RunEngine(*MakeTreeEngine(), *db, query);
    EXPECT_NE(expected, "");
    query.threads = 3;
    query.chunkBytes = 4096;
    EXPECT_EQ(RunEngine(*MakeSeparatorEngine(), *db, query), expected) << center;
  }
}

// The reference engine, counting the searches it plans.
class CountingReference : public BlockingSetEngine {
 public:
  explicit CountingReference(int& plans) : plans_(plans) {}
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    ++plans_;
    return reference_->Plan(setup);
  }

 private:
  int& plans_;
  std::unique_ptr<BlockingSetEngine> reference_ = MakeReferenceEngine();
};

// A family search that runs out of its budget gives the whole search to
// the fallback before writing anything.
TEST(SeparatorEngineTest, FallsBackWhenTheFamilyTakesTooLong) {
  auto db = SeparatorRichMap(9, 30);
  SearchQuery query = MakeQuery(30, 1, 3, 3);
  query.threads = 2;
  const std::string expected = RunEngine(*MakeReferenceEngine(), *db, query);
  for (std::uint64_t budget : {1u, 1000000u}) {
    int fallbacks = 0;
    auto engine = MakeSeparatorEngine(std::make_unique<CountingReference>(fallbacks), budget);
    EXPECT_EQ(RunEngine(*engine, *db, query), expected) << budget;
    EXPECT_EQ(fallbacks, budget == 1 ? 1 : 0) << budget;
  }
}

// So does a search for the minimal sets that passes its budget: the family
// is complete, the minimal sets take more bytes than allowed (one set
// takes more than 1 byte, and all of them less than 100 MB).
TEST(SeparatorEngineTest, FallsBackWhenTheMinimalSetsAreTooMany) {
  auto db = SeparatorRichMap(9, 30);
  for (int minimum : {0, 3}) {
    SearchQuery query = MakeQuery(30, 1, minimum, 3);
    query.threads = 2;
    const std::string expected = RunEngine(*MakeReferenceEngine(), *db, query);
    for (std::uint64_t budget : {1u, 100000000u}) {
      int fallbacks = 0;
      auto engine = MakeSeparatorEngine(std::make_unique<CountingReference>(fallbacks), 0, budget);
      EXPECT_EQ(RunEngine(*engine, *db, query), expected) << budget;
      EXPECT_EQ(fallbacks, budget == 1 ? 1 : 0) << "minimum " << minimum << " budget " << budget;
    }
  }
}

}  // namespace
}  // namespace quoralt
