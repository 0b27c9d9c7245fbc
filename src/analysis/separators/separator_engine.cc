#include "analysis/separators/separator_engine.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/separators/cut_search.h"
#include "analysis/separators/minimal_sets.h"
#include "analysis/separators/separator_family.h"
#include "analysis/trees/dominator_tree.h"

namespace quoralt {
namespace {

// The ids of the minimal sets by their smallest member s: the sets are in
// order of it, so those of s are ids at[s] .. at[s + 1] - 1, smallest sets
// first.
struct IdsBySmallest {
  // The ids first .. last - 1, for a range-for.
  struct Range {
    struct Id {
      int id;
      int operator*() const { return id; }
      Id& operator++() { return ++id, *this; }
      bool operator!=(const Id& o) const { return id != o.id; }
    };
    int first;
    int last;
    Id begin() const { return {first}; }
    Id end() const { return {last}; }
  };

  std::vector<std::uint32_t> at;  // n + 2 entries, from sector 0
  Range operator[](int s) const { return {static_cast<int>(at[s]), static_cast<int>(at[s + 1])}; }
};

// What every worker reads and nobody writes during the search: the
// setup's, and what the family and the minimal sets make of it.
struct Problem {
  explicit Problem(const SearchSetup& setup)
      : graph(setup.graph),
        n(setup.n),
        center(setup.center),
        minimum(setup.minimum),
        k(setup.k),
        baseBits(setup.base),
        shard(setup.shard),
        candidatesAbove(setup.candidatesAbove) {}

  const WarpGraph& graph;
  const int n;
  const int center;
  const int minimum;
  const int k;
  const SectorBits& baseBits;  // what the center reaches, nothing closed
  const ShardRange& shard;
  const std::vector<int>& candidatesAbove;  // sectors s' > s that may be members, per s
  SeparatorFamily family;
  // The minimal protecting sets, by smallest member (then smaller sets
  // first); none when the empty set passes already (a negative minimum),
  // and then every set is reported.
  PackedSets minimal;
  // The minimal sets whose smallest member is s, smallest sets first.
  IdsBySmallest bySmallest;
  // largestSmallest[b]: the largest smallest member of a nonempty minimal
  // set of at most b sectors (0: none).
  int largestSmallest[MaxCutVertices + 1] = {};
  // starts[b]: the smallest members of the minimal sets of at most b
  // sectors, ascending, each once.
  std::vector<int> starts[MaxCutVertices + 1];
  bool emptySetPasses = false;
  bool checkLines = false;  // each line's sectors also found by a search
  std::size_t callSets = MinimalSetFinder::Search::kCallSets;  // for `largest`, below
  // Where the minimal sets of k members are too many to hold (at k = 4
  // and 5 at a low minimum): `minimal` holds those of fewer, and this
  // finds the k-member ones, a few second members at a time as each
  // task's walk needs them.
  const MinimalSetFinder* largest = nullptr;
};

// A piece of the walk: the sets with first member `first`, second member
// in [secondLo, secondHi] and third member in [thirdLo, thirdHi].
struct Task {
  int first = 0;
  int secondLo = 0;
  int secondHi = 0;
  int thirdLo = 0;
  int thirdHi = 0;
  std::uint64_t sets = 0;  // how many k-sets of the shard it covers
};

// One thread's walk through the k-sets of its tasks.
class Writer : public TaskWorker {
 public:
  explicit Writer(const Problem& p)
      : p_(p),
        shard_(p.shard),
        cutOf_(p.family, p.n),
        waiting_(p.graph, p.center),
        closed_(p.n + 1, 0),
        tree_(p.n) {
    if (p.largest != nullptr) {
      // The walk holds a call's sets and begins those of a second member
      // at a time: a call gives up sooner than one whose sets are only
      // written (on the real map at k = 5 and minimum 5, up to 3 million
      // sets a call otherwise).
      led_ = std::make_unique<MinimalSetFinder::Search>(*p.largest, p.callSets, 8 * p.callSets);
    }
  }

  // The task that Run runs next.
  void Assign(const Task& task) { task_ = task; }

  // Emits every reported set of the shard in the task.
  void Run(std::size_t, SetEmitter& emit) override {
    emit_ = &emit;
    const int first = task_.first;
    if (p_.k <= 2 && !shard_.Contains(p_.k == 1 ? 0 : first, 0)) return;
    begun_.clear();
    bool contained = p_.emptySetPasses;
    for (int id : p_.bySmallest[first]) {
      if (p_.minimal[id].size() == 1) {
        contained = true;
      } else {
        begun_.push_back(Begin(p_.minimal[id]));
      }
    }
    set_[0] = static_cast<std::uint16_t>(first);
    if (led_ == nullptr || contained || !p_.largest->Leads(first)) {
      WalkSeconds(task_.secondLo, task_.secondHi, contained, nullptr);
    } else {
      // A minimal k-set matters to the walk only where its second member
      // is chosen: those of a few second members at a time.
      for (int lo = task_.secondLo; lo <= task_.secondHi;) {
        int hi = std::min(task_.secondHi, lo + led_->width() - 1);
        const PackedSets& sets = led_->LedBy(p_.k, first, lo, hi);  // may narrow hi
        WalkSeconds(lo, hi, false, &sets);
        lo = hi + 1;
      }
    }
    Flush();
  }

 private:
  // The walk from the first member on, with the second in [lo, hi];
  // `largest`: the minimal k-sets that begin with the first member there.
  // Those k-sets, millions at a low minimum, stay where they are: ordered
  // by second member already, they are begun one second member at a time
  // (see Try).
  void WalkSeconds(int lo, int hi, bool contained, const PackedSets* largest) {
    touching_[1] = begun_;
    largest_ = largest != nullptr && !largest->empty() ? largest : nullptr;
    largestAt_ = 0;
    const bool untouched = p_.k > 1 && p_.largestSmallest[p_.k - 1] > task_.first;
    if (!contained && touching_[1].empty() && largest_ == nullptr && !untouched) return;
    secondLo_ = lo;
    secondHi_ = hi;
    Extend(1, task_.first + 1, contained);
  }

  // A minimal set the prefix has begun: set members [0, next) are in it.
  // The next member it needs and how many it still needs are kept here,
  // where the walk reads them for every sector it tries.
  struct Touching {
    const PackedSet* set;
    std::uint16_t need;  // (*set)[next]
    std::uint8_t next;
    std::uint8_t left;  // set->size() - next
  };
  static Touching Begin(const PackedSet& m) {
    return {&m, m[1], 1, static_cast<std::uint8_t>(m.size() - 1)};
  }
  static Touching Advance(const Touching& t) {
    return {t.set, (*t.set)[t.next + 1u], static_cast<std::uint8_t>(t.next + 1),
            static_cast<std::uint8_t>(t.left - 1)};
  }
  // The second member of the next of largest_'s sets from v on; past
  // `last` when none is left.
  int NextLargestSecond(int v, int last) {
    while (largestAt_ < largest_->size() && (*largest_)[largestAt_][1] < v) ++largestAt_;
    return largestAt_ < largest_->size() ? (*largest_)[largestAt_][1] : last + 1;
  }

  // Chooses member `depth` and those after it, from `lo` up; touching_[depth]
  // holds the minimal sets the prefix has begun and can still complete.
  void Extend(int depth, int lo, bool contained) {
    if (depth == p_.k) {
      if (contained) WriteLine();
      return;
    }
    if (contained && depth == p_.k - 1) {
      WriteEveryLast(lo);
      return;
    }
    const int room = p_.k - depth;  // members still to choose, this one included
    int last = p_.n - room + 1;
    if (depth == 1) {
      lo = std::max(lo, secondLo_);
      last = std::min(last, secondHi_);
    } else if (depth == 2) {
      lo = std::max(lo, task_.thirdLo);
      last = std::min(last, task_.thirdHi);
    }
    if (contained) {  // every completion is reported
      for (int v = lo; v <= last; ++v) {
        if (v == p_.center || (depth == 1 && p_.k >= 3 && !shard_.Contains(set_[0], v))) continue;
        set_[depth] = static_cast<std::uint16_t>(v);
        Extend(depth + 1, v + 1, true);
      }
      return;
    }
    // The begun sets by the member they need next; those that still fit
    // after this member go on to every member tried (carry_).
    std::vector<Touching>& now = touching_[depth];
    std::sort(now.begin(), now.end(),
              [](const Touching& a, const Touching& b) { return a.need < b.need; });
    std::vector<Touching>& carry = carry_[depth];
    carry.clear();
    // Up to fillUntil any sector may be taken, as one a set begun or yet
    // to begin still fits after; beyond it only a sector that a begun set
    // needs next, or that begins a minimal set of at most `room` sectors.
    int fillUntil = room > 1 ? p_.largestSmallest[room - 1] - 1 : 0;
    for (const Touching& t : now) {
      if (t.left <= room - 1) {
        carry.push_back(t);
        fillUntil = std::max(fillUntil, t.need - 1);
      }
    }
    needed_[depth] = 0;
    carried_[depth] = 0;
    const std::vector<int>& starts = p_.starts[room];
    std::size_t need = 0;
    auto start = starts.begin();
    for (int v = lo; v <= last; ++v) {
      if (v > fillUntil) {
        while (need < now.size() && now[need].need < v) ++need;
        while (start != starts.end() && *start < v) ++start;
        int jump = std::min(need < now.size() ? now[need].need : last + 1,
                            start != starts.end() ? *start : last + 1);
        if (depth == 1 && largest_ != nullptr) jump = std::min(jump, NextLargestSecond(v, last));
        if (jump > last) break;
        v = jump;
      }
      // The shard holds the sets of some pairs of first two members.
      if (v != p_.center && (depth != 1 || p_.k <= 2 || shard_.Contains(set_[0], v))) {
        Try(depth, v, room);
      }
    }
  }

  // Takes v as member `depth` when some minimal set can still be completed.
  // The members tried at one depth ascend, and so do the places in the
  // begun sets where those needing v, and those carried past v, begin.
  void Try(int depth, int v, int room) {
    const std::vector<Touching>& now = touching_[depth];
    const std::vector<Touching>& carry = carry_[depth];
    std::vector<Touching>& after = touching_[depth + 1];
    after.clear();
    bool contained = false;
    std::size_t& needing = needed_[depth];
    while (needing < now.size() && now[needing].need < v) ++needing;
    for (std::size_t i = needing; i < now.size() && now[i].need == v; ++i) {
      if (now[i].left == 1) {
        contained = true;
      } else {
        after.push_back(Advance(now[i]));
      }
    }
    if (depth == 1 && largest_ != nullptr) {
      // The k-sets whose second member is v: each completes the pair
      // (k = 2) or is begun. None is carried past v, as each needs v.
      for (NextLargestSecond(v, v); largestAt_ < largest_->size(); ++largestAt_) {
        const PackedSet& m = (*largest_)[largestAt_];
        if (m[1] != v) break;
        if (m.size() == 2) {
          contained = true;
        } else {
          after.push_back(Advance(Begin(m)));
        }
      }
    }
    std::size_t& carried = carried_[depth];
    while (carried < carry.size() && carry[carried].need <= v) ++carried;
    after.insert(after.end(), carry.begin() + static_cast<std::ptrdiff_t>(carried), carry.end());
    for (int id : p_.bySmallest[v]) {
      const int size = static_cast<int>(p_.minimal[id].size());
      if (size > room) break;
      if (size == 1) {
        contained = true;
      } else {
        after.push_back(Begin(p_.minimal[id]));
      }
    }
    const bool untouched = room > 1 && p_.largestSmallest[room - 1] > v;
    if (!contained && after.empty() && !untouched) return;
    set_[depth] = static_cast<std::uint16_t>(v);
    Extend(depth + 1, v + 1, contained);
  }

  // What a searched line does, in a run that checks its lines: checked
  // against the family, then written.
  auto Found() {
    return [this](int, std::span<const std::uint16_t> set, const SectorBits& cut) {
      cutOf_.Of(set, familyCut_);
      if (cut.words != familyCut_.words) {
        throw std::logic_error("the separator family disagrees with a search");
      }
      EndLine(set, cut);
    };
  }
  // The line of set_: its sectors are those of the family's separators
  // inside it. A run that checks its lines finds them by a search with the
  // set closed too; the searches go in batches, one search for many lines,
  // and the lines wait for theirs in order.
  void WriteLine() {
    const std::span<const std::uint16_t> set(set_, p_.k);
    if (p_.checkLines) {
      waiting_.Add(set, Found());
      return;
    }
    cutOf_.Of(set, lineList_);
    EndLine(set, lineList_);
  }

  void Flush() { waiting_.Flush(Found()); }

  // Every last member from `lo` up completes a reported set: what the
  // other members' separators cut off is gathered once. A run that checks
  // its lines also builds one dominator tree of the other members, which
  // answers every last member as in the tree engine (closing v also cuts
  // off what v dominates).
  void WriteEveryLast(int lo) {
    Flush();
    const std::span<const std::uint16_t> set(set_, p_.k);
    cutOf_.SetPrefix(set.first(p_.k - 1));
    SectorBits prefixCut;  // what the tree has the other members cut off
    if (p_.checkLines) {
      for (int i = 0; i + 1 < p_.k; ++i) closed_[set_[i]] = 1;
      tree_.Build(p_.graph, p_.center, closed_);
      for (int i = 0; i + 1 < p_.k; ++i) closed_[set_[i]] = 0;
      prefixCut = SectorBits(p_.n);
      for (std::size_t w = 0; w < prefixCut.words.size(); ++w) {
        prefixCut.words[w] = p_.baseBits.words[w] & ~tree_.reached().words[w];
      }
    }
    // A last member that adds nothing makes the prefix's line, written
    // from the list of its sectors.
    ListSectors(cutOf_.prefixCut(), prefixList_);
    for (int v = lo; v <= p_.n; ++v) {
      if (v == p_.center) continue;
      set_[p_.k - 1] = static_cast<std::uint16_t>(v);
      const bool adds = cutOf_.WithLast(v, prefixList_, lineList_);
      if (p_.checkLines) CheckByTree(v, prefixCut, adds ? lineList_ : prefixList_);
      EndLine(set, adds ? lineList_ : prefixList_);
    }
  }

  // The tree's sectors for last member `v` must be the family's, `familyCut`.
  void CheckByTree(int v, const SectorBits& prefixCut, const std::vector<int>& familyCut) {
    const TreeNumber number = tree_.NumberOf(v);
    const SectorBits* found = &prefixCut;
    if (number != kNotReached && tree_.SubtreeSize(number) >= 2) {
      treeCut_ = prefixCut;
      tree_.AddStrictSubtree(number, treeCut_);
      found = &treeCut_;
    }
    familyCut_ = SectorBits(p_.n);
    for (const int s : familyCut) familyCut_.Set(s);
    if (found->words != familyCut_.words) {
      throw std::logic_error("the separator family disagrees with a dominator tree");
    }
  }

  // Writes the line of `set`, which cuts off `cut`. A set the minimal sets
  // make reported cuts off more than the minimum, or the family is wrong.
  void EndLine(std::span<const std::uint16_t> set, const SectorBits& cut) {
    members_.assign(set.begin(), set.end());
    if (static_cast<int>(emit_->Emit(members_, cut)) <= p_.minimum) Disagrees();
  }
  // The same with the sectors listed.
  void EndLine(std::span<const std::uint16_t> set, const std::vector<int>& cut) {
    members_.assign(set.begin(), set.end());
    if (static_cast<int>(cut.size()) <= p_.minimum) Disagrees();
    emit_->Emit(members_, cut);
  }
  [[noreturn]] static void Disagrees() {
    throw std::logic_error("the separator family disagrees with the minimal sets");
  }

  const Problem& p_;
  const ShardRange& shard_;
  SetEmitter* emit_ = nullptr;
  Task task_;
  int secondLo_ = 0;  // the second members the walk takes now
  int secondHi_ = 0;
  std::vector<Touching> begun_;  // the minimal sets of fewer than k that begin with the first
  std::unique_ptr<MinimalSetFinder::Search> led_;  // finds p_.largest's sets
  const PackedSets* largest_ = nullptr;            // those of the walk now; null: none
  std::size_t largestAt_ = 0;                      // the first of them not yet passed
  FamilyCut cutOf_;
  std::vector<int> lineList_;    // a line's sectors, by the family
  SectorBits familyCut_;         // the same, where lines are checked
  std::vector<int> prefixList_;  // the sectors of the prefix's cut, listed
  std::vector<int> members_;     // the record's members
  // Where the lines are checked: their sectors by searches, and by the
  // prefix's tree for one last member.
  WaitingSets waiting_;
  std::vector<std::uint8_t> closed_;  // the prefix, for its tree
  SectorBits treeCut_;
  DominatorTree tree_;
  std::vector<Touching> touching_[MaxCutVertices + 2];
  std::vector<Touching> carry_[MaxCutVertices + 1];  // per depth, see Extend
  std::size_t needed_[MaxCutVertices + 1] = {};      // per depth, see Try
  std::size_t carried_[MaxCutVertices + 1] = {};
  std::uint16_t set_[MaxCutVertices + 1] =
      {};  // one spare slot keeps the compiler sure of the bounds
};

// For each first member a, a bound on the lines of the sets that begin
// with it: the k-sets with smallest member a that contain a given minimal
// set, summed over the minimal sets (a set that contains several is
// counted for each).
std::vector<double> LinesBound(const Problem& p) {
  std::vector<double> lines(p.n + 1, 0);
  double above[MaxCutVertices + 1] = {};  // minimal sets of each size with smallest member above a
  auto choose = [](int n, int r) { return static_cast<double>(SetCount(n, r)); };
  for (int a = p.n; a >= 1; --a) {
    if (a == p.center) continue;
    const int higher = p.candidatesAbove[a];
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

// Cuts the walk into tasks of about equal work for the threads, in the
// order of their lines. A first member with few lines is one task. The
// sets of a first member with many are cut into tasks of up to 16 second
// members, fewer when their pairs hold many lines: a pair that contains a
// minimal protecting set is reported with every completion, and when that
// is many lines its completions are cut by third member. At a low minimum
// the tasks are too many to hold (every set is reported at a negative
// one), so they are made one after another as the threads claim them.
class TaskMaker {
 public:
  explicit TaskMaker(const Problem& p) : p_(p), single_(p.n + 1, 0), pairs_(p.n + 1, 0) {
    if (p.k <= 2) return;
    lines_ = LinesBound(p);
    for (const PackedSet& m : p.minimal) {
      if (m.size() == 1) single_[m[0]] = 1;
    }
  }

  // Makes the tasks from the sets led by `lead` on: its first member's
  // are cut by second member from lead.second.
  void StartAt(Lead lead) {
    a_ = lead.first + 1;
    if (lead.first == p_.center || lead.first > p_.n - p_.k + 1) return;
    MarkPairs(lead.first, 1);
    split_ = lead.first;
    b_ = lead.second;
    if (lead.third != 0) {  // the rest of the lead's pair, then the pairs after it
      // A pair not reported whole stays one task: each task of it begins
      // from all the minimal sets of its first member, which may be
      // millions.
      CutByThird(lead.second, lead.third,
                 EverySet(lead.first, lead.second) ? kTaskLines
                                                   : std::numeric_limits<std::uint64_t>::max());
      b_ = lead.second + 1;
    }
  }

  // The next task in the order; false after the last.
  bool Next(Task& task) {
    while (next_ == ready_.size()) {
      ready_.clear();
      next_ = 0;
      if (split_ != 0) {
        SplitSecond();
      } else if (a_ <= p_.n - p_.k + 1) {
        StartFirst();
      } else {
        return false;
      }
    }
    task = ready_[next_++];
    return true;
  }

 private:
  static constexpr std::uint64_t kTaskLines = 1 << 13;
  static constexpr int kSecondMembersPerTask = 16;

  // The tasks of first member a_, or the start of cutting them by second
  // member.
  void StartFirst() {
    const Problem& p = p_;
    const int a = a_++;
    if (a == p.center) return;
    if (p.k <= 2) {
      const std::uint64_t sets = SetCount(p.candidatesAbove[a], p.k - 1);
      if (sets != 0 && p.shard.Contains(p.k == 1 ? 0 : a, 0)) {
        ready_.push_back({a, a + 1, p.n, 0, p.n, sets});
      }
      return;
    }
    // The lines of the k-sets found as the walk needs them are not counted.
    const bool uncounted = p.largest != nullptr && p.largest->Leads(a);
    if (lines_[a] <= kTaskLines && !uncounted) {
      Task whole{a, a + 1, p.n, 0, p.n, 0};
      for (int b = a + 1; b <= p.n - p.k + 2; ++b) {
        if (b != p.center && p.shard.Contains(a, b)) {
          whole.sets += SetCount(p.candidatesAbove[b], p.k - 2);
        }
      }
      if (whole.sets != 0) ready_.push_back(whole);
      return;
    }
    MarkPairs(a, 1);  // the block is empty: the last first member's ended with Close
    split_ = a;
    b_ = a + 1;
  }

  // The tasks that second member b_ of first member split_ closes.
  void SplitSecond() {
    const Problem& p = p_;
    const int a = split_;
    const int b = b_++;
    if (b > p.n - p.k + 2) {
      Close();
      MarkPairs(a, 0);
      split_ = 0;
      return;
    }
    if (b == p.center || !p.shard.Contains(a, b)) return;
    const std::uint64_t sets = SetCount(p.candidatesAbove[b], p.k - 2);
    const bool everySet = EverySet(a, b);
    if (everySet && p.k >= 4 && sets > kTaskLines) {
      Close();
      CutByThird(b, b + 1);
      return;
    }
    if (block_.sets == 0) block_ = {a, b, b, 0, p.n, 0};
    block_.secondHi = b;
    block_.sets += sets;
    weight_ += everySet ? sets : 1;
    if (++secondMembers_ == kSecondMembersPerTask || weight_ >= kTaskLines) Close();
  }

  // Whether every k-set that begins with the pair (a, b) is reported; the
  // second members s of a's minimal pairs {a, s} are marked.
  bool EverySet(int a, int b) const {
    return p_.emptySetPasses || single_[a] || single_[b] || pairs_[b];
  }

  // The tasks of the pair (split_, b) from third member `from` on, cut by
  // third member into tasks of about `taskLines` sets.
  void CutByThird(int b, int from, std::uint64_t taskLines = kTaskLines) {
    const Problem& p = p_;
    Task part;
    for (int c = from; c <= p.n - p.k + 3; ++c) {
      if (c == p.center) continue;
      if (part.sets == 0) part = {split_, b, b, c, c, 0};
      part.thirdHi = c;
      part.sets += SetCount(p.candidatesAbove[c], p.k - 3);
      if (part.sets >= taskLines) {
        ready_.push_back(part);
        part = {};
      }
    }
    if (part.sets != 0) ready_.push_back(part);
  }

  void Close() {
    if (block_.sets != 0) ready_.push_back(block_);
    block_ = {};
    weight_ = 0;
    secondMembers_ = 0;
  }

  // Marks (1) or clears (0) the second members s of the minimal pairs {a, s}.
  void MarkPairs(int a, std::uint8_t mark) {
    for (int id : p_.bySmallest[a]) {
      if (p_.minimal[id].size() == 2) pairs_[p_.minimal[id][1]] = mark;
    }
  }

  const Problem& p_;
  std::vector<double> lines_;         // LinesBound
  std::vector<std::uint8_t> single_;  // {s} is a minimal set
  std::vector<std::uint8_t> pairs_;   // {split_, s} is one
  std::vector<Task> ready_;           // tasks made, not yet handed out from next_ on
  std::size_t next_ = 0;
  int a_ = 1;      // the next first member to start
  int split_ = 0;  // the first member whose tasks are being cut by second member; 0: none
  int b_ = 0;      // its next second member
  Task block_;     // second members gathered into one task so far
  std::uint64_t weight_ = 0;
  int secondMembers_ = 0;
};

// The minimal sets from a complete family, and the tasks made from them
// as the threads claim them.
class SeparatorPlan : public LeadPlan {
 public:
  // The minimal sets may take `setsBytes`, and with the family and the
  // blocks they are combined from `totalBytes` (0: no limit). When the
  // search passes either, the plan has no tasks and outOfBudget() says so.
  SeparatorPlan(const SearchSetup& setup, SeparatorFamily family, std::uint64_t setsBytes,
                std::uint64_t totalBytes, const std::atomic<bool>* cancel,
                const SeparatorOptions& options)
      : p_(setup), largestByFirst_(options.largestByFirst) {
    p_.family = std::move(family);
    p_.checkLines = options.checkLines;
    if (options.callSets != 0) p_.callSets = options.callSets;
    budget_.bytes = setsBytes;
    budget_.totalBytes = totalBytes;
    budget_.heldBytes = p_.family.HeldBytes();
    budget_.cancel = cancel;
    FindMinimal(setup.threads);
    if (!budget_.exceeded) maker_ = std::make_unique<TaskMaker>(p_);
  }
  bool outOfBudget() const { return budget_.exceeded; }
  // Whether the minimal sets of k members are found as the walk needs them.
  bool LargestByFirst() const { return largestByFirst_ && p_.k >= 2; }
  SeparatorFamily TakeFamily() { return std::move(p_.family); }
  std::unique_ptr<TaskWorker> MakeWorker() const override { return std::make_unique<Writer>(p_); }
  bool MakeTask(std::size_t, TaskWorker& worker, std::uint64_t& sets) override {
    Task task;
    if (!maker_->Next(task)) return false;
    sets = task.sets;
    static_cast<Writer&>(worker).Assign(task);
    return true;
  }
  // It only ever takes the order over.
  Lead NextLead() const override { return {}; }
  void StartAt(Lead lead) override { maker_->StartAt(lead); }

 private:
  void FindMinimal(int threads);

  Problem p_;
  const bool largestByFirst_;
  std::unique_ptr<MinimalSetFinder> largest_;  // p_.largest
  MinimalSetsBudget budget_;
  std::unique_ptr<TaskMaker> maker_;  // advanced by MakeTask
};

void SeparatorPlan::FindMinimal(int threads) {
  Problem& p = p_;
  p.emptySetPasses = p.minimum < 0;
  p.bySmallest.at.assign(p.n + 2, 0);
  if (p.emptySetPasses) return;
  // Where the minimal sets of k members are the most, the walk needs only
  // those of a few second members at a time.
  // Their blocks are held while the walk lasts.
  const bool byFirst = LargestByFirst();
  if (byFirst) {
    largest_ = std::make_unique<MinimalSetFinder>(p.family, p.n, p.minimum, p.k, threads);
    p.largest = largest_.get();
    budget_.heldBytes += largest_->HeldBytes();
  }
  p.minimal = FindMinimalSets(p.graph, p.family, p.minimum, byFirst ? p.k - 1 : p.k, threads,
                              budget_, MinimalSetsOrder::kBySmallestMember);
  if (budget_.exceeded) return;
  std::vector<int> fewest(p.n + 1, MaxCutVertices + 1);  // the smallest size with smallest member s
  for (const PackedSet& m : p.minimal) {
    ++p.bySmallest.at[m[0] + 1];
    fewest[m[0]] = std::min(fewest[m[0]], static_cast<int>(m.size()));
  }
  for (int s = 1; s <= p.n + 1; ++s) p.bySmallest.at[s] += p.bySmallest.at[s - 1];
  for (int s = 1; s <= p.n; ++s) {
    for (int b = fewest[s]; b <= MaxCutVertices; ++b) {
      p.largestSmallest[b] = s;
      p.starts[b].push_back(s);
    }
  }
}

// All the minimal sets of up to k members are tried first within this
// many bytes. At k = 5 those of five members are by far the most at a low
// minimum (18 million with smallest member 11 alone, on the sample
// universe at minimum 5), and the walk finds them as it needs them at
// little cost: 8 MiB. Below k = 5, 224 MiB: finding the k-member sets as
// the walk needs them costs more there, and holding them all costs more
// time than it saves past about 19 million sets.
constexpr std::uint64_t kAllMinimalSetsAtFiveBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t kAllMinimalSetsBytes = std::uint64_t{224} << 20;

// The family, then the plan from its minimal sets. When they pass their
// budget (`minimalBudget`, with the family and the blocks) or the first
// try's (above), the plan holds those of fewer than k members, and the
// walk finds the k-member ones as it needs them. Null when the family or
// those sets pass their budget, or `cancel` is set meanwhile.
std::unique_ptr<SeparatorPlan> Prepare(const SearchSetup& setup, std::uint64_t familyBudget,
                                       std::uint64_t minimalBudget, const std::atomic<bool>& cancel,
                                       const SeparatorOptions& options) {
  SeparatorFamily family =
      FindSeparatorFamily(setup.graph, setup.center, setup.k, setup.threads, familyBudget, &cancel);
  if (!family.complete || cancel) return nullptr;
  const std::uint64_t allBytes = options.largestByFirst      ? 0
                                 : setup.k == MaxCutVertices ? kAllMinimalSetsAtFiveBytes
                                                             : kAllMinimalSetsBytes;
  auto plan = std::make_unique<SeparatorPlan>(setup, std::move(family), allBytes, minimalBudget,
                                              &cancel, options);
  if (plan->outOfBudget() && !plan->LargestByFirst() && !cancel) {
    // Those of k members are the most: the walk finds them as it needs them.
    family = plan->TakeFamily();
    plan.reset();
    SeparatorOptions byFirst = options;
    byFirst.largestByFirst = true;
    plan = std::make_unique<SeparatorPlan>(setup, std::move(family), 0, minimalBudget, &cancel,
                                           byFirst);
  }
  if (plan->outOfBudget() || cancel) return nullptr;
  return plan;
}

class SeparatorEngine : public BlockingSetEngine {
 public:
  // No budget without a fallback.
  SeparatorEngine(std::unique_ptr<BlockingSetEngine> fallback, std::uint64_t familyBudget,
                  std::uint64_t minimalBudget, const SeparatorOptions& options)
      : fallback_(std::move(fallback)),
        familyBudget_(fallback_ ? familyBudget : 0),
        minimalBudget_(fallback_ ? minimalBudget : 0),
        options_(options) {}

  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    static const std::atomic<bool> never{false};  // a run of this engine is not cancelled
    std::unique_ptr<SearchPlan> plan =
        Prepare(setup, familyBudget_, minimalBudget_, never, options_);
    return plan ? std::move(plan) : fallback_->Plan(setup);
  }

 private:
  std::unique_ptr<BlockingSetEngine> fallback_;
  std::uint64_t familyBudget_;
  std::uint64_t minimalBudget_;
  SeparatorOptions options_;
};

}  // namespace

std::unique_ptr<LeadPlan> PrepareSeparatorPlan(const SearchSetup& setup, std::uint64_t familyBudget,
                                               std::uint64_t minimalBudget,
                                               const std::atomic<bool>& cancel) {
  return Prepare(setup, familyBudget, minimalBudget, cancel, SeparatorOptions{});
}

std::unique_ptr<BlockingSetEngine> MakeSeparatorEngine(std::unique_ptr<BlockingSetEngine> fallback,
                                                       std::uint64_t familyBudget,
                                                       std::uint64_t minimalBudget,
                                                       const SeparatorOptions& options) {
  return std::make_unique<SeparatorEngine>(std::move(fallback), familyBudget, minimalBudget,
                                           options);
}

}  // namespace quoralt
