#include "analysis/separators/separator_walk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "analysis/engine/search_runner.h"
#include "analysis/separators/cut_search.h"
#include "analysis/separators/minimal_sets.h"
#include "analysis/trees/dominator_tree.h"

namespace quoralt {
namespace {

// One thread's walk through the k-sets of its tasks.
class WalkWorker : public SeparatorWalk {
 public:
  explicit WalkWorker(const SeparatorProblem& p)
      : p_(p),
        shard_(p.shard),
        cutOf_(p.family, p.n),
        waiting_(p.graph, p.center),
        closed_(p.n + 1, 0),
        tree_(p.n) {
    if (p.fullSize != nullptr) {
      // The walk holds a call's sets and begins those of a second member
      // at a time: a call gives up sooner than one whose sets are only
      // written, for a call can otherwise find millions of sets at a low
      // minimum (docs/benchmarks.md).
      led_ = std::make_unique<MinimalSetFinder::Calls>(*p.fullSize, p.callSets, 8 * p.callSets);
    }
  }

  void Assign(const SetRange& task) override { task_ = task; }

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
    set_[0] = static_cast<SectorNumber>(first);
    if (led_ == nullptr || contained || !p_.fullSize->Leads(first)) {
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
  // `fullSize`: the minimal k-sets that begin with the first member there.
  // Those k-sets, millions at a low minimum, stay where they are: ordered
  // by second member already, they are begun one second member at a time
  // (see Try).
  void WalkSeconds(int lo, int hi, bool contained, const PackedSets* fullSize) {
    touching_[1] = begun_;
    fullSize_ = fullSize != nullptr && !fullSize->empty() ? fullSize : nullptr;
    fullSizeAt_ = 0;
    const bool untouched = p_.k > 1 && p_.largestSmallest[p_.k - 1] > task_.first;
    if (!contained && touching_[1].empty() && fullSize_ == nullptr && !untouched) return;
    secondLo_ = lo;
    secondHi_ = hi;
    Extend(1, task_.first + 1, contained);
  }

  // A minimal set the prefix has begun: set members [0, next) are in it.
  // The next member it needs and how many it still needs are kept here,
  // where the walk reads them for every sector it tries.
  struct Touching {
    const PackedSet* set;
    SectorNumber need;  // (*set)[next]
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
  // The second member of the next of fullSize_'s sets from v on; past
  // `last` when none is left.
  int NextFullSizeSecond(int v, int last) {
    while (fullSizeAt_ < fullSize_->size() && (*fullSize_)[fullSizeAt_][1] < v) ++fullSizeAt_;
    return fullSizeAt_ < fullSize_->size() ? (*fullSize_)[fullSizeAt_][1] : last + 1;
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
    } else if (depth == 2 && task_.ByThird()) {
      lo = std::max(lo, task_.thirdLo);
      last = std::min(last, task_.thirdHi);
    }
    if (contained) {  // every completion is reported
      for (int v = lo; v <= last; ++v) {
        if (v == p_.center || (depth == 1 && p_.k >= 3 && !shard_.Contains(set_[0], v))) continue;
        set_[depth] = static_cast<SectorNumber>(v);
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
        if (depth == 1 && fullSize_ != nullptr) jump = std::min(jump, NextFullSizeSecond(v, last));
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
    if (depth == 1 && fullSize_ != nullptr) {
      // The k-sets whose second member is v: each completes the pair
      // (k = 2) or is begun. None is carried past v, as each needs v.
      for (NextFullSizeSecond(v, v); fullSizeAt_ < fullSize_->size(); ++fullSizeAt_) {
        const PackedSet& m = (*fullSize_)[fullSizeAt_];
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
    set_[depth] = static_cast<SectorNumber>(v);
    Extend(depth + 1, v + 1, contained);
  }

  // What a searched line does, in a run that checks its lines: checked
  // against the family, then written.
  auto Found() {
    return [this](int, std::span<const SectorNumber> set, const SectorBits& cut) {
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
    const std::span<const SectorNumber> set(set_, p_.k);
    if (p_.checkLines) {
      waiting_.Add(set, Found());
      return;
    }
    if (p_.k == 1) {
      cutOf_.Of(set, lineList_);
      EndLine(set, lineList_);
      return;
    }
    // Lines come in runs that share the other members: what those cut off
    // is gathered once per run, and each line adds what its last member's
    // separators cut off, or is the run's own list when they add nothing.
    SetLinePrefix(set.first(p_.k - 1));
    const bool adds = cutOf_.WithLast(set.back(), cutOf_.prefixList(), lineList_);
    EndLine(set, adds ? lineList_ : cutOf_.prefixList());
  }
  // Makes `prefix` the family cut's prefix, unless it is that already.
  void SetLinePrefix(std::span<const SectorNumber> prefix) {
    // At most four 16-bit members, packed into one word to compare at once;
    // no prefix is 0, as every member is a sector.
    static_assert(MaxCutVertices - 1 <= 4 && sizeof(SectorNumber) == 2);
    std::uint64_t key = 0;
    for (const SectorNumber s : prefix) key = key << 16 | s;
    if (key == linePrefix_) return;
    cutOf_.SetPrefix(prefix);
    linePrefix_ = key;
  }

  void Flush() { waiting_.Flush(Found()); }

  // Every last member from `lo` up completes a reported set: what the
  // other members' separators cut off is gathered once. A run that checks
  // its lines also builds one dominator tree of the other members, which
  // answers every last member as in the tree engine (closing v also cuts
  // off what v dominates).
  void WriteEveryLast(int lo) {
    Flush();
    const std::span<const SectorNumber> set(set_, p_.k);
    SetLinePrefix(set.first(p_.k - 1));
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
    const std::vector<int>& prefixList = cutOf_.prefixList();
    for (int v = lo; v <= p_.n; ++v) {
      if (v == p_.center) continue;
      set_[p_.k - 1] = static_cast<SectorNumber>(v);
      const bool adds = cutOf_.WithLast(v, prefixList, lineList_);
      if (p_.checkLines) CheckByTree(v, prefixCut, adds ? lineList_ : prefixList);
      EndLine(set, adds ? lineList_ : prefixList);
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
  void EndLine(std::span<const SectorNumber> set, const SectorBits& cut) {
    members_.assign(set.begin(), set.end());
    if (static_cast<int>(emit_->Emit(members_, cut)) <= p_.minimum) Disagrees();
  }
  // The same with the sectors listed.
  void EndLine(std::span<const SectorNumber> set, const std::vector<int>& cut) {
    members_.assign(set.begin(), set.end());
    if (static_cast<int>(cut.size()) <= p_.minimum) Disagrees();
    emit_->Emit(members_, cut);
  }
  [[noreturn]] static void Disagrees() {
    throw std::logic_error("the separator family disagrees with the minimal sets");
  }

  const SeparatorProblem& p_;
  const ShardRange& shard_;
  SetEmitter* emit_ = nullptr;
  SetRange task_;
  int secondLo_ = 0;  // the second members the walk takes now
  int secondHi_ = 0;
  std::vector<Touching> begun_;  // the minimal sets of fewer than k that begin with the first
  std::unique_ptr<MinimalSetFinder::Calls> led_;  // finds p_.fullSize's sets
  const PackedSets* fullSize_ = nullptr;            // those of the walk now; null: none
  std::size_t fullSizeAt_ = 0;                      // the first of them not yet passed
  FamilyCut cutOf_;
  std::vector<int> lineList_;    // a line's sectors, by the family
  SectorBits familyCut_;         // the same, where lines are checked
  // The prefix cutOf_ holds (SetPrefix), packed; 0: none yet.
  std::uint64_t linePrefix_ = 0;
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
  SectorNumber set_[MaxCutVertices + 1] =
      {};  // one spare slot keeps the compiler sure of the bounds
};

}  // namespace

std::unique_ptr<SeparatorWalk> MakeSeparatorWalk(const SeparatorProblem& problem) {
  return std::make_unique<WalkWorker>(problem);
}

}  // namespace quoralt
