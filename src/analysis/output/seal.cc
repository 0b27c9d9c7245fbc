#include "analysis/output/seal.h"

#include <algorithm>
#include <cassert>

#include "database/sector_explored.h"

namespace quoralt {
namespace {

bool Holds(std::span<const int> sorted, int sector) {
  return std::binary_search(sorted.begin(), sorted.end(), sector);
}

// For ForEachOpening: stop at the first.
constexpr auto kStop = [](bool, int) { return true; };

void SortUnique(std::vector<int>& sectors) {
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
}

}  // namespace

SealCheck::SealCheck(const SectorDatabase& db, const WarpGraph& graph, int center)
    : graph_(graph),
      state_(graph.sectorCount + 1, 0),
      unexplored_(graph.sectorCount),
      watched_(graph.sectorCount) {
  const int n = graph.sectorCount;
  // Breadth first from the center with nothing closed.
  std::vector<int> queue{center};
  state_[center] = kReached;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for (const int t : graph.succ[queue[head]]) {
      if ((state_[t] & kReached) == 0) {
        state_[t] |= kReached;
        queue.push_back(t);
      }
    }
  }
  for (int s = 1; s <= n; ++s) {
    if (SectorExplored(db, s)) {
      state_[s] |= kExplored;
    } else {
      unexplored_.Set(s);
      if (Reached(s)) ++reachedUnexplored_;
    }
  }
  if (AlwaysSure()) return;  // no unknown warp is ever passed
  for (int s = 1; s <= n; ++s) {
    bool watched = false;
    for (const int t : graph.succ[s]) watched = watched || (Reached(t) && !Explored(t));
    for (const int u : graph.pred[s]) watched = watched || !Reached(u);
    if (watched) {
      state_[s] |= kWatched;
      watched_.Set(s);
    }
  }
}

template <typename Inside, typename Visit>
bool SealCheck::ForEachOpening(int sector, std::span<const int> members, Inside inside,
                               Visit visit) const {
  auto member = [&](int s) {
    return std::find(members.begin(), members.end(), s) != members.end();
  };
  for (const int t : graph_.succ[sector]) {
    if (Reached(t) && !Explored(t) && !inside(t) && !member(t) && visit(true, t)) return true;
  }
  for (const int u : graph_.pred[sector]) {
    if (!Reached(u) && !member(u) && visit(false, u)) return true;
  }
  return false;
}

template <typename Inside>
int SealCheck::StillReached(std::span<const int> members, int unexploredInside,
                            Inside inside) const {
  int still = reachedUnexplored_ - unexploredInside;
  for (const int m : members) {
    if (Reached(m) && !Explored(m) && !inside(m)) --still;
  }
  return still;
}

SealRisks SealCheck::Judge(std::span<const int> members,
                           std::span<const int> protectedSectors) const {
  assert(std::is_sorted(members.begin(), members.end()));
  assert(std::is_sorted(protectedSectors.begin(), protectedSectors.end()));
  SealRisks risks;
  if (AlwaysSure()) return risks;
  auto inside = [&](int s) { return Holds(protectedSectors, s); };
  auto list = [&](bool around, int t) {
    (around ? risks.unexploredAround : risks.unreachedIn).push_back(t);
    return false;
  };
  for (const int s : protectedSectors) {
    if (!Explored(s)) risks.unexplored.push_back(s);
    if ((state_[s] & kWatched) != 0) ForEachOpening(s, members, inside, list);
  }
  SortUnique(risks.unexploredAround);
  SortUnique(risks.unreachedIn);
  const bool risky =
      !risks.unexplored.empty() || !risks.unexploredAround.empty() || !risks.unreachedIn.empty();
  risks.provisional =
      risky && StillReached(members, static_cast<int>(risks.unexplored.size()), inside) > 0;
  return risks;
}

bool SealCheck::Provisional(std::span<const int> members,
                            std::span<const int> protectedSectors) const {
  if (AlwaysSure()) return false;
  auto inside = [&](int s) { return Holds(protectedSectors, s); };
  int unexploredInside = 0;
  bool risky = false;
  for (const int s : protectedSectors) {
    if (!Explored(s)) ++unexploredInside;
    if (!risky && (state_[s] & kWatched) != 0) risky = ForEachOpening(s, members, inside, kStop);
  }
  risky = risky || unexploredInside > 0;
  return risky && StillReached(members, unexploredInside, inside) > 0;
}

bool SealCheck::Provisional(std::span<const int> members,
                            const SectorBits& protectedSectors) const {
  if (AlwaysSure()) return false;
  const std::vector<std::uint64_t>& words = protectedSectors.words;
  assert(words.size() == unexplored_.words.size());
  int unexploredInside = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    unexploredInside += BitCount(words[w] & unexplored_.words[w]);
  }
  bool risky = unexploredInside > 0;
  auto inside = [&](int s) { return protectedSectors.Test(s); };
  for (std::size_t w = 0; w < words.size() && !risky; ++w) {
    for (std::uint64_t word = words[w] & watched_.words[w]; word != 0 && !risky; word &= word - 1) {
      const int s = static_cast<int>(w * 64) + __builtin_ctzll(word);
      risky = ForEachOpening(s, members, inside, kStop);
    }
  }
  return risky && StillReached(members, unexploredInside, inside) > 0;
}

}  // namespace quoralt
