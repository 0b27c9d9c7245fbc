#include "analysis/fast_engine.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "analysis/dominator_tree.h"
#include "analysis/ordered_output.h"
#include "analysis/separator_engine.h"
#include "analysis/shard.h"
#include "analysis/tree_update.h"
#include "analysis/warp_graph.h"

namespace quoralt {
namespace {

// A contiguous part of the lexicographic order: every set whose first
// member is `first` and, for k >= 3, whose second member lies in
// secondLo..secondHi. For k = 1 there is one task and first is 0.
struct Task {
  int first = 0;
  int secondLo = 0;
  int secondHi = 0;
  std::uint64_t sets = 0;  // how many sets the task tries
};

// What every worker reads and nobody writes during the search.
struct Problem {
  WarpGraph graph;
  int n = 0;
  int center = 0;
  int minimum = 0;
  int k = 0;
  int baseCount = 0;
  SectorBits base;                    // what the center reaches, nothing closed
  std::vector<int> higherCandidates;  // sectors s' > s that may be members, per s
};

// The bound of the search: with the prefix cutting `cutByPrefix` sectors
// off, a last member v makes a set that cuts off more than `minimum` exactly
// when v dominates more than the returned number of sectors (itself
// included), since v adds its strict subtree. 0 when every v passes.
int SubtreeThreshold(int minimum, int cutByPrefix) {
  return cutByPrefix > minimum ? 0 : minimum - cutByPrefix + 1;
}

// Puts every member of `set` among 1..n into `list`, in ascending order.
void ListSet(const SectorBits& set, int n, std::vector<int>& list) {
  list.clear();
  for (std::size_t w = 0; w < set.words.size(); ++w) {
    std::uint64_t bits = set.words[w];
    while (bits != 0) {
      int s = static_cast<int>(w * 64) + __builtin_ctzll(bits);
      if (s > n) return;
      list.push_back(s);
      bits &= bits - 1;
    }
  }
}

// The tasks of the shard's part of the order (all of it for 1 of 1).
std::vector<Task> PlanTasks(const Problem& p, const ShardRange& shard, int threads) {
  std::vector<Task> tasks;
  const int n = p.n;
  const int k = p.k;
  if (k == 1) {
    if (shard.Contains(0, 0)) tasks.push_back({0, 0, 0, SetCount(p.higherCandidates[0], 1)});
    return tasks;
  }
  if (k == 2) {
    for (int a = 1; a <= n - k + 1; ++a) {
      if (a != p.center && shard.Contains(a, 0)) {
        tasks.push_back({a, 0, 0, SetCount(p.higherCandidates[a], 1)});
      }
    }
    return tasks;
  }
  // Cut each first member's range of second members into chunks of about
  // equal numbers of (k-1)-prefixes, the unit of work.
  const std::uint64_t target = std::max<std::uint64_t>(1, shard.work() / (threads * 256ULL));
  for (int a = 1; a <= n - k + 1; ++a) {
    if (a == p.center) continue;
    Task task{a, 0, 0, 0};
    std::uint64_t work = 0;
    for (int b = a + 1; b <= n - k + 2; ++b) {
      if (b == p.center || !shard.Contains(a, b)) continue;
      if (task.secondLo == 0) task.secondLo = b;
      task.secondHi = b;
      task.sets += SetCount(p.higherCandidates[b], k - 2);
      work += SetCount(p.higherCandidates[b], k - 3);
      if (work >= target) {
        tasks.push_back(task);
        task = Task{a, 0, 0, 0};
        work = 0;
      }
    }
    if (task.secondLo != 0) tasks.push_back(task);
  }
  return tasks;
}

// One thread's search state: a tree per prefix length, reused while the
// prefix grows by members that change nothing.
class Worker {
 public:
  Worker(const Problem& p, const ReportFormat& format)
      : format_(format), p_(p), closed_(p.n + 1, 0), update_(p.n) {
    for (int i = 0; i < p.k; ++i) trees_.push_back(std::make_unique<DominatorTree>(p.n));
    trees_[0]->Build(p.graph, p.center, closed_);
    tree_[0] = trees_[0].get();
    queue_.resize(p.n + 1);
  }

  // Report lines go to `out`; when it holds more than a chunk, `handle`
  // is called with the number of lines in it (and empties it).
  void SetChunkHandler(std::string& out, std::size_t chunkBytes,
                       std::function<void(std::uint64_t)> handle) {
    out_ = &out;
    chunkBytes_ = chunkBytes;
    handleChunk_ = std::move(handle);
  }

  // Writes the task's report lines; returns how many are left in the
  // output since the last chunk was handed over.
  std::uint64_t Run(const Task& task) {
    lines_ = 0;
    if (p_.k == 1) {
      LastLevel(1);
      return lines_;
    }
    Enter(0, task.first);
    if (p_.k == 2) {
      LastLevel(task.first + 1);
    } else {
      for (int b = task.secondLo; b <= task.secondHi; ++b) {
        if (b == p_.center) continue;
        Enter(1, b);
        Descend(2, b + 1);
        Leave(1);
      }
    }
    Leave(0);
    return lines_;
  }

 private:
  // Makes `member` the prefix's member at `depth` and gives the prefix of
  // depth + 1 members its tree. The last member of the prefix gets the
  // tree of the one before it (for k = 2 the center's own tree), updated
  // rather than built: at N sectors an update costs about a microsecond
  // and a build grows with N.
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
    } else if (last && !LastLevelCanPass(below, member)) {
      level = Level::kNothingPasses;
    } else if (last) {
      const int lost = below.SubtreeSize(below.NumberOf(member)) - 1;
      const int cut = p_.baseCount - below.reachedCount() + lost;
      if (update_.Close(member, SubtreeThreshold(p_.minimum, cut))) {
        tree_[depth + 1] = &below;
        level = Level::kUpdated;
        memberNumber_ = below.NumberOf(member);
      } else {
        level = Level::kNothingPasses;
      }
    } else {
      trees_[depth + 1]->Build(p_.graph, p_.center, closed_);
      tree_[depth + 1] = trees_[depth + 1].get();
      level = Level::kBuilt;
    }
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
    for (int u = first; u <= last; ++u) {
      if (u == p_.center) continue;
      Enter(depth, u);
      Descend(depth + 1, u + 1);
      Leave(depth);
    }
  }

  // Whether closing `member` as the last member of the prefix, on the tree
  // `below`, leaves any last member a chance to pass the minimum. The prefix
  // then cuts what `below`'s prefix cuts plus member's strict subtree, and no
  // v can dominate more than what is still reached, the center excepted.
  bool LastLevelCanPass(const DominatorTree& below, int member) const {
    const int size = below.SubtreeSize(below.NumberOf(member));
    const int cut = p_.baseCount - below.reachedCount() + size - 1;
    const int stillReached = below.reachedCount() - (size - 1);
    const int threshold = SubtreeThreshold(p_.minimum, cut);
    return threshold == 0 || stillReached - 1 > threshold;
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
    // Appends every sector that dominates more than `threshold` sectors.
    void AppendLarger(int threshold, std::vector<int>& sectors) const {
      if (tree.largestSubtree() <= threshold) return;
      for (TreeNumber number : tree.inner()) {
        if (tree.SubtreeSize(number) > threshold) sectors.push_back(tree.SectorAt(number));
      }
    }
    // What the prefix and v (which dominates some sector) protect.
    void ListProtected(int v, int /*cutByPrefix*/, std::vector<int>& cut) const {
      SectorBits bits = w.PrefixCut(tree);
      tree.AddStrictSubtree(tree.NumberOf(v), bits);
      ListSet(bits, w.p_.n, cut);
    }
  };
  // The tree of the k-1 members, updated from the one of the first k-2. A
  // reported set's sectors are found by a search with the set closed, which
  // also checks the tree's count.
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
    void AppendLarger(int threshold, std::vector<int>& sectors) const {
      w.larger_.clear();
      w.update_.CollectLarger(threshold, w.larger_);
      for (TreeNumber number : w.larger_) sectors.push_back(w.update_.SectorAt(number));
    }
    void ListProtected(int v, int cutByPrefix, std::vector<int>& cut) const {
      w.SearchProtected(v, cutByPrefix + SubtreeOf(v) - 1, cut);
    }
  };

  // The last level over the tree of the k-1 members, however it was made.
  template <typename Tree>
  void LastLevelOn(const Tree& tree, int first) {
    const int cutByPrefix = p_.baseCount - tree.reachedCount();
    const int threshold = SubtreeThreshold(p_.minimum, cutByPrefix);
    if (threshold == 0) {  // every v passes
      ListSet(tree.PrefixCut(), p_.n, prefixCut_);
      for (int v = first; v <= p_.n; ++v) {
        if (v == p_.center) continue;
        if (tree.SubtreeOf(v) >= 2) {
          tree.ListProtected(v, cutByPrefix, cut_);
          WriteLine(v, cut_);
        } else {
          WriteLine(v, prefixCut_);
        }
      }
      return;
    }
    passing_.clear();
    tree.AppendLarger(threshold, passing_);
    std::erase_if(passing_, [first](int v) { return v < first; });
    std::sort(passing_.begin(), passing_.end());
    for (int v : passing_) {
      tree.ListProtected(v, cutByPrefix, cut_);
      WriteLine(v, cut_);
    }
  }

  SectorBits PrefixCut(const DominatorTree& tree) const {
    SectorBits cut(p_.n);
    for (std::size_t w = 0; w < cut.words.size(); ++w)
      cut.words[w] = p_.base.words[w] & ~tree.reached().words[w];
    return cut;
  }

  // Lists in `cut` what a search finds cut off with v closed too;
  // `expected` is how many the tree says there are.
  void SearchProtected(int v, int expected, std::vector<int>& cut) {
    SectorBits bits = p_.base;
    closed_[v] = 1;
    ClearReached(bits);
    closed_[v] = 0;
    int count = 0;
    for (std::uint64_t word : bits.words) count += __builtin_popcountll(word);
    if (count != expected) throw std::logic_error("updated tree disagrees with a search");
    ListSet(bits, p_.n, cut);
  }
  // Removes from `set` every sector the center reaches with closed_ closed.
  void ClearReached(SectorBits& set) {
    const WarpGraph& g = p_.graph;
    std::uint16_t* queue = queue_.data();
    int head = 0;
    int tail = 0;
    SectorBits seen(p_.n);
    seen.Set(p_.center);
    queue[tail++] = static_cast<std::uint16_t>(p_.center);
    while (head < tail) {
      const int s = queue[head++];
      set.words[s >> 6] &= ~(std::uint64_t{1} << (s & 63));
      if (closed_[s]) continue;
      for (const int t : g.succ[s]) {
        if (!seen.Test(t)) {
          seen.Set(t);
          queue[tail++] = static_cast<std::uint16_t>(t);
        }
      }
    }
  }
  // The line of the prefix and last member v, which protect `cut`.
  void WriteLine(int v, const std::vector<int>& cut) {
    members_[p_.k - 1] = v;
    format_.AppendRecord(*out_, std::span<const int>(members_, p_.k), cut);
    ++lines_;
    if (out_->size() >= chunkBytes_) {
      handleChunk_(lines_);
      lines_ = 0;
    }
  }

  const ReportFormat& format_;
  const Problem& p_;
  std::vector<std::uint8_t> closed_;
  std::vector<std::unique_ptr<DominatorTree>> trees_;  // storage, one per prefix length
  TreeUpdate update_;  // the tree of the k-1 members, when that level is kUpdated
  // Of the last prefix member, in the tree it was closed on.
  TreeNumber memberNumber_ = kNotReached;
  std::vector<TreeNumber> larger_;
  std::vector<std::uint16_t> queue_;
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
  std::vector<int> prefixCut_;  // what the prefix alone protects, when every v passes
  std::vector<int> cut_;
  std::string* out_ = nullptr;
  std::size_t chunkBytes_ = 0;
  std::function<void(std::uint64_t)> handleChunk_;
  std::uint64_t lines_ = 0;  // in *out_
};

class FastEngine : public BlockingSetEngine {
 public:
  FastEngine(int threads, std::size_t chunkBytes) : threads_(threads), chunkBytes_(chunkBytes) {}
  void Search(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
              int baseCount, TextOutput& out) override;

 private:
  int threads_;
  std::size_t chunkBytes_;
};

void FastEngine::Search(const SectorDatabase& db, const SearchQuery& query,
                        const SectorSet& baseSet, int baseCount, TextOutput& out) {
  assert(query.k >= 1 && query.k <= MaxCutVertices);
  Problem p;
  p.n = query.sectorCount;
  p.center = query.center;
  p.minimum = query.minimum;
  p.k = query.k;
  p.baseCount = baseCount;
  p.graph = BuildWarpGraph(db.sectors, p.n);
  p.base = SectorBits(p.n);
  for (int s = 1; s <= p.n; ++s) {
    if (baseSet[s]) p.base.Set(s);
  }
  p.higherCandidates.assign(p.n + 1, 0);
  for (int s = p.n - 1; s >= 0; --s) {
    p.higherCandidates[s] = p.higherCandidates[s + 1] + (s + 1 != p.center ? 1 : 0);
  }

  // The center always stays reached, so no set cuts off more than the rest.
  if (p.minimum >= baseCount - 1) {
    if (query.progress) {
      SearchProgress done;
      done.setsTotal = done.setsTried = SetCount(p.higherCandidates[0], p.k);
      query.progress(done);
    }
    return;
  }

  std::unique_ptr<TextReportFormat> ownFormat;
  if (query.format == nullptr) ownFormat = std::make_unique<TextReportFormat>(p.n);
  const ReportFormat& format = query.format ? *query.format : *ownFormat;

  int threads = threads_ > 0 ? threads_ : AvailableThreads();
  const std::vector<Task> tasks = PlanTasks(p, ShardRange(query), threads);
  threads = std::min<int>(threads, static_cast<int>(tasks.size()));
  if (threads == 0) return;

  SearchProgress progress;
  for (const Task& task : tasks) progress.setsTotal += task.sets;
  RunTasksInOrder(
      tasks.size(), threads, chunkBytes_, out, [&] { return Worker(p, format); },
      [&](Worker& worker, std::size_t id) { return worker.Run(tasks[id]); },
      [&](std::size_t id, std::uint64_t lines, bool final) {
        progress.linesWritten += lines;
        if (final) progress.setsTried += tasks[id].sets;
        if (query.progress) query.progress(progress);
      });
}

}  // namespace

int AvailableThreads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::unique_ptr<BlockingSetEngine> MakeFastEngine(int threads, std::size_t chunkBytes) {
  return std::make_unique<FastEngine>(threads, chunkBytes);
}

namespace {

// Sets of up to three sectors come from the dominator trees (a few hundred
// thousand trees at most, and a long report costs them little); larger
// sets from the separator family, whose cost follows the map's small
// separators and the report rather than the number of sets.
class ChoosingEngine : public BlockingSetEngine {
 public:
  explicit ChoosingEngine(int threads) : threads_(threads) {}
  void Search(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
              int baseCount, TextOutput& out) override {
    const int threads = threads_;
    std::unique_ptr<BlockingSetEngine> engine;
    if (query.k <= 3) {
      engine = MakeFastEngine(threads);
    } else {
      engine = MakeSeparatorEngine(
          threads, 1 << 20, [threads] { return MakeFastEngine(threads); },
          FamilyBudget(query.k, query.sectorCount));
    }
    engine->Search(db, query, baseSet, baseCount, out);
  }

 private:
  int threads_;
};

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeDefaultEngine(int threads) {
  return std::make_unique<ChoosingEngine>(threads);
}

}  // namespace quoralt
