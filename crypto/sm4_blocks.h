#pragma once

#include <cstddef>
#include <cstdint>

// Internal to the SM4 unit: many independent blocks through one key schedule.

// One block (the plain round loop).
void sm4_one_round(const uint32_t sk[32], const unsigned char input[16], unsigned char output[16]);

// The portable path, always available.
void sm4_blocks_generic(const uint32_t sk[32], const unsigned char *in, unsigned char *out,
                        size_t blocks);

// The fastest path this CPU offers (chosen once at run time); falls back to the portable one.
void sm4_blocks(const uint32_t sk[32], const unsigned char *in, unsigned char *out, size_t blocks);

// True when sm4_blocks uses the CPU's AES instructions.
bool sm4_blocks_accelerated();
