// A search that starts at once with one plan while a faster one is
// prepared beside it: the first plan's tasks run until the prepared plan
// is ready, and the prepared plan takes the order over at the lead of the
// first plan's next task. Both write the same bytes, so the report reads
// as if one plan had run; when the preparation gives up (a budget) the
// first plan runs to the end. A preparation that ends within
// kPreparationHeadStart runs alone: the first plan's tasks in flight at a
// hand-over must still end, and a long one would hold the report up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "analysis/engine/engine.h"

namespace quoralt {

class HandOverPlan : public SearchPlan {
 public:
  // Makes the plan that takes over, or null when it cannot be made; it
  // gives up soon once `cancel` is set.
  using Prepare = std::function<std::unique_ptr<LeadPlan>(const std::atomic<bool>& cancel)>;
  // `handOverAt` when the plan is taken over as soon as it is ready.
  static constexpr std::size_t kWhenReady = std::numeric_limits<std::size_t>::max();
  static constexpr std::chrono::milliseconds kPreparationHeadStart{500};

  // Prepares on a thread of its own. With `handOverAt` given, the
  // prepared plan takes over at that task exactly (waiting for it, if need
  // be), which tests use to place the hand-over.
  HandOverPlan(std::unique_ptr<LeadPlan> first, Prepare prepare,
               std::size_t handOverAt = kWhenReady);
  // Cancels the preparation when it is still running, and waits for it.
  ~HandOverPlan() override;

  std::size_t TaskCount() const override { return kTasksMadeInOrder; }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  std::unique_ptr<TaskWorker> MakeWorker() const override;
  bool MakeTask(std::size_t id, TaskWorker& worker, std::uint64_t& sets) const override;

 private:
  class Worker;
  // Takes the prepared plan over, once, when it is ready or it is time.
  void Decide(std::size_t id) const;

  const std::unique_ptr<LeadPlan> first_;
  const std::size_t handOverAt_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> ready_{false};  // the preparation has ended
  mutable std::mutex readyMutex_;   // for readyWake_, which the end of the preparation wakes
  mutable std::condition_variable readyWake_;
  // Set by the preparing thread before ready_, read after it.
  mutable std::unique_ptr<LeadPlan> prepared_;
  std::exception_ptr failure_;
  mutable std::thread preparing_;
  // Where MakeTask has come: decided whether to hand over, and to which plan.
  mutable bool decided_ = false;
  mutable std::unique_ptr<LeadPlan> next_;  // the plan that took over; null: first_ runs
};

}  // namespace quoralt
