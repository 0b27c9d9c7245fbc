#include "analysis/output/ordered_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

namespace quoralt {
namespace {

std::string TaskText(std::size_t id, int chunk) {
  return "task " + std::to_string(id) + " part " + std::to_string(chunk) + "\r\n";
}

// Everything `ordered` writes, once every task is done.
std::string WriteAll(OrderedOutput& ordered) {
  std::string written;
  TextOutput out(MakeStringSink(written), false);
  ordered.Write(
      out, [](const ReportChunk&) {}, [](std::size_t, std::uint64_t, bool) {});
  out.Flush();
  return written;
}

// Workers finish their tasks in a scrambled order, some tasks in several
// chunks; the writer still writes every task's lines in task order, and
// reports each task as final exactly once, whether the tasks were counted
// in advance or made as they were claimed.
TEST(OrderedOutputTest, TasksFinishedOutOfOrderAreWrittenInOrder) {
  constexpr std::size_t kTasks = 60;
  for (const bool made : {false, true})
    for (std::size_t window : {1, 3, 8}) {
      OrderedOutput ordered(made ? std::numeric_limits<std::size_t>::max() : kTasks, window);
      std::size_t madeCount = 0;  // tasks made so far, in order
      const std::function<bool(std::size_t)> make = [&](std::size_t id) {
        EXPECT_EQ(id, madeCount);
        if (id == kTasks) return false;
        ++madeCount;
        return true;
      };
      auto work = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::size_t id = 0;
        ReportChunk lines;
        try {
          while (made ? ordered.Claim(id, make) : ordered.Claim(id)) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
            const int chunks = 1 + static_cast<int>(id % 3);
            for (int c = 0; c < chunks; ++c) {
              lines.text = TaskText(id, c);
              ordered.Pass(id, lines, 1, c + 1 == chunks);
            }
          }
        } catch (...) {
          ordered.Fail(std::current_exception());
        }
      };
      std::vector<std::thread> pool;
      for (unsigned t = 0; t < 4; ++t) pool.emplace_back(work, t);
      std::string written;
      std::vector<int> finals(kTasks, 0);
      std::uint64_t lineCount = 0;
      {
        TextOutput out(MakeStringSink(written), false);
        ordered.Write(
            out, [](const ReportChunk&) {},
            [&](std::size_t id, std::uint64_t lines, bool final) {
              lineCount += lines;
              if (final) ++finals[id];
            });
      }
      for (std::thread& t : pool) t.join();
      std::string expected;
      for (std::size_t id = 0; id < kTasks; ++id) {
        for (int c = 0; c < 1 + static_cast<int>(id % 3); ++c) expected += TaskText(id, c);
      }
      const std::string where = "window " + std::to_string(window) + (made ? ", made" : "");
      EXPECT_EQ(written, expected) << where;
      EXPECT_EQ(lineCount, kTasks * 2) << where;  // 1 + 2 + 3 per three tasks
      EXPECT_EQ(finals, std::vector<int>(kTasks, 1)) << where;
    }
}

// No task is claimed a whole window ahead of the next one to be written,
// so no more than a window of finished tasks ever waits in memory.
TEST(OrderedOutputTest, TheWindowBoundsWhatIsClaimedAhead) {
  OrderedOutput ordered(4, 2);
  std::size_t id = 0;
  ASSERT_TRUE(ordered.Claim(id));
  ASSERT_EQ(id, 0u);
  ASSERT_TRUE(ordered.Claim(id));
  ASSERT_EQ(id, 1u);
  std::atomic<bool> claimed{false};
  std::thread late([&] {
    std::size_t next = 0;
    ReportChunk lines;
    while (ordered.Claim(next)) {
      claimed = true;
      lines.text = "x\r\n";
      ordered.Pass(next, lines, 1, true);
    }
  });
  ReportChunk lines;
  lines.text = "b\r\n";
  ordered.Pass(1, lines, 1, true);  // task 1 done, task 0 still open
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(claimed) << "task 2 was claimed before task 0 was written";
  lines.text = "a\r\n";
  ordered.Pass(0, lines, 1, true);
  const std::string written = WriteAll(ordered);
  late.join();
  EXPECT_TRUE(claimed);
  EXPECT_EQ(written, "a\r\nb\r\nx\r\nx\r\n");
}

// A task after the next one passes its chunks on without waiting while
// the budget allows; past it, its worker waits until the task's turn.
TEST(OrderedOutputTest, TheBudgetBoundsTheChunksWaitingAhead) {
  OrderedOutput ordered(3, 3, 1);
  std::size_t id = 0;
  ASSERT_TRUE(ordered.Claim(id));
  ASSERT_TRUE(ordered.Claim(id));
  ASSERT_EQ(id, 1u);
  ReportChunk lines;
  lines.text = "b1\r\n";
  ordered.Pass(1, lines, 1, false);  // within the budget: no wait for task 0
  std::atomic<bool> passed{false};
  std::thread later([&] {
    ReportChunk more;
    more.text = "b2\r\n";
    ordered.Pass(1, more, 1, false);  // the budget is used: waits
    passed = true;
    more.text = "b3\r\n";
    ordered.Pass(1, more, 1, true);
    std::size_t next = 0;
    while (ordered.Claim(next)) {
      more.text = "c\r\n";
      ordered.Pass(next, more, 1, true);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(passed) << "a chunk past the budget was taken before task 0 was written";
  lines.text = "a\r\n";
  ordered.Pass(0, lines, 1, true);
  const std::string written = WriteAll(ordered);
  later.join();
  EXPECT_TRUE(passed);
  EXPECT_EQ(written, "a\r\nb1\r\nb2\r\nb3\r\nc\r\n");
}

// A task's last chunk that fills little of its storage waits as a copy of
// its own size and the worker keeps the storage: short tasks neither use
// the budget up with storage they do not fill nor leave their worker to
// grow a new chunk.
TEST(OrderedOutputTest, AShortLastChunkWaitsInStorageOfItsOwnSize) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  OrderedOutput ordered(4, 4, kChunk);
  std::size_t id = 0;
  for (std::size_t task = 0; task < 4; ++task) ASSERT_TRUE(ordered.Claim(id));
  ReportChunk lines;
  for (std::size_t task = 1; task < 4; ++task) {
    lines.text.reserve(kChunk);
    lines.text = "short\r\n";
    ordered.Pass(task, lines, 1, true);
    EXPECT_TRUE(lines.empty());
    EXPECT_GE(lines.text.capacity(), kChunk) << "task " << task << " lost its storage";
  }
  EXPECT_LT(ordered.WaitingBytes(), kChunk / 16);
  lines.text = "first\r\n";
  ordered.Pass(0, lines, 1, true);
  EXPECT_EQ(WriteAll(ordered), "first\r\nshort\r\nshort\r\nshort\r\n");
}

// Workers that run far ahead of a slow writer, passing full chunks and
// short last ones, never make the storage waiting pass the budget by more
// than a chunk per worker and the two of the task next to be written.
TEST(OrderedOutputTest, TheStorageWaitingStaysWithinTheBudgetAndAChunkPerWorker) {
  constexpr std::size_t kChunk = 4096;
  constexpr std::size_t kBudget = 8 * kChunk;
  constexpr int kWorkers = 6;
  constexpr std::size_t kTasks = 300;
  OrderedOutput ordered(kTasks, 64, kBudget);
  std::atomic<std::size_t> most{0};     // the most storage seen waiting
  std::atomic<std::size_t> largest{0};  // the largest chunk's storage passed
  auto work = [&](unsigned seed) {
    std::mt19937 random(seed);
    ReportChunk lines;
    std::size_t id = 0;
    try {
      while (ordered.Claim(id)) {
        const int full = static_cast<int>(random() % 12);
        for (int c = 0; c <= full; ++c) {
          lines.text.reserve(kChunk);
          // A full chunk, or the task's last: full or short.
          const bool last = c == full;
          lines.text.assign(last && random() % 2 == 0 ? 10 : kChunk, 'x');
          std::size_t held = lines.capacity();
          for (std::size_t seen = largest;
               held > seen && !largest.compare_exchange_weak(seen, held);) {
          }
          ordered.Pass(id, lines, 1, last);
          held = ordered.WaitingBytes();
          for (std::size_t seen = most; held > seen && !most.compare_exchange_weak(seen, held);) {
          }
        }
      }
    } catch (...) {
      ordered.Fail(std::current_exception());
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < kWorkers; ++t) pool.emplace_back(work, t + 1);
  std::string written;
  {
    TextOutput out(MakeStringSink(written), false);
    ordered.Write(
        out, [](const ReportChunk&) {},
        [](std::size_t, std::uint64_t, bool) {
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        });
  }
  for (std::thread& t : pool) t.join();
  EXPECT_GT(most.load(), kBudget / 2) << "the workers never ran ahead";
  EXPECT_LE(most.load(), kBudget + (kWorkers + 2) * largest.load());
}

// A worker's failure ends the writing with that failure, and releases the
// workers that wait to claim or to pass a chunk on.
TEST(OrderedOutputTest, AWorkersFailureReachesTheWriter) {
  OrderedOutput ordered(10, 2, 1);
  std::atomic<int> released{0};
  auto waiting = [&] {
    std::size_t id = 0;
    ReportChunk lines;
    try {
      while (ordered.Claim(id)) {
        if (id == 1) {  // the second chunk waits for task 0's turn: the first used the budget
          lines.text = "early chunk\r\n";
          ordered.Pass(id, lines, 1, false);
          lines.text = "early chunk\r\n";
          ordered.Pass(id, lines, 1, false);
        }
      }
    } catch (...) {
      ordered.Fail(std::current_exception());
    }
    ++released;
  };
  std::thread first(waiting);
  std::thread second(waiting);
  std::thread failing([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ordered.Fail(std::make_exception_ptr(std::runtime_error("worker failed")));
  });
  std::string written;
  TextOutput out(MakeStringSink(written), false);
  try {
    ordered.Write(
        out, [](const ReportChunk&) {}, [](std::size_t, std::uint64_t, bool) {});
    ADD_FAILURE() << "Write returned";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "worker failed");
  }
  ordered.Stop();
  failing.join();
  first.join();
  second.join();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace quoralt
