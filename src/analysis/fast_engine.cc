#include "analysis/fast_engine.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "analysis/dominator_tree.h"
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
  SectorBits base;                   // what the center reaches, nothing closed
  std::vector<int> candidatesAbove;  // sectors s' > s that may be members, per s
};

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
    if (shard.Contains(0, 0)) tasks.push_back({0, 0, 0, SetCount(p.candidatesAbove[0], 1)});
    return tasks;
  }
  if (k == 2) {
    for (int a = 1; a <= n - k + 1; ++a) {
      if (a != p.center && shard.Contains(a, 0)) {
        tasks.push_back({a, 0, 0, SetCount(p.candidatesAbove[a], 1)});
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
      task.sets += SetCount(p.candidatesAbove[b], k - 2);
      work += SetCount(p.candidatesAbove[b], k - 3);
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
    updated_ = false;
    if (!changes) {
      tree_[depth + 1] = tree_[depth];
    } else if (last && !LastLevelCanPass(below, member)) {
      tree_[depth + 1] = nullptr;  // LastLevel has nothing to do
    } else if (last) {
      // A last member v passes when its subtree holds more than this.
      const int lost = below.SubtreeSize(below.NumberOf(member)) - 1;
      const int cut = p_.baseCount - below.reachedCount() + lost;
      const int threshold = cut > p_.minimum ? 0 : p_.minimum - cut + 1;
      if (update_.Close(member, threshold)) {
        tree_[depth + 1] = &below;
        updated_ = true;
        memberNumber_ = below.NumberOf(member);
      } else {
        tree_[depth + 1] = nullptr;
      }
    } else {
      trees_[depth + 1]->Build(p_.graph, p_.center, closed_);
      tree_[depth + 1] = trees_[depth + 1].get();
    }
  }
  void Leave(int depth) { closed_[members_[depth]] = 0; }

  // Chooses the members at `depth` and deeper; level depth + 1 runs from
  // `first` up to n - k + depth + 1.
  void Descend(int depth, int first) {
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
  // v can cut off more than what is still reached, the center excepted.
  bool LastLevelCanPass(const DominatorTree& below, int member) const {
    const int size = below.SubtreeSize(below.NumberOf(member));
    const int cut = p_.baseCount - below.reachedCount() + size - 1;
    const int stillReached = below.reachedCount() - (size - 1);
    return cut > p_.minimum || cut + stillReached - 2 > p_.minimum;
  }

  // Every last member v from `first` up, on the tree of the k-1 members.
  void LastLevel(int first) {
    if (tree_[p_.k - 1] == nullptr) return;
    if (updated_) {
      LastLevelUpdated(first);
      return;
    }
    DominatorTree& tree = *tree_[p_.k - 1];
    const int cutByPrefix = p_.baseCount - tree.reachedCount();
    if (cutByPrefix > p_.minimum) {  // every v passes
      ListSet(PrefixCut(tree), p_.n, prefixCut_);
      for (int v = first; v <= p_.n; ++v) {
        if (v == p_.center) continue;
        int number = tree.NumberOf(v);
        if (number != 0 && tree.SubtreeSize(number) >= 2) {
          WriteLine(tree, v, number);
        } else {
          WriteLine(v, prefixCut_);
        }
      }
      return;
    }
    // v passes when its subtree holds more than this many sectors.
    const int threshold = p_.minimum - cutByPrefix + 1;
    if (tree.largestSubtree() <= threshold) return;
    passing_.clear();
    for (int number : tree.inner()) {
      int v = tree.SectorAt(number);
      if (v >= first && tree.SubtreeSize(number) > threshold) passing_.push_back(v);
    }
    std::sort(passing_.begin(), passing_.end());
    for (int v : passing_) WriteLine(tree, v, tree.NumberOf(v));
  }

  // The same on the updated tree. A reported set's sectors are found by a
  // search with the set closed, which also checks the tree's count.
  void LastLevelUpdated(int first) {
    const TreeUpdate& tree = update_;
    const int cutByPrefix = p_.baseCount - tree.reachedCount();
    if (cutByPrefix > p_.minimum) {  // every v passes
      SectorBits cut = PrefixCut(*tree_[p_.k - 1]);
      tree_[p_.k - 1]->AddStrictSubtree(memberNumber_, cut);
      ListSet(cut, p_.n, prefixCut_);
      for (int v = first; v <= p_.n; ++v) {
        if (v == p_.center) continue;
        int number = tree.NumberOf(v);
        if (number != 0 && tree.SubtreeSize(number) >= 2) {
          WriteSearchedLine(v, cutByPrefix + tree.SubtreeSize(number) - 1);
        } else {
          WriteLine(v, prefixCut_);
        }
      }
      return;
    }
    const int threshold = p_.minimum - cutByPrefix + 1;
    larger_.clear();
    update_.CollectLarger(threshold, larger_);
    passing_.clear();
    for (int number : larger_) {
      int v = tree.SectorAt(number);
      if (v >= first) passing_.push_back(v);
    }
    std::sort(passing_.begin(), passing_.end());
    for (int v : passing_) {
      WriteSearchedLine(v, cutByPrefix + tree.SubtreeSize(tree.NumberOf(v)) - 1);
    }
  }

  SectorBits PrefixCut(const DominatorTree& tree) const {
    SectorBits cut(p_.n);
    for (std::size_t w = 0; w < cut.words.size(); ++w)
      cut.words[w] = p_.base.words[w] & ~tree.reached().words[w];
    return cut;
  }

  // A line whose cut sectors are those of the prefix and v's strict subtree.
  void WriteLine(DominatorTree& tree, int v, int number) {
    SectorBits cut = PrefixCut(tree);
    tree.AddStrictSubtree(number, cut);
    ListSet(cut, p_.n, cut_);
    WriteLine(v, cut_);
  }
  // A line whose cut sectors are what a search finds with v closed too;
  // `expected` is how many the tree says there are.
  void WriteSearchedLine(int v, int expected) {
    SectorBits cut = p_.base;
    closed_[v] = 1;
    ClearReached(cut);
    closed_[v] = 0;
    int count = 0;
    for (std::uint64_t word : cut.words) count += __builtin_popcountll(word);
    if (count != expected) throw std::logic_error("updated tree disagrees with a search");
    ListSet(cut, p_.n, cut_);
    WriteLine(v, cut_);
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
      for (std::uint32_t e = g.succStart[s]; e < g.succStart[s + 1]; ++e) {
        const int t = g.succ[e];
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
  TreeUpdate update_;                                  // the tree of the k-1 members, when updated_
  bool updated_ = false;
  int memberNumber_ = 0;  // of the last prefix member, in the tree it was closed on
  std::vector<int> larger_;
  std::vector<std::uint16_t> queue_;
  DominatorTree* tree_[MaxCutVertices + 1] = {};  // tree of the first i members
  int members_[MaxCutVertices] = {};  // the prefix, then the last member
  std::vector<int> passing_;
  std::vector<int> prefixCut_;  // what the prefix alone protects, when every v passes
  std::vector<int> cut_;
  std::string* out_ = nullptr;
  std::size_t chunkBytes_ = 0;
  std::function<void(std::uint64_t)> handleChunk_;
  std::uint64_t lines_ = 0;  // in *out_
};

// Tasks numbered 0, 1, ... are claimed by worker threads and their lines
// written by one thread in task order. A task may claim a number only while
// it lies within `window` of the next one to be written, and a task's lines
// wait in its slot until their turn; a worker whose task grows long hands
// its lines over in chunks, waiting for its turn first. So memory stays
// bounded by the window and the chunk size.
class OrderedOutput {
 public:
  OrderedOutput(std::size_t tasks, std::size_t window) : tasks_(tasks), slots_(window) {}

  // The next task number to work on; false when there is none left or the
  // search is stopping.
  bool Claim(std::size_t& id) {
    std::unique_lock lock(mutex_);
    workerWake_.wait(lock, [&] {
      return stop_ || nextClaim_ >= tasks_ || nextClaim_ < nextWrite_ + slots_.size();
    });
    if (stop_ || nextClaim_ >= tasks_) return false;
    id = nextClaim_++;
    return true;
  }

  // Hands over `lines` (`count` of them) of task `id`; `final` when the
  // task is done. `lines` comes back empty, with storage to reuse. A chunk
  // that is not final waits until the task is the next to be written.
  void Hand(std::size_t id, std::string& lines, std::uint64_t count, bool final) {
    Slot& slot = slots_[id % slots_.size()];
    std::unique_lock lock(mutex_);
    // The slot may still hold the task's previous chunk.
    workerWake_.wait(lock, [&] { return stop_ || (!slot.full && (final || nextWrite_ == id)); });
    if (stop_) throw Stopped();
    slot.lines.swap(lines);
    slot.lineCount = count;
    slot.full = true;
    slot.final = final;
    lines.clear();
    writerWake_.notify_one();
  }

  // Writes every task's lines in order; after each hand-over calls
  // `written(task, lines, final)`, and also now and then while waiting.
  template <typename Written>
  void Write(TextOutput& out, Written written) {
    std::string lines;
    while (nextWrite_ < tasks_) {
      std::uint64_t count = 0;
      bool handed = false;
      bool final = false;
      std::size_t id = nextWrite_;
      {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[id % slots_.size()];
        handed = writerWake_.wait_for(lock, std::chrono::milliseconds(250),
                                      [&] { return failure_ || slot.full; });
        if (failure_) std::rethrow_exception(failure_);
        if (handed) {
          lines.swap(slot.lines);
          count = slot.lineCount;
          final = slot.final;
          slot.full = false;
          if (final) ++nextWrite_;
          workerWake_.notify_all();
        }
      }
      if (!lines.empty()) {
        out.WriteLines(lines);
        lines.clear();
      }
      written(id, count, handed && final);
    }
  }

  void Fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (!failure_ && !stop_) failure_ = failure;
    stop_ = true;
    workerWake_.notify_all();
    writerWake_.notify_one();
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    workerWake_.notify_all();
  }

 private:
  struct Stopped {};  // unwinds a worker when the search stops
  struct Slot {
    bool full = false;   // holds lines not yet written
    bool final = false;  // they are the task's last
    std::string lines;
    std::uint64_t lineCount = 0;
  };

  const std::size_t tasks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable workerWake_;
  std::condition_variable writerWake_;
  std::size_t nextClaim_ = 0;
  std::size_t nextWrite_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

class FastEngine : public BlockingSetEngine {
 public:
  FastEngine(int threads, std::size_t chunkBytes) : threads_(threads), chunkBytes_(chunkBytes) {}
  void Search(SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet, int baseCount,
              TextOutput& out) override;

 private:
  int threads_;
  std::size_t chunkBytes_;
};

void FastEngine::Search(SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
                        int baseCount, TextOutput& out) {
  if (query.k < 1 || query.k > MaxCutVertices) return;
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
  p.candidatesAbove.assign(p.n + 1, 0);
  for (int s = p.n - 1; s >= 0; --s) {
    p.candidatesAbove[s] = p.candidatesAbove[s + 1] + (s + 1 != p.center ? 1 : 0);
  }

  // The center always stays reached, so no set cuts off more than the rest.
  if (p.minimum >= baseCount - 1) {
    if (query.progress) {
      SearchProgress done;
      done.setsTotal = done.setsTried = SetCount(p.candidatesAbove[0], p.k);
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

  OrderedOutput ordered(tasks.size(), 4 * static_cast<std::size_t>(threads) + 4);
  auto work = [&] {
    try {
      Worker worker(p, format);
      std::string lines;
      std::size_t id = 0;
      // A long report goes out in chunks, once the task's turn has come.
      worker.SetChunkHandler(lines, chunkBytes_,
                             [&](std::uint64_t count) { ordered.Hand(id, lines, count, false); });
      while (ordered.Claim(id)) {
        lines.clear();
        std::uint64_t count = worker.Run(tasks[id]);
        ordered.Hand(id, lines, count, true);
      }
    } catch (...) {
      ordered.Fail(std::current_exception());
    }
  };
  std::vector<std::thread> pool;
  auto finish = [&] {
    ordered.Stop();
    for (std::thread& t : pool) t.join();
  };
  try {
    for (int i = 0; i < threads; ++i) pool.emplace_back(work);
    SearchProgress progress;
    for (const Task& task : tasks) progress.setsTotal += task.sets;
    ordered.Write(out, [&](std::size_t id, std::uint64_t lines, bool final) {
      progress.linesWritten += lines;
      if (final) progress.setsTried += tasks[id].sets;
      if (query.progress) query.progress(progress);
    });
  } catch (...) {
    finish();
    throw;
  }
  finish();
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

}  // namespace quoralt
