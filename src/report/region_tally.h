// Counts the distinct regions of a long run in bounded memory, and ranks a
// few of them by their first set.
//
// A region is kept as a 128-bit hash of its sectors with the number of its
// first set. Past `budget` entries, the entries held are sorted and those
// found twice dropped; when more than half remain, they go as one sorted run
// to a scratch file beside the HTML report (a file without a name, gone when
// the process ends), and Finish merges the runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoralt {

class RegionTally {
 public:
  static constexpr std::size_t kDefaultBudget = std::size_t{1} << 20;  // 24 MiB of entries

  // `beside`: a path in whose directory the scratch file is made.
  explicit RegionTally(std::string beside, std::size_t budget = kDefaultBudget);
  ~RegionTally();
  RegionTally(const RegionTally&) = delete;
  RegionTally& operator=(const RegionTally&) = delete;

  // A set numbered `set` (in the report's order) protects `region` (ascending).
  void Add(std::span<const int> region, long long set);

  struct Counts {
    long long distinct = 0;
    // For each of Finish's `firstSets`: how many distinct regions came first.
    std::vector<long long> before;
  };
  // REQUIRES: `firstSets` ascending, each the first set of a region added.
  // Throws RunError naming the report when the scratch file failed.
  Counts Finish(const std::vector<long long>& firstSets);

 private:
  struct Entry {
    std::uint64_t hi;
    std::uint64_t lo;
    long long set;
  };
  void Compact();
  void Spill();

  std::string beside_;
  std::size_t budget_;
  std::vector<Entry> held_;
  int fd_ = -1;                    // the scratch file, once a run is spilled
  int failure_ = 0;                // errno of a failed spill
  std::vector<std::size_t> runs_;  // entries in each spilled run, in file order
};

}  // namespace quoralt
