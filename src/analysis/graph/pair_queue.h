// A first-in, first-out ring of sector pairs for the breadth-first search.
//
// Invariants: head == 0 means empty (tail then means nothing). Otherwise the
// pairs held are in slots head, head+1, ... up to but not including tail,
// the slot after QueueCapacity being 1; tail == head means full. Slots are
// indexed from 1 (slot 0 is unused). The capacity equals the number of
// sectors, so a search that queues each sector at most once never fills it.
#pragma once

#include <array>
#include <cstdint>

#include "database/sector_database.h"
#include "textio/text_output.h"

namespace quoralt {

inline constexpr int QueueCapacity = MaxUniverse;

struct SectorPair {
  SectorNumber from;  // the sector whose warp was followed
  SectorNumber to;    // where that warp leads
};

struct PairQueue {
  std::int16_t head;  // 0: empty; else slot of the oldest pair
  std::int16_t tail;  // slot the next pair goes to (while not empty)
  std::array<SectorPair, QueueCapacity + 1> slots;
};

// Adds a pair. On a full queue writes "queue full!" to `console` and drops
// the pair. Throws RunError when from or to is not a sector number.
void Enqueue(PairQueue& queue, int from, int to, TextOutput& console);
// Takes the oldest pair. On an empty queue writes "serving from an empty
// queue!" and leaves from and to unchanged.
void Dequeue(PairQueue& queue, SectorNumber& from, SectorNumber& to, TextOutput& console);

}  // namespace quoralt
