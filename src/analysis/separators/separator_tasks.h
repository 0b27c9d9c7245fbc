// The separator engine's tasks: the walk's part of the order cut into tasks
// of about equal work for the threads, in the order of their lines. A
// first member with few lines is one task. The sets of a first member with
// many are cut into tasks of up to 16 second members, fewer when their
// pairs hold many lines: a pair that contains a minimal protecting set is
// reported with every completion, and when that is many lines its
// completions are cut by third member (SetOrder::CutByThird, weighed by
// their sets). At a low minimum the tasks are too many to hold (every set
// is reported at a negative one), so they are made one after another as
// the threads claim them.
//
// A task's share of the work: each first member weighs its lines' bound
// (below) and one for each second member the walk may try, and a task of
// its sets the part of that its sets are. The lines are most of the
// walk's time where they are many; where they are few, the walk's steps
// over second members are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/engine/engine.h"
#include "analysis/engine/set_order.h"
#include "analysis/separators/separator_problem.h"

namespace quoralt {

// Not thread-safe: the plan calls it one task at a time (SearchPlan::MakeTask).
class SeparatorTasks {
 public:
  // `p`, complete (its minimal sets found), outlives the tasks.
  explicit SeparatorTasks(const SeparatorProblem& p);

  // Makes the tasks from the sets led by `lead` on: its first member's
  // are cut by second member from lead.second; their shares of the work
  // add up to 1 - workDone. REQUIRES: no task made yet; k >= 3.
  void StartAt(Lead lead, double workDone);
  // The next task in the order and its share of the work; false after the
  // last.
  bool Next(SetRange& task, double& work);

 private:
  static constexpr std::uint64_t kTaskLines = 1 << 13;
  static constexpr int kSecondMembersPerTask = 16;

  void StartFirst();
  void SplitSecond();
  bool EverySet(int a, int b) const;
  void CutByThird(int b, int from, std::uint64_t taskLines = kTaskLines);
  void Close();
  void MarkPairs(int a, std::uint8_t mark);
  // What the sets of first member a cost, for k >= 3 (see above), and what
  // a set of them costs.
  double Weight(int a) const;
  double PerSet(int a) const;

  const SeparatorProblem& p_;
  std::vector<double> lines_;         // LinesBound
  double perWork_ = 0;                // a unit of Weight's share of the work
  std::vector<std::uint8_t> single_;  // {s} is a minimal set
  std::vector<std::uint8_t> pairs_;   // {split_, s} is one
  std::vector<SetRange> ready_;       // tasks made, not yet handed out from next_ on
  std::size_t next_ = 0;
  int a_ = 1;       // the next first member to start
  int split_ = 0;   // the first member whose tasks are being cut by second member; 0: none
  int b_ = 0;       // its next second member
  SetRange gathering_;  // the task being gathered: its second members so far
  std::uint64_t weight_ = 0;
  int secondMembers_ = 0;
};

}  // namespace quoralt
