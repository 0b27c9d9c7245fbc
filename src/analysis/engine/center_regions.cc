#include "analysis/engine/center_regions.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>
#include <span>

#include "analysis/engine/search_runner.h"

namespace quoralt {
namespace {

// Grows the center's region one decision at a time: the last sector a
// warp from a passing sector of R leads to that is not decided yet is
// made a member (it is reached but blocks) or passing (its warps are
// followed). A branch ends when R has more than `limit` sectors, when it
// provably will, or when R is closed; with no member left to place, R is
// closed by one search. Each region (R, B) is reached by exactly one
// branch, the one that decides each sector as (R, B) has it.
class RegionGrower {
 public:
  RegionGrower(const WarpGraph& graph, const SectorBits& base, int center, int k, int limit,
               const CenterRegionBudget& budget)
      : graph_(graph),
        base_(base),
        k_(k),
        limit_(limit),
        budget_(budget),
        state_(static_cast<std::size_t>(graph.sectorCount) + 1, kOpen),
        owner_(state_.size(), 0) {
    state_[center] = kPassing;
    region_.push_back(center);
    for (const auto w : graph_.succ[center]) Enter(w);
  }

  std::optional<std::vector<CenterRegion>> Run() {
    Grow();
    if (over_) return std::nullopt;
    return std::move(regions_);
  }

 private:
  // How a sector stands in the branch: not decided and not yet reached
  // from a passing sector; reached and waiting for its decision; decided.
  enum State : std::uint8_t { kOpen, kFrontier, kPassing, kMember };

  void Enter(int w) {
    if (state_[w] != kOpen) return;
    state_[w] = kFrontier;
    frontier_.push_back(w);
    region_.push_back(w);
  }

  bool Spend(std::uint64_t work) {
    work_ += work;
    if (work_ > budget_.work) over_ = true;
    return !over_;
  }

  // REQUIRES: every sector of region_ is in R (frontier ones included).
  // Each call below decides one sector of region_, so the calls nest at
  // most `limit` deep (a third of the reach: a few hundred KB of stack on
  // the largest maps).
  void Grow() {
    if (over_ || !Spend(1) || static_cast<int>(region_.size()) > limit_) return;
    if (frontier_.empty()) {
      Keep(region_.size());
      return;
    }
    const int left = k_ - static_cast<int>(members_.size());
    if (left == 0) {
      Close();
      return;
    }
    if (static_cast<int>(frontier_.size()) > left && GrowsPastTheLimit(left)) return;
    const int v = frontier_.back();
    frontier_.pop_back();
    state_[v] = kMember;
    members_.push_back(v);
    Grow();
    members_.pop_back();
    state_[v] = kPassing;
    const std::size_t frontierMark = frontier_.size();
    const std::size_t regionMark = region_.size();
    for (const auto w : graph_.succ[v]) Enter(w);
    Grow();
    for (std::size_t i = regionMark; i < region_.size(); ++i) state_[region_[i]] = kOpen;
    region_.resize(regionMark);
    frontier_.resize(frontierMark);
    state_[v] = kFrontier;
    frontier_.push_back(v);
  }

  // With no member left, every frontier sector passes: R is what they
  // reach through open sectors, kept when it stays within the limit.
  void Close() {
    const std::size_t regionMark = region_.size();
    std::vector<int> queue(frontier_.begin(), frontier_.end());
    bool within = true;
    for (std::size_t head = 0; head < queue.size() && within; ++head) {
      for (const auto w : graph_.succ[queue[head]]) {
        if (state_[w] != kOpen) continue;
        state_[w] = kPassing;
        region_.push_back(w);
        queue.push_back(w);
        if (static_cast<int>(region_.size()) > limit_) {
          within = false;
          break;
        }
      }
    }
    if (Spend(region_.size() - regionMark + frontier_.size()) && within) Keep(region_.size());
    for (std::size_t i = regionMark; i < region_.size(); ++i) state_[region_[i]] = kOpen;
    region_.resize(regionMark);
  }

  // Whether R must pass the limit, proven by trees of open sectors, one
  // hanging from each frontier sector, none sharing a sector. With `left`
  // members still to place, at least all but `left` of the trees hold no
  // member: each of their sectors is reached through its tree parent,
  // which passes. So R holds at least the smallest trees but `left` on top
  // of what it holds now. The trees grow breadth-first, each by one sector
  // in turn, until that proves it or they stop growing (which proves
  // nothing).
  bool GrowsPastTheLimit(int left) {
    const std::size_t need = static_cast<std::size_t>(limit_) + 1 - region_.size();
    const std::size_t trees = frontier_.size();
    const std::size_t intact = trees - static_cast<std::size_t>(left);
    ++ownerStamp_;
    queues_.resize(trees);
    grown_.resize(trees);
    for (std::size_t t = 0; t < trees; ++t) {
      queues_[t].clear();
      queues_[t].push_back(frontier_[t]);
      grown_[t] = {0, true};
    }
    std::uint64_t steps = 0;
    std::size_t grown = 0;  // the trees' sectors, roots left out
    bool growing = true;
    while (growing) {
      growing = false;
      for (std::size_t t = 0; t < trees; ++t) {
        Tree& tree = grown_[t];
        if (!tree.live) continue;
        ++steps;
        std::vector<int>& queue = queues_[t];
        if (tree.head == queue.size()) {
          tree.live = false;
          continue;
        }
        growing = true;
        for (const auto w : graph_.succ[queue[tree.head++]]) {
          ++steps;
          if (state_[w] != kOpen || owner_[w] == ownerStamp_) continue;
          owner_[w] = ownerStamp_;
          queue.push_back(w);
          ++grown;
        }
      }
      if (!Spend(steps)) return false;
      steps = 0;
      // The smallest trees but `left` hold at most all the trees' sectors.
      if (grown < need) continue;
      sizes_.clear();
      for (std::size_t t = 0; t < trees; ++t) sizes_.push_back(queues_[t].size() - 1);
      std::nth_element(sizes_.begin(), sizes_.begin() + static_cast<std::ptrdiff_t>(intact - 1),
                       sizes_.end());
      std::size_t sure = 0;
      for (std::size_t t = 0; t < intact; ++t) sure += sizes_[t];
      if (!Spend(trees)) return false;
      if (sure >= need) return true;
    }
    return false;
  }

  void Keep(std::size_t regionSize) {
    const std::size_t words = base_.words.size();
    bytes_ += words * sizeof(std::uint64_t) + members_.size() * sizeof(int);
    if (bytes_ > budget_.bytes || regions_.size() == budget_.regions) {
      over_ = true;
      return;
    }
    CenterRegion region;
    region.members = members_;
    std::sort(region.members.begin(), region.members.end());
    region.cut = base_;
    for (std::size_t i = 0; i < regionSize; ++i) {
      const int s = region_[i];
      region.cut.words[s >> 6] &= ~(std::uint64_t{1} << (s & 63));
    }
    regions_.push_back(std::move(region));
  }

  const WarpGraph& graph_;
  const SectorBits& base_;
  const int k_;
  const int limit_;
  const CenterRegionBudget budget_;
  std::vector<State> state_;
  // The sectors of R so far, in the order they were reached (the center
  // first); members_ and frontier_ are among them.
  std::vector<int> region_;
  std::vector<int> frontier_;
  std::vector<int> members_;
  // GrowsPastTheLimit's trees: owner_[s] == ownerStamp_ when a tree of
  // this call holds s; queues_[t] is tree t's sectors, its frontier sector
  // first, in the order they joined, grown from up to grown_[t].head.
  struct Tree {
    std::size_t head;
    bool live;
  };
  std::vector<std::uint32_t> owner_;
  std::uint32_t ownerStamp_ = 0;
  std::vector<std::vector<int>> queues_;
  std::vector<Tree> grown_;
  std::vector<std::size_t> sizes_;
  std::uint64_t work_ = 0;
  std::uint64_t bytes_ = 0;
  bool over_ = false;
  std::vector<CenterRegion> regions_;
};

// A first member whose sets come from some region, with the sets of the
// shard the task stands for (for the progress).
struct FirstMemberTask {
  int first = 0;
  std::uint64_t sets = 0;
};

// A region still possible for the members chosen so far: `matched` of its
// members are among them, and every other chosen sector is one of its
// fillers.
struct Open {
  const CenterRegion* region;
  int matched;
};

// Writes the sets of one first member from the regions, in the order:
// each depth tries the next members upward, keeping the regions they
// leave possible, so a complete set has exactly one region left with all
// its members matched.
class RegionWalker : public TaskWorker {
 public:
  RegionWalker(const SearchSetup& setup, const std::vector<FirstMemberTask>& tasks,
               const std::vector<CenterRegion>& regions)
      : setup_(setup), tasks_(tasks), regions_(regions), open_(setup.k) {
    for (const CenterRegion& region : regions_) open_[0].push_back({&region, 0});
  }

  // A worker claims its tasks in increasing order, so a region dropped at
  // depth 0 (a member of it passed) stays dropped for its later tasks.
  void Run(std::size_t task, SetEmitter& emit) override {
    if (task < lastTask_) {
      open_[0].clear();
      for (const CenterRegion& region : regions_) open_[0].push_back({&region, 0});
    }
    lastTask_ = task;
    members_.clear();
    Extend(0, tasks_[task].first, tasks_[task].first, emit);
  }

 private:
  bool Filler(const CenterRegion& region, int v) const {
    return !setup_.base.Test(v) || region.cut.Test(v);
  }

  // Tries member `depth` from `lo` (to `hi` at depth 0) with open_[depth]
  // the regions possible so far.
  void Extend(int depth, int lo, int hi, SetEmitter& emit) {
    const int k = setup_.k;
    const int slots = k - depth;  // members still to choose, this one included
    std::vector<Open>& open = open_[depth];
    for (int v = lo; v <= hi; ++v) {
      // The next member worth trying: a region whose members still to come
      // fill every slot can only take its next member.
      int next = std::numeric_limits<int>::max();
      std::size_t kept = 0;
      for (const Open& o : open) {
        const auto& members = o.region->members;
        const int pending = static_cast<int>(members.size()) - o.matched;
        const int nextMember = pending > 0 ? members[o.matched] : std::numeric_limits<int>::max();
        if (nextMember < v) continue;  // it passed a member it needs
        open[kept++] = o;
        next = std::min(next, pending == slots ? nextMember : v);
      }
      open.resize(kept);
      if (open.empty() || next > hi) return;
      v = next;
      if (v == setup_.center) continue;
      if (depth == 1 && k >= 3 && !setup_.shard.Contains(members_[0], v)) continue;
      std::vector<Open>* child = depth + 1 < k ? &open_[depth + 1] : nullptr;
      if (child != nullptr) child->clear();
      const CenterRegion* complete = nullptr;
      for (const Open& o : open) {
        const auto& members = o.region->members;
        const int pending = static_cast<int>(members.size()) - o.matched;
        int matched = o.matched;
        if (pending > 0 && members[o.matched] == v) {
          ++matched;
        } else if (!Filler(*o.region, v)) {
          continue;
        }
        if (static_cast<int>(members.size()) - matched > slots - 1) continue;
        if (child != nullptr) {
          child->push_back({o.region, matched});
        } else {
          complete = o.region;
        }
      }
      members_.push_back(v);
      if (child != nullptr) {
        if (!child->empty()) Extend(depth + 1, v + 1, setup_.order.LastAt(depth + 1), emit);
      } else if (complete != nullptr) {
        emit.Emit(members_, complete->cut);
      }
      members_.pop_back();
    }
  }

  const SearchSetup& setup_;
  const std::vector<FirstMemberTask>& tasks_;
  const std::vector<CenterRegion>& regions_;
  std::vector<std::vector<Open>> open_;  // per depth: the regions still possible
  std::vector<int> members_;             // the members chosen, ascending
  std::size_t lastTask_ = 0;
};

class RegionPlan : public SearchPlan {
 public:
  RegionPlan(const SearchSetup& setup, std::vector<CenterRegion> regions)
      : setup_(setup), regions_(std::move(regions)) {
    // A first member leads a set when some region can take it: as its
    // first member, or as a filler before it.
    const int last = setup_.order.LastAt(0);
    const bool whole = setup_.shard.sets() == setup_.order.Total();
    std::uint64_t skipped = 0;
    for (int a = 1; a <= last; ++a) {
      if (a == setup_.center) continue;
      std::uint64_t sets = 0;
      if (whole) {
        // The sets led by a: C(29998, 4) at most, within 64 bits.
        sets = static_cast<std::uint64_t>(SetCount(setup_.order.CandidatesAbove(a), setup_.k - 1));
      } else if (setup_.k == 2) {
        sets = setup_.shard.Contains(a, 0) ? setup_.order.Sets(a, 0) : 0;
      } else {
        sets = setup_.SetsLedBy(a, a + 1, setup_.order.LastAt(1));
      }
      const bool leads =
          (setup_.k != 2 || setup_.shard.Contains(a, 0)) &&
          std::any_of(regions_.begin(), regions_.end(), [&](const CenterRegion& region) {
            const bool filler = !setup_.base.Test(a) || region.cut.Test(a);
            return region.members.empty()
                       ? filler
                       : region.members.front() == a || (region.members.front() > a && filler);
          });
      if (leads) {
        tasks_.push_back({a, skipped + sets});
        skipped = 0;
      } else {
        skipped += sets;
      }
    }
    if (!tasks_.empty()) tasks_.back().sets += skipped;
  }

  std::size_t TaskCount() const override { return tasks_.size(); }
  std::uint64_t SetsOf(std::size_t task) const override { return tasks_[task].sets; }
  std::unique_ptr<TaskWorker> MakeWorker() const override {
    return std::make_unique<RegionWalker>(setup_, tasks_, regions_);
  }

 private:
  const SearchSetup& setup_;
  const std::vector<CenterRegion> regions_;
  std::vector<FirstMemberTask> tasks_;
};

}  // namespace

std::optional<std::vector<CenterRegion>> FindCenterRegions(const WarpGraph& graph,
                                                           const SectorBits& base, int center,
                                                           int k, int limit,
                                                           const CenterRegionBudget& budget) {
  assert(limit >= 1 && k >= 1 && k <= MaxCutVertices);
  return RegionGrower(graph, base, center, k, limit, budget).Run();
}

std::unique_ptr<SearchPlan> PlanFromCenterRegions(const SearchSetup& setup,
                                                  const CenterRegionBudget& budget) {
  const std::int64_t limit = std::int64_t{setup.baseCount} - setup.minimum - 1;
  if (setup.k < 2 || limit < 1 || limit * 3 > setup.baseCount) {
    return nullptr;
  }
  std::optional<std::vector<CenterRegion>> regions = FindCenterRegions(
      setup.graph, setup.base, setup.center, setup.k, static_cast<int>(limit), budget);
  if (!regions) return nullptr;
  // A region with no member is the center's whole reach: never within the
  // limit, which is below baseCount.
  return std::make_unique<RegionPlan>(setup, std::move(*regions));
}

}  // namespace quoralt
