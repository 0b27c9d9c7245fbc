#include "analysis/graph/pair_queue.h"

#include "textio/run_error.h"

namespace quoralt {

void Enqueue(PairQueue& queue, int from, int to, TextOutput& console) {
  if (from < 1 || from > MaxUniverse) ThrowOutside("queue", "sector", from, 1, MaxUniverse);
  if (to < 1 || to > MaxUniverse) ThrowOutside("queue", "sector", to, 1, MaxUniverse);
  if (queue.head == 0) {
    queue.head = 1;
    queue.tail = 2;
    queue.slots[1] = {static_cast<SectorNumber>(from), static_cast<SectorNumber>(to)};
    return;
  }
  if (queue.head == queue.tail) {
    console.WriteText("queue full!");
    console.WriteLineEnd();
    return;
  }
  queue.slots[queue.tail] = {static_cast<SectorNumber>(from), static_cast<SectorNumber>(to)};
  queue.tail = queue.tail == QueueCapacity ? 1 : queue.tail + 1;
}

void Dequeue(PairQueue& queue, SectorNumber& from, SectorNumber& to, TextOutput& console) {
  if (queue.head == 0) {
    console.WriteText("serving from an empty queue!");
    console.WriteLineEnd();
    return;
  }
  from = queue.slots[queue.head].from;
  to = queue.slots[queue.head].to;
  queue.head = queue.head == QueueCapacity ? 1 : queue.head + 1;
  if (queue.head == queue.tail) queue.head = 0;
}

}  // namespace quoralt
