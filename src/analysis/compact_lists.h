// Lists of small numbers (16 bits: preorder numbers or sector numbers), one
// list per index 0..lists-1, stored back to back in one flat array: the
// adjacency lists of the search's graphs.
//
// A set of lists is filled in one of two ways, and then read until the next
// fill:
// - in index order: BeginInOrder, StartList(i) for increasing i with Push
//   after each, then Finish(lists);
// - by counting: Begin(lists), Count(i) once per item of list i, EndCounting,
//   then Add(i, item) (in any order) or Place(i, slot, item) for each item.
// Storage only grows, so refilling does not allocate once it is large enough.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace quoralt {

class CompactLists {
 public:
  // List i: items_[start_[i] .. start_[i + 1]).
  std::span<const std::uint16_t> operator[](int i) const {
    return {items_.data() + start_[i], items_.data() + start_[i + 1]};
  }
  std::uint32_t size(int i) const { return start_[i + 1] - start_[i]; }

  // Filling in index order; a list not started is empty.
  void BeginInOrder(std::size_t expectedItems) {
    if (items_.size() < expectedItems) items_.resize(expectedItems);
    used_ = 0;
    next_ = 0;
  }
  // REQUIRES: i is above every list started since BeginInOrder.
  void StartList(int i) {
    assert(i >= next_);
    GrowStarts(i + 2);
    for (; next_ <= i; ++next_) start_[next_] = used_;
  }
  void Push(std::uint16_t item) {
    if (used_ == items_.size()) items_.resize(std::max<std::size_t>(16, 2 * items_.size()));
    items_[used_++] = item;
  }
  void Finish(int lists) {
    GrowStarts(lists + 1);
    for (; next_ <= lists; ++next_) start_[next_] = used_;
  }

  // Filling by counting.
  void Begin(int lists) {
    GrowStarts(lists + 1);
    std::fill(start_.begin(), start_.begin() + lists + 1, 0);
    lists_ = lists;
  }
  void Count(int i) { ++start_[i + 1]; }
  void EndCounting() {
    for (int i = 1; i <= lists_; ++i) start_[i] += start_[i - 1];
    if (items_.size() < start_[lists_]) items_.resize(start_[lists_]);
    if (cursor_.size() < start_.size()) cursor_.resize(start_.size());
    std::copy(start_.begin(), start_.begin() + lists_, cursor_.begin());
  }
  // The next item of list i, after those added before.
  void Add(int i, std::uint16_t item) {
    assert(cursor_[i] < start_[i + 1]);
    items_[cursor_[i]++] = item;
  }
  // Item `slot` of list i.
  void Place(int i, std::uint32_t slot, std::uint16_t item) {
    assert(slot < size(i));
    items_[start_[i] + slot] = item;
  }

 private:
  void GrowStarts(std::size_t size) {
    if (start_.size() < size) start_.resize(std::max(size, 2 * start_.size()), 0);
  }

  std::vector<std::uint32_t> start_;
  std::vector<std::uint16_t> items_;
  std::vector<std::uint32_t> cursor_;  // next free slot per list while adding
  std::uint32_t used_ = 0;             // items pushed while filling in order
  int next_ = 0;                       // the lowest list not started yet
  int lists_ = 0;
};

}  // namespace quoralt
