#include "report/report_collector.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

namespace quoralt {

// Shortest ways from the center with `members` closed (entered, never left),
// for the doors' way-in sectors.
class ReportCollector::ClosedSearch {
 public:
  ClosedSearch(const WarpGraph& graph, int center)
      : graph_(graph),
        center_(center),
        distance_(graph.sectorCount + 1),
        closed_(graph.sectorCount + 1) {}

  void Run(const std::vector<int>& members) {
    std::fill(distance_.begin(), distance_.end(), -1);
    std::fill(closed_.begin(), closed_.end(), 0);
    for (int m : members) closed_[m] = 1;
    std::vector<int> queue{center_};
    distance_[center_] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int s = queue[head];
      if (closed_[s]) continue;
      for (const int t : graph_.succ[s]) {
        if (distance_[t] < 0) {
          distance_[t] = distance_[s] + 1;
          queue.push_back(t);
        }
      }
    }
  }
  // The smallest open sector one warp nearer the center with a warp into `door`.
  // REQUIRES: Run() was called and the center reaches `door`, which is not the center.
  WayIn WayInto(int door) const {
    WayIn way{door, 0, 0};
    for (const int p : graph_.pred[door]) {
      if (closed_[p] || distance_[p] < 0 || distance_[p] != distance_[door] - 1) continue;
      if (way.from == 0 || p < way.from) way = WayIn{door, p, distance_[p]};
    }
    return way;
  }

 private:
  const WarpGraph& graph_;
  int center_;
  std::vector<int> distance_;
  std::vector<char> closed_;
};

namespace {

// True when `sector` is one of `region` (ascending) or has a warp into or out of it.
bool Touches(const WarpGraph& graph, const std::vector<int>& region, int sector) {
  auto inRegion = [&](int s) { return std::binary_search(region.begin(), region.end(), s); };
  if (inRegion(sector)) return true;
  for (const int t : graph.succ[sector]) {
    if (inRegion(t)) return true;
  }
  for (const int p : graph.pred[sector]) {
    if (inRegion(p)) return true;
  }
  return false;
}

}  // namespace

ReportCollector::ReportCollector(const SectorDatabase& db, int sectorCount, int center,
                                 const PageLimits& limits, std::string scratchBeside,
                                 std::size_t tallyBudget)
    : limits_(limits),
      detailer_(db, sectorCount, center),
      search_(std::make_unique<ClosedSearch>(detailer_.graph(), center)),
      tally_(std::move(scratchBeside), tallyBudget) {
  if (sectorCount <= limits.maxOverviewSectors) {
    smallest_.assign(sectorCount + 1, INT_MAX);
    smallestRegion_.assign(sectorCount + 1, 0);
  }
}

ReportCollector::~ReportCollector() = default;

void ReportCollector::Observe(std::span<const int> members, std::span<const int> protectedSectors,
                              bool /*written*/) {
  const long long set = report_.setCount++;
  std::vector<int> region(protectedSectors.begin(), protectedSectors.end());
  int number = -1;
  if (const auto it = regionIndex_.find(region); it != regionIndex_.end()) {
    number = it->second;
  } else if (set < limits_.maxRows ||
             report_.regions.size() < static_cast<std::size_t>(limits_.maxPictures)) {
    // The regions kept are the first ones: a region past them comes after both limits.
    number = static_cast<int>(report_.regions.size());
    regionIndex_.emplace(region, number);
    report_.regions.push_back(std::move(region));
  } else {
    tally_.Add(protectedSectors, set);
  }
  if (set < limits_.maxRows) {
    report_.sets.push_back(CollectedSet{std::vector<int>(members.begin(), members.end()), number});
  }
  if (number >= 0 && number < limits_.maxPictures) AddToScene(number, members);
  if (!smallest_.empty()) Colour(protectedSectors, number >= 0 ? number : -1 - set);
}

// A region takes a sector's colour from a larger one. Among equal sizes the
// first region keeps it, so a region that takes it does so at its first set.
void ReportCollector::Colour(std::span<const int> region, long long tag) {
  const int size = static_cast<int>(region.size());
  for (const int s : region) {
    if (size < smallest_[s]) {
      smallest_[s] = size;
      smallestRegion_[s] = tag;
    }
  }
}

void ReportCollector::AddToScene(int region, std::span<const int> members) {
  if (scenes_.size() <= static_cast<std::size_t>(region)) scenes_.resize(region + 1);
  PartScene& scene = scenes_[region];
  const std::vector<int>& sectors = report_.regions[region];
  const RegionDetails details = detailer_.Describe(members, sectors);
  std::vector<int> closed;
  std::set_difference(members.begin(), members.end(), details.doors.begin(), details.doors.end(),
                      std::back_inserter(closed));
  if (!scene.seen) {
    scene.kept = std::move(closed);
    scene.seen = true;
  } else {
    std::vector<int>& kept = scene.kept;
    kept.erase(
        std::remove_if(kept.begin(), kept.end(),
                       [&](int m) { return !std::binary_search(closed.begin(), closed.end(), m); }),
        kept.end());
  }
  bool searched = false;
  for (int door : details.doors) {
    if (std::find(scene.doors.begin(), scene.doors.end(), door) != scene.doors.end()) continue;
    if (!searched) search_->Run(std::vector<int>(members.begin(), members.end()));
    searched = true;
    scene.doors.push_back(door);
    scene.wayIns.push_back(search_->WayInto(door));
  }
}

CollectedReport ReportCollector::Take() {
  CollectedReport report = std::move(report_);
  report_ = CollectedReport{};
  const WarpGraph& graph = detailer_.graph();

  // Each region past those kept is numbered by the regions before it.
  std::vector<long long> firstSets;
  for (const long long tag : smallestRegion_) {
    if (tag < 0) firstSets.push_back(-1 - tag);
  }
  std::sort(firstSets.begin(), firstSets.end());
  firstSets.erase(std::unique(firstSets.begin(), firstSets.end()), firstSets.end());
  const RegionTally::Counts counts = tally_.Finish(firstSets);
  const long long kept = static_cast<long long>(report.regions.size());
  report.regionCount = kept + counts.distinct;
  if (!smallest_.empty()) {
    report.overviewColour.assign(smallest_.size(), -1);
    for (std::size_t s = 0; s < smallest_.size(); ++s) {
      if (smallest_[s] == INT_MAX) continue;
      const long long tag = smallestRegion_[s];
      long long number = tag;
      if (tag < 0) {
        const auto at = std::lower_bound(firstSets.begin(), firstSets.end(), -1 - tag);
        number = kept + counts.before[static_cast<std::size_t>(at - firstSets.begin())];
      }
      report.overviewColour[s] = static_cast<int>(number);
    }
  }

  const int pictures =
      static_cast<int>(std::min<long long>(report.regionCount, limits_.maxPictures));
  for (int r = 0; r < pictures; ++r) {
    RegionScene& scene = report.scenes.emplace_back();
    PartScene part = r < static_cast<int>(scenes_.size()) ? std::move(scenes_[r]) : PartScene{};
    scene.number = r + 1;
    scene.protectedSectors = report.regions[r];
    std::vector<std::size_t> order(part.doors.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return part.doors[a] < part.doors[b]; });
    for (std::size_t j : order) scene.wayIns.push_back(part.wayIns[j]);
    scene.doors = std::move(part.doors);
    std::sort(scene.doors.begin(), scene.doors.end());
    // A member that is no door of any set is drawn when every set of the
    // region closes it and it lies inside the region or has a warp into it
    // or out of it: a member that only some sets close, or that lies far
    // away, changes nothing here.
    for (int m : part.kept) {
      if (std::binary_search(scene.doors.begin(), scene.doors.end(), m)) continue;
      if (Touches(graph, scene.protectedSectors, m)) scene.otherMembers.push_back(m);
    }
  }
  scenes_.clear();
  return report;
}

}  // namespace quoralt
