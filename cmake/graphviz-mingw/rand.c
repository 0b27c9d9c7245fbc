/* GNU libc's rand() (random() of type 3: an additive feedback generator
 * seeded by a Park-Miller sequence) and drand48() (the 48-bit linear
 * congruential generator of POSIX); see rand.h. */
#include "rand.h"

#include <stdint.h>

#undef rand
#undef srand

static int32_t state[31];
static int front = 3, rear = 0;  /* as glibc's fptr and rptr, in state[] */
static int seeded = 0;           /* rand() before any srand() is srand(1) first */

void quoralt_gv_srand(unsigned int seed) {
  seeded = 1;
  if (seed == 0) seed = 1;
  int32_t word = (int32_t)seed;
  state[0] = word;
  for (int i = 1; i < 31; ++i) {
    /* word = 16807 * word % 2147483647, without overflow (Schrage). */
    long hi = word / 127773;
    long lo = word % 127773;
    word = (int32_t)(16807 * lo - 2836 * hi);
    if (word < 0) word += 2147483647;
    state[i] = word;
  }
  front = 3;
  rear = 0;
  for (int i = 0; i < 310; ++i) (void)quoralt_gv_rand();
}

int quoralt_gv_rand(void) {
  if (!seeded) quoralt_gv_srand(1);
  uint32_t value = (uint32_t)state[front] + (uint32_t)state[rear];
  state[front] = (int32_t)value;
  if (++front >= 31) front = 0;
  if (++rear >= 31) rear = 0;
  return (int)(value >> 1);
}

static uint64_t x48 = 0;  /* glibc's state before any srand48 */

void srand48(long seed) { x48 = ((uint64_t)(uint32_t)seed << 16) | 0x330E; }

double drand48(void) {
  x48 = (0x5DEECE66DULL * x48 + 0xB) & 0xFFFFFFFFFFFFULL;
  return (double)x48 / 281474976710656.0;
}

void quoralt_gv_reset_random(void) {
  seeded = 0;
  x48 = 0;
}
