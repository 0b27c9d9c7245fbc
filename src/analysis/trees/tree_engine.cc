#include "analysis/trees/tree_engine.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/graph/sector_bits.h"
#include "analysis/trees/dominator_tree.h"
#include "analysis/trees/low_reach.h"
#include "analysis/trees/tree_update.h"

namespace quoralt {
namespace {

// A task: a contiguous part of the order (set_order.h).
using Task = SetRange;

// The bound of the search: with the prefix cutting `cutByPrefix` sectors
// off, a last member v makes a set that cuts off more than `minimum` exactly
// when v dominates more than the returned number of sectors (itself
// included), since v adds its strict subtree. 0 when every v passes.
int SubtreeThreshold(int minimum, int cutByPrefix) {
  return cutByPrefix > minimum ? 0 : minimum - cutByPrefix + 1;
}

// The tasks of the shard's part of the order (all of it for 1 of 1), made
// one after another as the threads claim them. Each first member's range
// of second members is cut into chunks of about equal numbers of
// (k-1)-prefixes, the unit of work, and of at most kTaskPrefixes (a
// second member with more is cut by third member), so that a plan that
// takes the order over (LeadPlan) soon finds a task's end. A task's share
// of the work is its prefixes out of the shard's (ShardRange::work).
class TaskMaker {
 public:
  explicit TaskMaker(const SearchSetup& p)
      : p_(p),
        target_(static_cast<std::uint64_t>(
            std::clamp<SetTally>(p.shard.work() / (p.threads * 256ULL), 1, kTaskPrefixes))),
        perPrefix_(p.shard.work() == 0 ? 0 : 1 / static_cast<double>(p.shard.work())) {}

  // REQUIRES: lead.third 0 at k = 3, where the trees never cut a pair.
  void StartAt(Lead lead, double workDone) {
    assert(lead.third == 0 || p_.k >= 4);
    const double rest = WorkFrom(lead);
    perPrefix_ = rest == 0 ? 0 : (1 - workDone) / rest;
    a_ = lead.first;
    b_ = lead.second;
    // A pair outside the shard is passed over whole.
    c_ = p_.shard.Contains(lead.first, lead.second) ? lead.third : 0;
  }

  // Where the next task begins; first 0 after the last.
  Lead NextLead() {
    if (!Peek()) return {};
    return {next_.first, next_.secondLo, next_.thirdLo};
  }

  // The next task in the order and its share of the work; false after the
  // last.
  bool Next(Task& task, double& work) {
    if (!Peek()) return false;
    task = next_;
    work = nextWork_ * perPrefix_;
    made_ = false;
    return true;
  }

 private:
  static constexpr std::uint64_t kTaskPrefixes = 1 << 10;

  // Makes the next task into next_ unless it is there; false after the last.
  bool Peek() {
    if (made_) return true;
    const SearchSetup& p = p_;
    const SetOrder& order = p.order;
    const int k = p.k;
    if (k == 1) {  // one task, first 0
      if (a_ != 1) return false;
      a_ = 2;
      next_ = {0, 0, 0, 0, 0, order.Sets(0, 0)};
      nextWork_ = 1;
      return made_ = p.shard.Contains(0, 0);
    }
    for (; a_ <= order.LastAt(0); ++a_, b_ = 0) {
      if (a_ == p.center) continue;
      if (k == 2) {
        if (b_ != 0 || !p.shard.Contains(a_, 0)) continue;
        b_ = a_ + 1;
        next_ = {a_, a_ + 1, p.n, 0, 0, order.Sets(a_, 1)};
        nextWork_ = 1;
        return made_ = true;
      }
      if (b_ == 0) b_ = a_ + 1;
      Task task{a_, 0, 0, 0, 0, 0};
      std::uint64_t work = 0;
      for (; b_ <= order.LastAt(1); ++b_) {
        if (b_ == p.center || !p.shard.Contains(a_, b_)) continue;
        if (task.secondLo == 0 && (c_ != 0 || (k >= 4 && Work(b_, 2) > target_))) {
          if (CutByThird()) return made_ = true;
          continue;
        }
        if (task.secondLo == 0) task.secondLo = b_;
        task.secondHi = b_;
        task.sets += order.Sets(b_, 2);
        work += Work(b_, 2);
        if (work >= target_) break;
      }
      if (task.secondLo != 0) {
        ++b_;
        next_ = task;
        nextWork_ = static_cast<double>(work);
        return made_ = true;
      }
    }
    return false;
  }

  // Makes into next_ the next task of second member b_ cut by third member
  // from c_ (0: the first one there is); false after the last, with c_ 0.
  bool CutByThird() {
    if (c_ == 0) c_ = b_ + 1;
    const Task task = p_.order.CutByThird(a_, b_, c_, target_, p_.k - 1);
    if (!task.ByThird()) {
      c_ = 0;
      return false;
    }
    c_ = task.thirdHi + 1;
    next_ = task;
    nextWork_ = ThirdsWork(b_, task.thirdLo, task.thirdHi);
    return true;
  }

  // The work of the sets led by a_ (or the lead's first member), b and a
  // third member from lo to hi: their prefixes of k - 1 members, or for
  // k = 3, where the pair is one prefix, the part of it their sets are.
  // The pair's work counts the prefixes up to the last sector, though no
  // set's third member is past LastAt(2): the last part takes those.
  double ThirdsWork(int b, int lo, int hi) const {
    const SetOrder& order = p_.order;
    if (hi >= order.LastAt(2)) hi = p_.n;
    double work = 0;
    for (int c = std::max(lo, b + 1); c <= hi; ++c) {
      if (c == p_.center) continue;
      work += static_cast<double>(p_.k >= 4 ? order.Prefixes(c, 3, p_.k - 1) : order.Sets(c, 3));
    }
    return p_.k >= 4 ? work : work / static_cast<double>(order.Sets(b, 2));
  }

  // The shard's work from the sets led by `lead` on, in prefixes (k >= 3).
  double WorkFrom(Lead lead) const {
    const SearchSetup& p = p_;
    const SetOrder& order = p.order;
    double work = 0;
    for (int a = lead.first; a <= order.LastAt(0); ++a) {
      if (a == p.center || p.shard.Misses(a)) continue;
      if (a != lead.first && p.shard.Holds(a, a + 1, order.LastAt(1))) {
        // All of a's prefixes but those whose second member is past any
        // set's (there are k - 2 such second members).
        work += static_cast<double>(order.Prefixes(a, 1, p.k - 1));
        for (int b = order.LastAt(1) + 1; b <= p.n; ++b) {
          if (b != p.center) work -= static_cast<double>(Work(b, 2));
        }
        continue;
      }
      for (int b = a == lead.first ? lead.second : a + 1; b <= order.LastAt(1); ++b) {
        if (b == p.center || !p.shard.Contains(a, b)) continue;
        const bool cut = a == lead.first && b == lead.second && lead.third != 0;
        work += cut ? ThirdsWork(b, lead.third, p.n) : static_cast<double>(Work(b, 2));
      }
    }
    return work;
  }

  // The work of the sets led by a prefix of `depth` members whose last is
  // `last`: their prefixes of k - 1 members, each one tree update.
  std::uint64_t Work(int last, int depth) const { return p_.order.Prefixes(last, depth, p_.k - 1); }

  const SearchSetup& p_;
  const std::uint64_t target_;  // prefixes per task
  int a_ = 1;                   // where the next task begins: first member
  int b_ = 0;                   // and second (0: the first one there is)
  int c_ = 0;                   // and third, when b_ is cut by third member (0: not)
  double perPrefix_;            // a prefix's share of the work
  Task next_;
  double nextWork_ = 0;  // next_'s prefixes
  bool made_ = false;    // next_ holds the next task
};

// One thread's search state: a tree per prefix length, reused while the
// prefix grows by members that change nothing.
class Worker : public TaskWorker {
 public:
  explicit Worker(const SearchSetup& p) : p_(p), closed_(p.n + 1, 0), update_(p.n) {
    for (int i = 0; i < p.k; ++i) trees_.push_back(std::make_unique<DominatorTree>(p.n));
    low_.reserve(static_cast<std::size_t>(p.k));
    for (int i = 0; i < p.k; ++i) low_.emplace_back(p.n);
    trees_[0]->Build(p.graph, p.center, closed_);
    tree_[0] = trees_[0].get();
  }

  // The task that Run runs next.
  void Assign(const Task& task) { task_ = task; }

  // Emits the task's reported sets.
  void Run(std::size_t, SetEmitter& emit) override {
    emit_ = &emit;
    RunTask(task_);
  }

 private:
  void RunTask(const Task& task) {
    if (p_.k == 1) {
      LastLevel(1);
      return;
    }
    if (!StartLow(0, task.first)) return;
    Enter(0, task.first);
    if (p_.k == 2) {
      LastLevel(task.first + 1);
    } else {
      StartLow(1, task.secondLo);
      for (int b = task.secondLo; b <= task.secondHi; ++b) {
        if (b == p_.center) continue;
        if (!RaiseLow(1, b)) break;
        Enter(1, b);
        if (!task.ByThird()) {
          Descend(2, b + 1);
        } else {
          StartLow(2, task.thirdLo);
          for (int c = task.thirdLo; c <= task.thirdHi; ++c) {
            if (c == p_.center) continue;
            if (!RaiseLow(2, c)) break;
            Enter(2, c);
            Descend(3, c + 1);
            Leave(2);
          }
        }
        Leave(1);
      }
    }
    Leave(0);
  }

  // The low reach of the prefix of `depth` members, for members at
  // `depth` and deeper numbered `first` or higher (low_reach.h); false
  // when no such set can pass the minimum.
  bool StartLow(int depth, int first) {
    low_[depth].Start(p_.graph, p_.center, closed_, first);
    return CanPass(low_[depth]);
  }
  // The same once the member at `depth` has come to `member`.
  bool RaiseLow(int depth, int member) {
    low_[depth].RaiseTo(member);
    return CanPass(low_[depth]);
  }
  bool CanPass(const LowReach& low) const { return p_.baseCount - low.count() > p_.minimum; }

  // Makes `member` the prefix's member at `depth` and gives the prefix of
  // depth + 1 members its tree. The last member of the prefix gets the
  // tree of the one before it (for k = 2 the center's own tree), updated
  // rather than built: an update works only on what closing the member can
  // change, while a build goes over every reached sector. Where closing it
  // moves a large part of the tree, the update declines and the tree is
  // built. A first member's tree is kept for the worker's next task with
  // the same first member.
  void Enter(int depth, int member) {
    members_[depth] = member;
    DominatorTree& below = *tree_[depth];
    // A member that is not reached, or has no way out, changes nothing.
    const bool changes = below.reached().Test(member) && p_.graph.OutDegree(member) != 0;
    const bool last = depth + 2 == p_.k;
    if (changes && last && !update_.PreparedFor(below)) {
      update_.Prepare(p_.graph, below, closed_);
    }
    closed_[member] = 1;
    Level& level = level_[depth + 1];
    if (!changes) {
      tree_[depth + 1] = tree_[depth];
      level = Level::kBuilt;  // only the last level is ever updated or left out
    } else if (!last) {
      if (depth != 0 || builtFirst_ != member) Build(depth + 1);
      tree_[depth + 1] = trees_[depth + 1].get();
      level = Level::kBuilt;
      if (depth == 0) builtFirst_ = member;
    } else {
      // The prefix cuts what `below`'s prefix cuts plus member's strict
      // subtree.
      const int size = below.SubtreeSize(below.NumberOf(member));
      const int threshold =
          SubtreeThreshold(p_.minimum, p_.baseCount - below.reachedCount() + size - 1);
      if (threshold != 0 && below.reachedCount() - size <= threshold) {
        // No v can dominate more than what is still reached, the center
        // excepted.
        level = Level::kNothingPasses;
      } else {
        switch (update_.Close(member, threshold, true)) {
          case TreeUpdate::Closed::kUpdated:
            tree_[depth + 1] = &below;
            level = Level::kUpdated;
            memberNumber_ = below.NumberOf(member);
            break;
          case TreeUpdate::Closed::kNothingPasses:
            level = Level::kNothingPasses;
            break;
          case TreeUpdate::Closed::kBuildCheaper:
            Build(depth + 1);
            if (depth == 0) builtFirst_ = 0;
            break;
        }
      }
    }
  }
  // Builds the tree of the prefix of `members` members.
  void Build(int members) {
    trees_[members]->Build(p_.graph, p_.center, closed_);
    tree_[members] = trees_[members].get();
    level_[members] = Level::kBuilt;
  }
  void Leave(int depth) { closed_[members_[depth]] = 0; }

  // Chooses the members at `depth` and deeper; level depth + 1 runs from
  // `first` up to n - k + depth + 1.
  void Descend(int depth, int first) {
    // k is at most MaxCutVertices; the second test tells the compiler so,
    // which bounds the recursion it unrolls.
    if (depth + 1 >= p_.k || depth + 1 >= MaxCutVertices) {
      LastLevel(first);
      return;
    }
    const int last = p_.n - p_.k + depth + 1;
    StartLow(depth, first);
    for (int u = first; u <= last; ++u) {
      if (u == p_.center) continue;
      if (!RaiseLow(depth, u)) break;
      Enter(depth, u);
      Descend(depth + 1, u + 1);
      Leave(depth);
    }
  }

  // Every last member v from `first` up, on the tree of the k-1 members.
  void LastLevel(int first) {
    switch (level_[p_.k - 1]) {
      case Level::kNothingPasses:
        return;
      case Level::kBuilt:
        LastLevelOn(BuiltTree{*this, *tree_[p_.k - 1]}, first);
        return;
      case Level::kUpdated:
        LastLevelOn(UpdatedTree{*this}, first);
        return;
    }
  }

  // The tree of the k-1 members as LastLevelOn reads it: built for them
  // (or for a shorter prefix whose extra members change nothing).
  struct BuiltTree {
    Worker& w;
    DominatorTree& tree;
    int reachedCount() const { return tree.reachedCount(); }
    // How many sectors v dominates, itself included; 0 when not reached.
    int SubtreeOf(int v) const {
      const TreeNumber number = tree.NumberOf(v);
      return number == kNotReached ? 0 : tree.SubtreeSize(number);
    }
    SectorBits PrefixCut() const { return w.PrefixCut(tree); }
    // Appends the sectors v strictly dominates.
    void AppendStrictSubtree(int v, std::vector<int>& sectors) const {
      tree.AppendStrictSubtree(tree.NumberOf(v), sectors);
    }
    // Appends every sector that dominates more than `threshold` sectors.
    void AppendLarger(int threshold, std::vector<int>& sectors) const {
      if (tree.largestSubtree() <= threshold) return;
      for (TreeNumber number : tree.inner()) {
        if (tree.SubtreeSize(number) > threshold) sectors.push_back(tree.SectorAt(number));
      }
    }
  };
  // The tree of the k-1 members, updated from the one of the first k-2.
  struct UpdatedTree {
    Worker& w;
    int reachedCount() const { return w.update_.reachedCount(); }
    int SubtreeOf(int v) const {
      const TreeNumber number = w.update_.NumberOf(v);
      return number == kNotReached ? 0 : w.update_.SubtreeSize(number);
    }
    SectorBits PrefixCut() const {
      DominatorTree& below = *w.tree_[w.p_.k - 1];
      SectorBits cut = w.PrefixCut(below);
      below.AddStrictSubtree(w.memberNumber_, cut);
      return cut;
    }
    void AppendStrictSubtree(int v, std::vector<int>& sectors) const {
      const std::size_t before = sectors.size();
      w.update_.AppendStrictSubtree(w.update_.NumberOf(v), sectors);
      // The size is the update's own, worked out apart from the sectors.
      if (static_cast<int>(sectors.size() - before) != SubtreeOf(v) - 1) {
        throw std::logic_error("updated tree's subtree disagrees with its size");
      }
    }
    void AppendLarger(int threshold, std::vector<int>& sectors) const {
      w.larger_.clear();
      w.update_.CollectLarger(threshold, w.larger_);
      for (TreeNumber number : w.larger_) sectors.push_back(w.update_.SectorAt(number));
    }
  };

  // The last level over the tree of the k-1 members, however it was made.
  template <typename Tree>
  void LastLevelOn(const Tree& tree, int first) {
    const int cutByPrefix = p_.baseCount - tree.reachedCount();
    const int threshold = SubtreeThreshold(p_.minimum, cutByPrefix);
    if (threshold == 0) {  // every v passes
      prefixBits_ = tree.PrefixCut();
      ListSectors(prefixBits_, prefixCut_);
      for (int v = first; v <= p_.n; ++v) {
        if (v == p_.center) continue;
        if (tree.SubtreeOf(v) >= 2) {
          WriteLineOf(tree, v);
        } else {
          WriteLine(v, prefixCut_);
        }
      }
      return;
    }
    passing_.clear();
    tree.AppendLarger(threshold, passing_);
    std::erase_if(passing_, [first](int v) { return v < first; });
    if (passing_.empty()) return;
    std::sort(passing_.begin(), passing_.end());
    prefixBits_ = tree.PrefixCut();
    ListSectors(prefixBits_, prefixCut_);
    for (int v : passing_) WriteLineOf(tree, v);
  }
  // The line of the prefix and last member v, which dominates some sector
  // in `tree`; prefixCut_ lists what the prefix protects, and prefixBits_
  // holds it. The two are apart, so the line's sectors are the two lists
  // merged: on large maps that is far quicker than reading them off a bit
  // set of every sector. But a subtree that holds more than one sector in
  // kSortedPerWord of the map is quicker to mark in the bits than to sort.
  template <typename Tree>
  void WriteLineOf(const Tree& tree, int v) {
    subtree_.clear();
    tree.AppendStrictSubtree(v, subtree_);
    if (subtree_.size() * kSortedPerWord > static_cast<std::size_t>(p_.n)) {
      lineBits_ = prefixBits_;
      for (int s : subtree_) lineBits_.Set(s);
      members_[p_.k - 1] = v;
      emit_->Emit(std::span<const int>(members_, p_.k), lineBits_);
      return;
    }
    std::sort(subtree_.begin(), subtree_.end());
    cut_.clear();
    std::merge(prefixCut_.begin(), prefixCut_.end(), subtree_.begin(), subtree_.end(),
               std::back_inserter(cut_));
    WriteLine(v, cut_);
  }

  SectorBits PrefixCut(const DominatorTree& tree) const {
    SectorBits cut(p_.n);
    for (std::size_t w = 0; w < cut.words.size(); ++w)
      cut.words[w] = p_.base.words[w] & ~tree.reached().words[w];
    return cut;
  }

  // The line of the prefix and last member v, which protect `cut`.
  void WriteLine(int v, const std::vector<int>& cut) {
    members_[p_.k - 1] = v;
    emit_->Emit(std::span<const int>(members_, p_.k), cut);
  }

  const SearchSetup& p_;
  Task task_;
  SetEmitter* emit_ = nullptr;
  std::vector<std::uint8_t> closed_;
  std::vector<std::unique_ptr<DominatorTree>> trees_;  // storage, one per prefix length
  std::vector<LowReach> low_;  // per prefix length: its low reach, while its next member runs
  TreeUpdate update_;          // the tree of the k-1 members, when that level is kUpdated
  // The first member whose tree trees_[1] holds (0: none); only Enter at
  // depth 0 builds that tree.
  int builtFirst_ = 0;
  // Of the last prefix member, in the tree it was closed on.
  TreeNumber memberNumber_ = kNotReached;
  std::vector<TreeNumber> larger_;
  // What the prefix of the first i members has for a tree.
  enum class Level {
    kBuilt,          // tree_[i] is its tree (built for it, or for a shorter
                     // prefix whose extra members change nothing)
    kUpdated,        // update_ holds it, derived from tree_[i]
    kNothingPasses,  // no last member can pass the minimum: no tree
  };
  Level level_[MaxCutVertices + 1] = {};
  DominatorTree* tree_[MaxCutVertices + 1] = {};  // see level_
  int members_[MaxCutVertices] = {};              // the prefix, then the last member
  std::vector<int> passing_;
  // A sorted subtree costs about its size times its logarithm; marking it
  // in bits costs its size plus a word per 64 sectors of the map to list.
  static constexpr std::size_t kSortedPerWord = 16;
  std::vector<int> prefixCut_;  // what the prefix alone protects
  SectorBits prefixBits_;       // the same as bits
  SectorBits lineBits_;         // what a line protects, when written from bits
  std::vector<int> subtree_;    // what a last member adds
  std::vector<int> cut_;        // what a line protects
};

class TreePlan : public LeadPlan {
 public:
  explicit TreePlan(const SearchSetup& setup) : setup_(setup), maker_(setup) {}
  std::unique_ptr<TaskWorker> MakeWorker() const override {
    return std::make_unique<Worker>(setup_);
  }
  std::size_t WorkerBytes() const override { return TreeWorkerBytes(setup_.n, setup_.k); }
  bool MakeTask(std::size_t, TaskWorker& worker, TaskPart& part) override {
    Task task;
    if (!maker_.Next(task, part.work)) return false;
    part.sets = task.sets;
    static_cast<Worker&>(worker).Assign(task);
    return true;
  }
  Lead NextLead() override { return maker_.NextLead(); }
  void StartAt(Lead lead, double workDone) override { maker_.StartAt(lead, workDone); }

 private:
  const SearchSetup& setup_;
  TaskMaker maker_;  // advanced by MakeTask and NextLead
};

class TreeEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    return MakeTreePlan(setup);
  }
};

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeTreeEngine() { return std::make_unique<TreeEngine>(); }

std::size_t TreeWorkerBytes(int sectorCount, int k) {
  return static_cast<std::size_t>(sectorCount + 1) * static_cast<std::size_t>(300 + 56 * k);
}

std::unique_ptr<LeadPlan> MakeTreePlan(const SearchSetup& setup) {
  return std::make_unique<TreePlan>(setup);
}

}  // namespace quoralt
