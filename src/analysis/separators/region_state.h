// The state the separator search of one sector x branches over: the region
// (sectors that reach x without passing a separator member, x first) and
// the separator chosen so far, as lists in the order the sectors joined
// and as a flag per sector. A sector is in at most one of them.
//
// Both lists only grow along a branch, so a state is marked by their two
// sizes and going back to a mark drops what joined since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quoralt {

class RegionState {
 public:
  explicit RegionState(int sectorCount)
      : inRegion_(sectorCount + 1, 0), inSeparator_(sectorCount + 1, 0) {}

  bool InRegion(int s) const { return inRegion_[s]; }
  bool InSeparator(int s) const { return inSeparator_[s]; }
  const std::vector<int>& region() const { return region_; }
  const std::vector<int>& separator() const { return separator_; }
  int SectorCount() const { return static_cast<int>(inRegion_.size()) - 1; }

  // REQUIRES: s is in neither.
  void JoinRegion(int s) {
    inRegion_[s] = 1;
    region_.push_back(s);
  }
  void JoinSeparator(int s) {
    inSeparator_[s] = 1;
    separator_.push_back(s);
  }

  struct Mark {
    std::size_t region = 0;
    std::size_t separator = 0;
  };
  Mark Here() const { return {region_.size(), separator_.size()}; }
  // REQUIRES: `to` was taken on this branch. Mark{} empties both.
  void Undo(const Mark& to) {
    while (region_.size() > to.region) {
      inRegion_[region_.back()] = 0;
      region_.pop_back();
    }
    while (separator_.size() > to.separator) {
      inSeparator_[separator_.back()] = 0;
      separator_.pop_back();
    }
  }

 private:
  std::vector<std::uint8_t> inRegion_;
  std::vector<std::uint8_t> inSeparator_;
  std::vector<int> region_;
  std::vector<int> separator_;
};

}  // namespace quoralt
