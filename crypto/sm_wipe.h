#pragma once

#include <cstddef>

// Overwrites n bytes at p with zeros in a way the compiler may not optimise away.
// Used for every copy of key material, digest and context of the SM algorithms.
void sm_wipe(void *p, size_t n);
