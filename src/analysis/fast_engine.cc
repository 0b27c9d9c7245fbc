#include "analysis/fast_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/dominator_tree.h"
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

std::string Field(int sector) {
  std::string field;
  AppendSectorField(field, sector);
  return field;
}

// Appends every member of `set` among 1..n as a sector field.
void AppendSet(std::string& line, const SectorBits& set, int n) {
  for (int w = 0; w < SectorBits::kWords; ++w) {
    std::uint64_t bits = set.words[w];
    while (bits != 0) {
      int s = w * 64 + __builtin_ctzll(bits);
      if (s > n) return;
      AppendSectorField(line, s);
      bits &= bits - 1;
    }
  }
}

std::vector<Task> PlanTasks(const Problem& p, int threads) {
  std::vector<Task> tasks;
  const int n = p.n;
  const int k = p.k;
  if (k == 1) {
    tasks.push_back({0, 0, 0, SetCount(p.candidatesAbove[0], 1)});
    return tasks;
  }
  if (k == 2) {
    for (int a = 1; a <= n - k + 1; ++a) {
      if (a != p.center) tasks.push_back({a, 0, 0, SetCount(p.candidatesAbove[a], 1)});
    }
    return tasks;
  }
  // Cut each first member's range of second members into chunks of about
  // equal numbers of (k-1)-prefixes, the unit of work.
  std::uint64_t prefixes = 0;
  for (int b = 2; b <= n - k + 2; ++b) {
    if (b != p.center) prefixes += SetCount(p.candidatesAbove[b], k - 3) * (b - 1);
  }
  const std::uint64_t target = std::max<std::uint64_t>(1, prefixes / (threads * 64ULL));
  for (int a = 1; a <= n - k + 1; ++a) {
    if (a == p.center) continue;
    Task task{a, 0, 0, 0};
    std::uint64_t work = 0;
    for (int b = a + 1; b <= n - k + 2; ++b) {
      if (b == p.center) continue;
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
  explicit Worker(const Problem& p) : p_(p), closed_(p.n + 1, 0) {
    for (int i = 0; i < p.k; ++i) trees_.push_back(std::make_unique<DominatorTree>(p.n));
    trees_[0]->Build(p.graph, p.center, closed_);
    tree_[0] = trees_[0].get();
    fields_.resize(p.n + 1);
    for (int s = 1; s <= p.n; ++s) fields_[s] = Field(s);
  }

  // Appends the task's report lines to `out`; returns how many.
  std::uint64_t Run(const Task& task, std::string& out) {
    out_ = &out;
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
  // depth + 1 members its tree.
  void Enter(int depth, int member) {
    members_[depth] = member;
    closed_[member] = 1;
    const DominatorTree& below = *tree_[depth];
    // A member that is not reached, or has no way out, changes nothing.
    if (!below.reached().Test(member) || p_.graph.OutDegree(member) == 0) {
      tree_[depth + 1] = tree_[depth];
    } else if (depth + 2 == p_.k && !LastLevelCanPass(below, member)) {
      tree_[depth + 1] = nullptr;  // LastLevel has nothing to do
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
    DominatorTree& tree = *tree_[p_.k - 1];
    const int cutByPrefix = p_.baseCount - tree.reachedCount();
    if (cutByPrefix > p_.minimum) {  // every v passes
      prefixCutText_.clear();
      SectorBits cut = PrefixCut(tree);
      AppendSet(prefixCutText_, cut, p_.n);
      for (int v = first; v <= p_.n; ++v) {
        if (v == p_.center) continue;
        int number = tree.NumberOf(v);
        if (number != 0 && tree.SubtreeSize(number) >= 2) {
          WriteLine(tree, v, number);
        } else {
          WriteLine(v, prefixCutText_);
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

  SectorBits PrefixCut(const DominatorTree& tree) const {
    SectorBits cut;
    for (int w = 0; w < SectorBits::kWords; ++w)
      cut.words[w] = p_.base.words[w] & ~tree.reached().words[w];
    return cut;
  }

  void WriteHead(int v) {
    std::string& out = *out_;
    out += "Blocking set [ ";
    for (int i = 0; i < p_.k - 1; ++i) out += fields_[members_[i]];
    out += fields_[v];
    out += "] protects ";
  }
  // A line whose cut sectors are those of the prefix and v's strict subtree.
  void WriteLine(DominatorTree& tree, int v, int number) {
    SectorBits cut = PrefixCut(tree);
    tree.AddStrictSubtree(number, cut);
    WriteHead(v);
    AppendSet(*out_, cut, p_.n);
    *out_ += "\r\n";
    ++lines_;
  }
  void WriteLine(int v, const std::string& cutText) {
    WriteHead(v);
    *out_ += cutText;
    *out_ += "\r\n";
    ++lines_;
  }

  const Problem& p_;
  std::vector<std::uint8_t> closed_;
  std::vector<std::unique_ptr<DominatorTree>> trees_;  // storage, one per prefix length
  DominatorTree* tree_[MaxCutVertices + 1] = {};       // tree of the first i members
  int members_[MaxCutVertices] = {};
  std::vector<std::string> fields_;
  std::vector<int> passing_;
  std::string prefixCutText_;
  std::string* out_ = nullptr;
  std::uint64_t lines_ = 0;
};

class FastEngine : public BlockingSetEngine {
 public:
  explicit FastEngine(int threads) : threads_(threads) {}
  void Search(SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet, int baseCount,
              TextOutput& out) override;

 private:
  int threads_;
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

  int threads = threads_ > 0 ? threads_ : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, threads);
  const std::vector<Task> tasks = PlanTasks(p, threads);
  threads = std::min<int>(threads, static_cast<int>(tasks.size()));
  if (threads == 0) return;

  // Finished tasks wait in a ring of `window` slots until their turn.
  const std::size_t window = 4 * static_cast<std::size_t>(threads) + 4;
  struct Slot {
    bool ready = false;
    std::string lines;
    std::uint64_t lineCount = 0;
  };
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable workerWake;
  std::condition_variable writerWake;
  std::size_t nextClaim = 0;
  std::size_t nextWrite = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto work = [&] {
    try {
      Worker worker(p);
      std::string lines;
      for (;;) {
        std::size_t id;
        {
          std::unique_lock lock(mutex);
          workerWake.wait(lock, [&] {
            return stop || nextClaim >= tasks.size() || nextClaim < nextWrite + window;
          });
          if (stop || nextClaim >= tasks.size()) return;
          id = nextClaim++;
        }
        lines.clear();
        std::uint64_t count = worker.Run(tasks[id], lines);
        std::lock_guard lock(mutex);
        Slot& slot = slots[id % window];
        slot.lines.swap(lines);  // the worker keeps the old slot's storage
        slot.lineCount = count;
        slot.ready = true;
        writerWake.notify_one();
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
      workerWake.notify_all();
      writerWake.notify_one();
    }
  };

  std::vector<std::thread> pool;
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    workerWake.notify_all();
    for (std::thread& t : pool) t.join();
    pool.clear();
  };
  SearchProgress progress;
  for (const Task& task : tasks) progress.setsTotal += task.sets;
  try {
    for (int i = 0; i < threads; ++i) pool.emplace_back(work);
    std::string lines;
    while (nextWrite < tasks.size()) {
      {
        std::unique_lock lock(mutex);
        bool ready = writerWake.wait_for(lock, std::chrono::milliseconds(250), [&] {
          return failure || slots[nextWrite % window].ready;
        });
        if (failure) std::rethrow_exception(failure);
        if (ready) {
          Slot& slot = slots[nextWrite % window];
          lines.swap(slot.lines);
          progress.linesWritten += slot.lineCount;
          slot.ready = false;
          progress.setsTried += tasks[nextWrite].sets;
          ++nextWrite;
          workerWake.notify_all();
        }
      }
      if (!lines.empty()) {
        out.WriteLines(lines);
        lines.clear();
      }
      if (query.progress) query.progress(progress);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeFastEngine(int threads) {
  return std::make_unique<FastEngine>(threads);
}

}  // namespace quoralt
