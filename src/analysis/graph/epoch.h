// Marks that clear themselves in O(1): a mark is set when it holds the
// current epoch, so advancing the epoch clears every mark at once.
//
// A long search advances an epoch billions of times, so the counter comes
// to its limit; then every mark must really be reset to 0 (the owner does
// that in the `clear` it passes to Advance) and counting starts again at 1.
// Tests pass a small limit to make that happen often.
#pragma once

#include <cassert>
#include <cstdint>

namespace quoralt {

class Epoch {
 public:
  static constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;

  // REQUIRES: limit >= 2. The values handed out are 1 .. limit - 1.
  explicit Epoch(std::uint32_t limit = kNoLimit) : limit_(limit) { assert(limit >= 2); }

  // The current epoch; 0 (never current after the first Advance) is what
  // marks hold when they were never set.
  std::uint32_t value() const { return value_; }

  // Moves to a fresh epoch. When the counter reaches its limit, calls
  // `clear`, which must set every mark kept against this epoch to 0.
  template <typename Clear>
  void Advance(Clear&& clear) {
    if (++value_ >= limit_) {
      clear();
      value_ = 1;
    }
  }

 private:
  std::uint32_t value_ = 0;
  std::uint32_t limit_;
};

}  // namespace quoralt
