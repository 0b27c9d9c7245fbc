#include "analysis/separators/separator_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/reference/reference_engine.h"
#include "analysis/separators/separator_plan.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// The separator plan, as a hand-over makes it.
std::unique_ptr<LeadPlan> SeparatorPlan(const SearchSetup& setup) {
  static const std::atomic<bool> never{false};
  return PrepareSeparatorPlan(setup, 0, 0, never);
}

// Taken over at a lead, with a third member or without, the tasks hold
// every set of the shard from the lead on once, in order, and their
// shares of the work add up to what the lead leaves.
TEST(SeparatorTasksTest, TakeTheOrderOverAtALead) {
  auto db = SeparatorRichMap(4, 36);
  for (int k : {3, 4, 5}) {
    for (int minimum : {2, 6}) {
      SearchQuery query = MakeQuery(36, 1, minimum, k);
      query.threads = 2;
      for (int shard : {1, 2}) {
        query.shardIndex = shard;
        query.shardCount = 2;
        const std::string whole = RunEngine(*MakeReferenceEngine(), *db, query);
        for (const Lead lead :
             {Lead{2, 3, 0}, Lead{3, 10, 0}, Lead{3, 10, 20}, Lead{10, 11, 12}, Lead{5, 30, 33}}) {
          const std::string where = "k " + std::to_string(k) + " minimum " +
                                    std::to_string(minimum) + " shard " + std::to_string(shard) +
                                    " lead " + std::to_string(lead.first) + "," +
                                    std::to_string(lead.second) + "," + std::to_string(lead.third);
          EXPECT_TRUE(RunStartedAt(*db, query, lead, SeparatorPlan) == LinesFrom(whole, lead))
              << where;
          const TakenOver taken = TakeOver(*db, query, lead, 0.25, SeparatorPlan);
          EXPECT_NEAR(taken.work, taken.sets == 0 ? 0 : 0.75, 1e-9) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quoralt
