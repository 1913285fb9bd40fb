#pragma once

#include <cstdint>

// Byte maps behind the SM4 S-box computed without look-ups.
//
// The SM4 S-box is an inversion in GF(2^8) between two affine maps, and so is the AES
// S-box in another representation of the same field. With the field isomorphism folded
// into the affine maps,
//     S(x) = post(aesAffine(inv(pre(x))))
// where inv is the inversion in the AES field (x^8 + x^4 + x^3 + x + 1, 0 maps to 0) and
// pre and post are affine byte maps, given here as pairs of nibble tables.
//
// Everything is constexpr: the vector paths and the portable path derive their constants
// from these functions at compile time, and sm4.cpp checks at compile time that they
// reproduce the S-box table.
namespace sm4maps {

constexpr uint8_t kPreLo[16] = {0x3e, 0xb2, 0x0e, 0x82, 0xbb, 0x37, 0x8b, 0x07,
                                0xa1, 0x2d, 0x91, 0x1d, 0x24, 0xa8, 0x14, 0x98};
constexpr uint8_t kPreHi[16] = {0x00, 0xdc, 0x2e, 0xf2, 0xc5, 0x19, 0xeb, 0x37,
                                0x08, 0xd4, 0x26, 0xfa, 0xcd, 0x11, 0xe3, 0x3f};
constexpr uint8_t kPostLo[16] = {0x6c, 0xd4, 0xa6, 0x1e, 0x52, 0xea, 0x98, 0x20,
                                 0x0b, 0xb3, 0xc1, 0x79, 0x35, 0x8d, 0xff, 0x47};
constexpr uint8_t kPostHi[16] = {0x00, 0xe0, 0x50, 0xb0, 0x9d, 0x7d, 0xcd, 0x2d,
                                 0xc0, 0x20, 0x90, 0x70, 0x5d, 0xbd, 0x0d, 0xed};

constexpr uint8_t pre(uint8_t x) { return kPreLo[x & 15] ^ kPreHi[x >> 4]; }
constexpr uint8_t post(uint8_t x) { return kPostLo[x & 15] ^ kPostHi[x >> 4]; }

constexpr uint8_t rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

// The affine map that follows the inversion in the AES S-box.
constexpr uint8_t aesAffine(uint8_t y) {
    return uint8_t(y ^ rotl8(y, 1) ^ rotl8(y, 2) ^ rotl8(y, 3) ^ rotl8(y, 4) ^ 0x63);
}

// Multiplication in the AES field.
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((b >> i) & 1) r ^= a;
        a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    }
    return r;
}

// By squaring: the tables below are computed at compile time, and a product per unit of the
// exponent runs past the evaluation limit of some compilers.
constexpr uint8_t gpow(uint8_t x, int e) {
    uint8_t r = 1;
    for (; e > 0; e >>= 1) {
        if (e & 1) r = gmul(r, x);
        x = gmul(x, x);
    }
    return r;
}

// x^254, the inverse (0 for 0).
constexpr uint8_t ginv(uint8_t x) { return gpow(x, 254); }

constexpr uint8_t sbox(uint8_t x) { return post(aesAffine(ginv(pre(x)))); }

// The linear part of pre. The vector paths keep the cipher state in its image, so that the
// round needs no map before the inversion: pre(a ^ b ^ c ^ k) = in(a) ^ in(b) ^ in(c) ^
// (in(k) ^ kInConst).
constexpr uint8_t inMap(uint8_t x) { return pre(x) ^ pre(0); }
constexpr uint8_t kInConst = pre(0);

constexpr uint8_t outMap(uint8_t y) {
    for (int x = 0; x < 256; ++x)
        if (inMap(uint8_t(x)) == y) return uint8_t(x);
    return 0;
}

// What follows the inversion: post after the AES affine map.
constexpr uint8_t afterInv(uint8_t y) { return post(aesAffine(y)); }

constexpr uint32_t rotl32(uint32_t x, int n) { return n ? (x << n) | (x >> (32 - n)) : x; }

// L of the rounds and L' of the key expansion.
constexpr uint32_t roundLinear(uint32_t b) {
    return b ^ rotl32(b, 2) ^ rotl32(b, 10) ^ rotl32(b, 18) ^ rotl32(b, 24);
}
constexpr uint32_t keyLinear(uint32_t b) { return b ^ rotl32(b, 13) ^ rotl32(b, 23); }

// Both transforms commute with rotations by whole bytes, so byte n of the transform of a
// word is the XOR over k of spread(k, byte n - k of the word).
constexpr uint8_t spread(bool key, int k, uint8_t b) {
    return uint8_t((key ? keyLinear(b) : roundLinear(b)) >> (8 * k));
}

// CK: byte j of word i is (4i + j) * 7 mod 256.
constexpr uint32_t ck(int i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) w = (w << 8) | uint32_t(((4 * i + j) * 7) & 0xFF);
    return w;
}

constexpr uint32_t FKWords[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

// A byte map applied to each byte of a word.
template <class F>
constexpr uint32_t bytewise(F f, uint32_t w) {
    uint32_t r = 0;
    for (int n = 0; n < 4; ++n) r |= uint32_t(f(uint8_t(w >> (8 * n)))) << (8 * n);
    return r;
}

// The round constant of the key expansion in the vector paths' state domain.
constexpr uint32_t ckInDomain(int i) {
    return bytewise(inMap, ck(i)) ^ (uint32_t(kInConst) * 0x01010101u);
}

} // namespace sm4maps
