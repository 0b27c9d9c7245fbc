/* Included first in every Graphviz source of the Windows build. Graphviz's
 * layouts start from pseudo-random positions, taken from rand() (sfdp) and
 * drand48() (neato, fdp, ortho). Windows' C library has no drand48 and a
 * different rand() with a RAND_MAX of 32767, so the same layout would come
 * out otherwise than on Linux. These are GNU libc's generators, bit for bit,
 * so that quoralt.exe draws the same pictures as the Linux build. */
#ifndef QUORALT_GRAPHVIZ_RAND_H
#define QUORALT_GRAPHVIZ_RAND_H
#include <stdlib.h>

int quoralt_gv_rand(void);
void quoralt_gv_srand(unsigned int seed);
double drand48(void);
void srand48(long seed);
/* Puts both generators back as a new process has them. */
void quoralt_gv_reset_random(void);

#undef RAND_MAX
#define RAND_MAX 2147483647
#define rand quoralt_gv_rand
#define srand quoralt_gv_srand
#endif
