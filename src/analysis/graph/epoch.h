// Marks that clear themselves in O(1): a mark is set when it holds the
// current epoch, so advancing the epoch clears every mark at once.
//
// A long search advances an epoch billions of times, so the counter comes
// to its limit; then every mark must really be reset to 0 (the owner does
// that in the `clear` it passes to Advance) and counting starts again at 1.
// Tests pass a small limit to make that happen often.
//
// EpochPair is the same with two values to an epoch, first() and
// second() = first() + 1, for marks of two kinds; a mark of an earlier
// epoch is below first() (values only grow between clears).
#pragma once

#include <cassert>
#include <cstdint>

namespace quoralt {

// An epoch of `Width` consecutive values; Epoch and EpochPair below.
template <std::uint32_t Width>
class BasicEpoch {
 public:
  static constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;

  // REQUIRES: limit >= Width + 1. The values handed out are 1 .. limit - 1.
  explicit BasicEpoch(std::uint32_t limit = kNoLimit) : limit_(limit) { assert(limit > Width); }

  // The current epoch's first value; 0 (never current after the first
  // Advance) is what marks hold when they were never set.
  std::uint32_t value() const { return value_; }

  // Moves to a fresh epoch. When its values would reach the limit, calls
  // `clear`, which must set every mark kept against this epoch to 0.
  template <typename Clear>
  void Advance(Clear&& clear) {
    value_ += Width;  // cannot wrap: value_ <= limit_ - Width before
    if (value_ > limit_ - Width) {
      clear();
      value_ = 1;
    }
  }

 private:
  std::uint32_t value_ = 0;
  std::uint32_t limit_;
};

using Epoch = BasicEpoch<1>;

class EpochPair : public BasicEpoch<2> {
 public:
  using BasicEpoch<2>::BasicEpoch;
  std::uint32_t first() const { return value(); }
  std::uint32_t second() const { return value() + 1; }
};

}  // namespace quoralt
