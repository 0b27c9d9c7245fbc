#include "analysis/separators/packed_sets.h"

#include <algorithm>
#include <utility>

namespace quoralt {

void PackedSets::Truncate(std::size_t count) {
  size_ = std::min(size_, count);
  chunks_.resize((size_ + kChunk - 1) / kChunk);
}

PackedSets PackedSets::Join(std::vector<PackedSets>& parts) {
  PackedSets all;
  // The full chunks first, so that the rest can follow them.
  for (PackedSets& part : parts) {
    for (std::size_t c = 0; c < part.size_ / kChunk; ++c) {
      all.chunks_.push_back(std::move(part.chunks_[c]));
      all.size_ += kChunk;
    }
  }
  for (PackedSets& part : parts) {
    for (std::size_t i = part.size_ / kChunk * kChunk; i < part.size_; ++i) all.push_back(part[i]);
    part = PackedSets();
  }
  return all;
}

}  // namespace quoralt
