// What the center keeps reaching whatever further members a prefix gets,
// when every further member is numbered at least `below`: the sectors it
// reaches along warps that leave only the center and open sectors numbered
// below `below`. No such path passes a further member, so every set that
// adds those members to the prefix leaves all of them reached, and
// protects at most the rest of what the center reaches with nothing
// closed. The lexicographic search raises `below` as its next member
// grows, so this reach only grows, and a prefix whose rest is at or below
// the minimum ends its loop there: no later member can pass either.
//
// The reach grows in place (RaiseTo): a sector that is reached but numbered
// `below` or higher waits, and is left once `below` passes it. A prefix's
// work is one breadth-first search over what it comes to reach, however
// many times `below` is raised.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/graph/epoch.h"
#include "analysis/graph/warp_graph.h"

namespace quoralt {

class LowReach {
 public:
  // `epochLimit` bounds the counter behind the marks; tests make it small
  // so that it wraps often.
  explicit LowReach(int sectorCount, std::uint32_t epochLimit = Epoch::kNoLimit);

  // REQUIRES: closed[s] for 1..n tells whether s is in the prefix; the
  // center is not. Starts the reach over for that prefix and `below`.
  // `g` and `closed` must outlive the calls of RaiseTo that follow, and
  // `closed` must hold the same prefix at each.
  void Start(const WarpGraph& g, int center, const std::vector<std::uint8_t>& closed, int below);
  // Lets the reach leave the open sectors numbered below `below` as well;
  // a lower value than the last changes nothing.
  void RaiseTo(int below);

  // How many sectors the reach holds, the center included.
  int count() const { return count_; }
  bool Holds(int sector) const { return mark_[sector] == epoch_.value(); }

 private:
  // Marks `sector` reached, and queues it when it may be left.
  void Reach(int sector);
  // Leaves every queued sector, and what that reaches, until none is left.
  void Spread();

  const WarpGraph* g_ = nullptr;
  const std::vector<std::uint8_t>* closed_ = nullptr;
  int center_ = 0;
  int below_ = 0;
  int count_ = 0;
  Epoch epoch_;
  std::vector<std::uint32_t> mark_;   // per sector: epoch_ when reached
  std::vector<std::uint16_t> queue_;  // reached, to be left
};

}  // namespace quoralt
