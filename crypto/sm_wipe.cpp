#include "sm_wipe.h"

#include <cstring>

void sm_wipe(void *p, size_t n) {
    if (!p || !n) return;
    std::memset(p, 0, n);
    // The barrier makes the stores observable, so they survive dead-store elimination.
    __asm__ __volatile__("" : : "r"(p) : "memory");
}
