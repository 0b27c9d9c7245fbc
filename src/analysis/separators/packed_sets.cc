#include "analysis/separators/packed_sets.h"

#include <algorithm>
#include <utility>

namespace quoralt {

void PackedSets::Truncate(std::size_t count) {
  size_ = std::min(size_, count);
  slabs_.resize((size_ + kSlab - 1) / kSlab);
}

PackedSets PackedSets::Join(std::vector<PackedSets>& parts) {
  PackedSets all;
  // The full slabs first, so that the rest can follow them.
  for (PackedSets& part : parts) {
    for (std::size_t c = 0; c < part.size_ / kSlab; ++c) {
      all.slabs_.push_back(std::move(part.slabs_[c]));
      all.size_ += kSlab;
    }
  }
  for (PackedSets& part : parts) {
    for (std::size_t i = part.size_ / kSlab * kSlab; i < part.size_; ++i) all.push_back(part[i]);
    part = PackedSets();
  }
  return all;
}

}  // namespace quoralt
