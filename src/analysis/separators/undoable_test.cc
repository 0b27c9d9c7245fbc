#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/separators/region_state.h"
#include "analysis/separators/undoable_depths.h"
#include "analysis/separators/undoable_flow.h"
#include "analysis/testing/test_maps.h"

namespace quoralt {
namespace {

// A region search's moves at random: sectors with a warp into the region
// (or, now and then, any sector) join the separator or the region, the
// ways are counted up to a random limit, and the state goes back to a mark
// taken earlier on the branch. After every move both structures must agree
// with their checks from scratch; after a count below its limit, the flow
// must be maximal. Ways are counted only while the center warps into no
// sector of the region, as in the family's search.
struct Walk {
  const WarpGraph& g;
  int center;
  std::size_t changeLimit;
  std::uint32_t epochLimit;

  struct Mark {
    RegionState::Mark state;
    UndoableDepths::Mark depths;
    UndoableFlow::Mark flow;
  };

  void Run(std::mt19937& random, int moves) {
    const int n = g.sectorCount;
    RegionState state(n);
    UndoableDepths depths(g, center, state, changeLimit, epochLimit);
    UndoableFlow flow(g, center, state, depths, epochLimit);
    auto pick = [&](int from, int to) {
      return std::uniform_int_distribution<int>(from, to)(random);
    };
    auto here = [&] { return Mark{state.Here(), depths.Here(), flow.Here()}; };
    std::vector<Mark> marks{here()};
    auto undecided = [&](int s) {
      return s != center && !state.InRegion(s) && !state.InSeparator(s);
    };
    int x = pick(1, n);
    if (x == center) x = x % n + 1;
    if (x == center) return;  // a map of one sector
    state.JoinRegion(x);
    depths.Disconnect(x, true);
    flow.CutWays(x, false);
    for (int move = 0; move < moves; ++move) {
      const int kind = pick(0, 9);
      if (kind <= 5) {
        std::vector<int> choices;
        for (int s = 1; s <= n; ++s) {
          if (!undecided(s)) continue;
          bool entersRegion = false;
          for (const int t : g.succ[s]) entersRegion = entersRegion || state.InRegion(t);
          if (entersRegion || kind <= 1) choices.push_back(s);
        }
        if (choices.empty()) continue;
        const int s = choices[pick(0, static_cast<int>(choices.size()) - 1)];
        marks.push_back(here());
        if (kind % 2 == 0) {
          state.JoinSeparator(s);
          depths.Disconnect(s, false);
          flow.CutWays(s, true);
        } else {
          state.JoinRegion(s);
          depths.Disconnect(s, true);
          flow.CutWays(s, false);
        }
      } else if (kind <= 7) {
        bool warpedInto = false;  // a region the center warps into has no separator
        for (const int t : g.succ[center]) warpedInto = warpedInto || state.InRegion(t);
        if (warpedInto) continue;
        const int limit = pick(1, 6);
        if (flow.DisjointWays(limit) < limit) {
          ASSERT_EQ(flow.Check(true), "") << "move " << move;
        }
      } else if (marks.size() > 1) {
        const std::size_t back =
            static_cast<std::size_t>(pick(1, static_cast<int>(marks.size()) - 1));
        const Mark to = marks[back];
        marks.resize(back);
        state.Undo(to.state);
        depths.Undo(to.depths);
        flow.Undo(to.flow);
      }
      ASSERT_EQ(depths.Check(), "") << "move " << move;
      ASSERT_EQ(flow.Check(), "") << "move " << move;
    }
    state.Undo(marks[0].state);
    depths.Undo(marks[0].depths);
    flow.Undo(marks[0].flow);
    state.Undo({});
    depths.Undo(0);
    flow.Undo(0);
    ASSERT_EQ(depths.Check(), "");
    ASSERT_EQ(flow.Check(), "");
    ASSERT_EQ(flow.DisjointWays(1), 0);  // no region: no ways
  }
};

// Graphs of every kind the family searches: arbitrary warps, map-like
// universes and maps rich in small separators; change limits that make
// Disconnect search again from the center at once, sometimes, or never;
// epochs that wrap every few uses or never.
TEST(UndoableTest, DepthsAndFlowMatchTheirChecksOverRandomBranches) {
  std::mt19937 random(19);
  for (unsigned seed = 1; seed <= 120; ++seed) {
    const int n = 5 + static_cast<int>(seed % 50);
    WarpGraph g;
    switch (seed % 3) {
      case 0:
        g = ArbitraryGraph(seed, n, 1 + static_cast<int>(seed % 4));
        break;
      case 1:
        g = BuildWarpGraph(RandomMap(seed, n)->sectors, n);
        break;
      default:
        g = BuildWarpGraph(SeparatorRichMap(seed, n)->sectors, n);
        break;
    }
    const std::size_t changeLimits[] = {1, 4, static_cast<std::size_t>(n) + 1};
    const std::uint32_t epochLimits[] = {3, 5, Epoch::kNoLimit};
    const int center = std::uniform_int_distribution<int>(1, n)(random);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << n << " center " << center);
    for (int walk = 0; walk < 6; ++walk) {
      Walk{g, center, changeLimits[walk % 3], epochLimits[(walk + seed) % 3]}.Run(random, 60);
      if (HasFatalFailure()) return;
    }
  }
}

// The checks notice a structure left behind by a move it was not told of:
// a depth through a sector that joined the region, a way through a sector
// that joined the separator.
TEST(UndoableTest, ChecksNoticeAStaleStructure) {
  // 1 -> 2 -> 3 -> 4, and 1 -> 5 -> 4.
  std::unique_ptr<SectorDatabase> db = MakeMap({{1, {2, 5}}, {2, {3}}, {3, {4}}, {5, {4}}});
  const WarpGraph g = BuildWarpGraph(db->sectors, 5);
  RegionState state(5);
  UndoableDepths depths(g, 1, state);
  UndoableFlow flow(g, 1, state, depths);
  state.JoinRegion(4);
  depths.Disconnect(4, true);
  flow.CutWays(4, false);
  EXPECT_EQ(flow.DisjointWays(3), 2);
  EXPECT_EQ(flow.Check(true), "");
  state.JoinSeparator(3);
  EXPECT_EQ(depths.Check(), "");  // 3 is still entered at depth 2
  EXPECT_NE(flow.Check(), "");    // a way still passes 3
  flow.CutWays(3, true);
  EXPECT_EQ(flow.Check(), "");
  EXPECT_EQ(flow.DisjointWays(3), 1);
  state.JoinRegion(5);
  EXPECT_NE(depths.Check(), "");  // 5 still has its depth
  depths.Disconnect(5, true);
  EXPECT_EQ(depths.Check(), "");
}

}  // namespace
}  // namespace quoralt
