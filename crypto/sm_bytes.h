#pragma once

#include <cstdint>

// Word helpers of the SM3 and SM4 units: a left rotation of a 32-bit word, and words read
// from and written to bytes in big-endian order, as both algorithms define them.
namespace smbytes {

inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> ((32 - n) & 31)); }

inline uint32_t load_be32(const unsigned char *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void store_be32(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

} // namespace smbytes
