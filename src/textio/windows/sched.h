// The Windows build's <sched.h>: MinGW-w64's, and the Linux calls that ask
// which processors the process may run on, answered from its affinity mask.
// Only the Windows build has this folder on its include path.
#pragma once
#pragma GCC system_header  // for #include_next under -Wpedantic
#include_next <sched.h>
#include <windows.h>

typedef struct {
  DWORD_PTR mask;
} cpu_set_t;

inline int sched_getaffinity(int pid, size_t size, cpu_set_t* set) {
  DWORD_PTR system = 0;
  if (pid != 0 || size < sizeof *set ||
      !GetProcessAffinityMask(GetCurrentProcess(), &set->mask, &system)) {
    return -1;
  }
  return 0;
}

#define CPU_COUNT(set) __builtin_popcountll((set)->mask)
