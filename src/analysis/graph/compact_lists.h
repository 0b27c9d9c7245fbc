// Lists of two-byte items (stored sector numbers, or a tree's preorder
// numbers), one list per index 0..lists-1, stored back to back in one flat array: the
// adjacency lists of the search's graphs.
//
// A set of lists is filled in one of two ways, and then read until the next
// fill:
// - in index order, through FillInOrder's filler: StartList(i) for
//   increasing i with Push after each, then Finish;
// - by counting: Begin(lists), Count(i) once per item of list i, EndCounting,
//   then Add(i, item) (in any order) or Place(i, slot, item) for each item.
// Storage only grows, so refilling does not allocate once it is large enough.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "database/sector_database.h"

namespace quoralt {

// An item of a list: in the warp graph's lists a SectorNumber, in the
// trees' lists a preorder number (the raw form of TreeNumber). The two are
// one type, so one kind of list serves both.
using CompactItem = std::uint16_t;
static_assert(std::is_same_v<CompactItem, SectorNumber>);

class CompactLists {
 public:
  // List i: items_[start_[i] .. start_[i + 1]).
  std::span<const CompactItem> operator[](int i) const {
    return {items_.data() + start_[i], items_.data() + start_[i + 1]};
  }
  std::uint32_t size(int i) const { return start_[i + 1] - start_[i]; }

  // The flat order behind the lists, for code that keeps a value per item:
  // list i is the items First(i) .. First(i + 1) - 1 of the itemCount() in
  // all. firsts() and items() give the same by pointer, for tight loops.
  std::uint32_t First(int i) const { return start_[i]; }
  CompactItem Item(std::uint32_t flat) const { return items_[flat]; }
  std::uint32_t itemCount() const { return lists_ == 0 ? 0 : start_[lists_]; }
  const std::uint32_t* firsts() const { return start_.data(); }
  const CompactItem* items() const { return items_.data(); }

  // Filling in index order: a filler held in a local variable, so that its
  // cursor can stay in a register. A list not started is empty.
  class InOrderFiller {
   public:
    // REQUIRES: lists are started one after the other, from the first
    // named to FillInOrder.
    void StartList(int i) {
      assert(i == next_++ && i < lists_);
      start_[i] = used_;
    }
    // REQUIRES: no more items than promised to FillInOrder.
    void Push(CompactItem item) {
      assert(used_ < capacity_);
      items_[used_++] = item;
    }
    // Ends the filling: the lists not started are empty. The lists stay
    // readable until the next fill.
    void Finish(int lastStarted) {
      assert(lastStarted == next_ - 1 || next_ == firstStarted_);
      for (int i = lastStarted + 1; i <= lists_; ++i) start_[i] = used_;
    }

   private:
    friend class CompactLists;
    std::uint32_t* start_ = nullptr;
    CompactItem* items_ = nullptr;
    std::uint32_t used_ = 0;
    std::uint32_t capacity_ = 0;
    int next_ = 0;          // checked by the asserts only
    int firstStarted_ = 0;  // likewise
    int lists_ = 0;
  };
  // Lists 0 .. lists - 1, of which those below `first` are empty, with no
  // more than `maxItems` items in all.
  InOrderFiller FillInOrder(int first, int lists, std::size_t maxItems) {
    GrowStarts(lists + 1);
    if (items_.size() < maxItems) items_.resize(maxItems);
    std::fill(start_.begin(), start_.begin() + first, 0);
    lists_ = lists;
    InOrderFiller filler;
    filler.start_ = start_.data();
    filler.items_ = items_.data();
    filler.capacity_ = static_cast<std::uint32_t>(maxItems);
    filler.next_ = filler.firstStarted_ = first;
    filler.lists_ = lists;
    return filler;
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
  void Add(int i, CompactItem item) {
    assert(cursor_[i] < start_[i + 1]);
    items_[cursor_[i]++] = item;
  }
  // Item `slot` of list i.
  void Place(int i, std::uint32_t slot, CompactItem item) {
    assert(slot < size(i));
    items_[start_[i] + slot] = item;
  }

 private:
  void GrowStarts(std::size_t size) {
    if (start_.size() < size) start_.resize(std::max(size, 2 * start_.size()), 0);
  }

  std::vector<std::uint32_t> start_;
  std::vector<CompactItem> items_;
  std::vector<std::uint32_t> cursor_;  // next free slot per list while adding
  int lists_ = 0;                      // in the last fill
};

}  // namespace quoralt
