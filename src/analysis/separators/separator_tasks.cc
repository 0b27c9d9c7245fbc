#include "analysis/separators/separator_tasks.h"

#include <limits>

#include "analysis/separators/minimal_sets.h"

namespace quoralt {
namespace {

// For each first member a, a bound on the lines of the sets that begin
// with it: the k-sets with smallest member a that contain a given minimal
// set, summed over the minimal sets (a set that contains several is
// counted for each).
std::vector<double> LinesBound(const SeparatorProblem& p) {
  std::vector<double> lines(p.n + 1, 0);
  double above[MaxCutVertices + 1] = {};  // minimal sets of each size with smallest member above a
  auto choose = [](int n, int r) { return static_cast<double>(SetCount(n, r)); };
  for (int a = p.n; a >= 1; --a) {
    if (a == p.center) continue;
    const int higher = p.setup.order.CandidatesAbove(a);
    if (p.emptySetPasses) {
      lines[a] = choose(higher, p.k - 1);
      continue;
    }
    for (int size = 1; size <= p.k; ++size) {
      lines[a] += above[size] * choose(higher - size, p.k - 1 - size);
    }
    for (int id : p.bySmallest[a]) {
      const int size = static_cast<int>(p.minimal[id].size());
      lines[a] += choose(higher - (size - 1), p.k - size);
      ++above[size];
    }
  }
  return lines;
}

}  // namespace

SeparatorTasks::SeparatorTasks(const SeparatorProblem& p)
    : p_(p), single_(p.n + 1, 0), pairs_(p.n + 1, 0) {
  if (p.k <= 2) {
    const SetTally sets = p.shard.sets();
    perWork_ = sets == 0 ? 0 : 1 / static_cast<double>(sets);
    return;
  }
  lines_ = LinesBound(p);
  for (const PackedSet& m : p.minimal) {
    if (m.size() == 1) single_[m[0]] = 1;
  }
  double total = 0;
  for (int a = 1; a <= p.setup.order.LastAt(0); ++a) {
    if (a != p.center) total += PerSet(a) * static_cast<double>(p.setup.SetsLedBy(a));
  }
  perWork_ = total == 0 ? 0 : 1 / total;
}

double SeparatorTasks::Weight(int a) const { return lines_[a] + p_.setup.order.CandidatesAbove(a); }

double SeparatorTasks::PerSet(int a) const {
  return Weight(a) / static_cast<double>(p_.setup.order.Sets(a, 1));
}

void SeparatorTasks::StartAt(Lead lead, double workDone) {
  const SetOrder& order = p_.setup.order;
  double rest = 0;
  if (lead.first != p_.center && lead.first <= order.LastAt(0)) {
    rest = PerSet(lead.first) * static_cast<double>(p_.setup.SetsFrom(lead));
  }
  for (int a = lead.first + 1; a <= order.LastAt(0); ++a) {
    if (a != p_.center) rest += PerSet(a) * static_cast<double>(p_.setup.SetsLedBy(a));
  }
  perWork_ = rest == 0 ? 0 : (1 - workDone) / rest;
  a_ = lead.first + 1;
  if (lead.first == p_.center || lead.first > p_.setup.order.LastAt(0)) return;
  MarkPairs(lead.first, 1);
  split_ = lead.first;
  b_ = lead.second;
  if (lead.third != 0 && p_.shard.Contains(lead.first, lead.second)) {
    // The rest of the lead's pair, then the pairs after it. A pair not
    // reported whole stays one task: each task of it begins from all the
    // minimal sets of its first member, which may be millions.
    CutByThird(
        lead.second, lead.third,
        EverySet(lead.first, lead.second) ? kTaskLines : std::numeric_limits<std::uint64_t>::max());
    b_ = lead.second + 1;
  }
}

bool SeparatorTasks::Next(SetRange& task, double& work) {
  while (next_ == ready_.size()) {
    ready_.clear();
    next_ = 0;
    if (split_ != 0) {
      SplitSecond();
    } else if (a_ <= p_.setup.order.LastAt(0)) {
      StartFirst();
    } else {
      return false;
    }
  }
  task = ready_[next_++];
  const double sets = static_cast<double>(task.sets);
  work = (p_.k <= 2 ? sets : sets * PerSet(task.first)) * perWork_;
  return true;
}

// The tasks of first member a_, or the start of cutting them by second
// member.
void SeparatorTasks::StartFirst() {
  const SeparatorProblem& p = p_;
  const int a = a_++;
  if (a == p.center) return;
  if (p.k <= 2) {
    const std::uint64_t sets = p.setup.order.Sets(a, 1);
    if (sets != 0 && p.shard.Contains(p.k == 1 ? 0 : a, 0)) {
      ready_.push_back({a, a + 1, p.n, 0, 0, sets});
    }
    return;
  }
  // The lines of the k-sets found as the walk needs them are not counted.
  const bool uncounted = p.fullSize != nullptr && p.fullSize->Leads(a);
  if (lines_[a] <= kTaskLines && !uncounted) {
    const SetRange whole{a, a + 1, p.n, 0, 0, p.setup.SetsLedBy(a, a + 1, p.n)};
    if (whole.sets != 0) ready_.push_back(whole);
    return;
  }
  MarkPairs(a, 1);  // the task being gathered is empty: the last first member's ended with Close
  split_ = a;
  b_ = a + 1;
}

// The tasks that second member b_ of first member split_ closes.
void SeparatorTasks::SplitSecond() {
  const SeparatorProblem& p = p_;
  const int a = split_;
  const int b = b_++;
  if (b > p.setup.order.LastAt(1)) {
    Close();
    MarkPairs(a, 0);
    split_ = 0;
    return;
  }
  if (b == p.center || !p.shard.Contains(a, b)) return;
  const std::uint64_t sets = p.setup.order.Sets(b, 2);
  const bool everySet = EverySet(a, b);
  if (everySet && p.k >= 4 && sets > kTaskLines) {
    Close();
    CutByThird(b, b + 1);
    return;
  }
  if (gathering_.sets == 0) gathering_ = {a, b, b, 0, 0, 0};
  gathering_.secondHi = b;
  gathering_.sets += sets;
  weight_ += everySet ? sets : 1;
  if (++secondMembers_ == kSecondMembersPerTask || weight_ >= kTaskLines) Close();
}

// Whether every k-set that begins with the pair (a, b) is reported; the
// second members s of a's minimal pairs {a, s} are marked.
bool SeparatorTasks::EverySet(int a, int b) const {
  return p_.emptySetPasses || single_[a] || single_[b] || pairs_[b];
}

// The tasks of the pair (split_, b) from third member `from` on, cut by
// third member into tasks of about `taskLines` sets.
void SeparatorTasks::CutByThird(int b, int from, std::uint64_t taskLines) {
  const int k = p_.k;
  for (SetRange part; (part = p_.setup.order.CutByThird(split_, b, from, taskLines, k)).ByThird();
       from = part.thirdHi + 1) {
    ready_.push_back(part);
  }
}

void SeparatorTasks::Close() {
  if (gathering_.sets != 0) ready_.push_back(gathering_);
  gathering_ = {};
  weight_ = 0;
  secondMembers_ = 0;
}

// Marks (1) or clears (0) the second members s of the minimal pairs {a, s}.
void SeparatorTasks::MarkPairs(int a, std::uint8_t mark) {
  for (int id : p_.bySmallest[a]) {
    if (p_.minimal[id].size() == 2) pairs_[p_.minimal[id][1]] = mark;
  }
}

}  // namespace quoralt
