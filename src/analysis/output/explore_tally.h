// What to explore next on a partial map: the unexplored sectors that the
// most provisional regions wait on, gathered over a report in memory that
// grows with the universe, not with the report.
//
// A provisional region waits on its unexplored sectors inside and the
// unexplored sectors around it (SealRisks): once they are explored the
// map shows whether their warps lead back in. A region provisional only for
// an unreached sector with a warp in waits on no one sector.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "analysis/output/region_details.h"

namespace quoralt {

class ExploreTally {
 public:
  // How many region labels each sector keeps; the rest are counted.
  static constexpr std::size_t kLabelsKept = 6;
  // How many sectors a list of what to explore next names.
  static constexpr std::size_t kSectorsListed = 20;

  explicit ExploreTally(int sectorCount);

  // Adds a reported set's region, named `label` where the list names it:
  // whether it is provisional, and its unexplored sectors inside and
  // around it (SealRisks, RegionDetails). Regions come in the report's
  // order; one that comes again right after itself (the same label)
  // counts once.
  void Add(bool provisional, std::span<const int> inside, std::span<const int> around,
           const std::string& label);

  struct Lead {
    int sector = 0;
    int fromCenter = 0;               // warps from the center, nothing closed
    long long regions = 0;            // provisional regions that wait on it
    std::vector<std::string> labels;  // the first kLabelsKept of them
  };
  // The `count` sectors waited on by the most regions, best first: more
  // regions, then nearer the center, then the smaller number.
  std::vector<Lead> Best(std::size_t count, const RegionDetailer& detailer) const;

  long long provisionalRegions() const { return provisional_; }
  // Sectors that some region waits on.
  int sectorsWaitedOn() const { return waitedOn_; }

 private:
  std::vector<long long> regions_;                // per sector
  std::vector<std::vector<std::string>> labels_;  // per sector
  std::string last_;                              // the label added last
  long long provisional_ = 0;
  int waitedOn_ = 0;
};

}  // namespace quoralt
