#include "analysis/graph/pair_queue.h"

#include <gtest/gtest.h>

#include "textio/run_error.h"

namespace quoralt {
namespace {

class PairQueueTest : public ::testing::Test {
 protected:
  PairQueueTest() : out_(MakeStringSink(messages_), false) { queue_.head = 0; }
  std::string Messages() {
    out_.Flush();
    std::string m = messages_;
    messages_.clear();
    return m;
  }

  std::string messages_;
  TextOutput out_;
  PairQueue queue_;
};

TEST_F(PairQueueTest, EmptyQueueComplainsAndChangesNothing) {
  SectorNumber from = 7;
  SectorNumber to = 8;
  Dequeue(queue_, from, to, out_);
  EXPECT_EQ(Messages(), "serving from an empty queue!\r\n");
  EXPECT_EQ(from, 7);
  EXPECT_EQ(to, 8);
  EXPECT_EQ(queue_.head, 0);
}

TEST_F(PairQueueTest, HoldsCapacityPairsInOrderAndRefusesOneMore) {
  for (int i = 1; i <= QueueCapacity; ++i) Enqueue(queue_, i, QueueCapacity + 1 - i, out_);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(queue_.head, 1);
  EXPECT_EQ(queue_.tail, 1);
  Enqueue(queue_, 5, 5, out_);
  EXPECT_EQ(Messages(), "queue full!\r\n");
  for (int i = 1; i <= QueueCapacity; ++i) {
    SectorNumber from = 0;
    SectorNumber to = 0;
    Dequeue(queue_, from, to, out_);
    ASSERT_EQ(from, i);
    ASSERT_EQ(to, QueueCapacity + 1 - i);
  }
  EXPECT_EQ(queue_.head, 0);
  EXPECT_EQ(Messages(), "");
}

TEST_F(PairQueueTest, WrapsAroundAndRestartsAtSlotOneWhenEmptied) {
  for (int i = 1; i <= QueueCapacity; ++i) Enqueue(queue_, 1, 1, out_);
  SectorNumber from = 0;
  SectorNumber to = 0;
  Dequeue(queue_, from, to, out_);  // frees slot 1
  Enqueue(queue_, 9, 10, out_);     // goes into slot 1: full again
  EXPECT_EQ(queue_.slots[1].to, 10);
  EXPECT_EQ(queue_.head, queue_.tail);
  for (int i = 1; i < QueueCapacity; ++i) Dequeue(queue_, from, to, out_);
  EXPECT_EQ(queue_.head, 1);  // wrapped from the last slot
  Dequeue(queue_, from, to, out_);
  EXPECT_EQ(to, 10);
  EXPECT_EQ(queue_.head, 0);
  EXPECT_EQ(queue_.tail, 2);  // untouched
  Enqueue(queue_, 3, 4, out_);
  EXPECT_EQ(queue_.head, 1);
  EXPECT_EQ(queue_.tail, 2);
  EXPECT_EQ(Messages(), "");
}

TEST_F(PairQueueTest, RefusesNumbersThatNameNoSector) {
  EXPECT_THROW(Enqueue(queue_, 0, 5, out_), RunError);
  EXPECT_THROW(Enqueue(queue_, 5, MaxUniverse + 1, out_), RunError);
}

}  // namespace
}  // namespace quoralt
