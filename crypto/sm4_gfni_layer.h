#pragma once

// The SM4 round with the GFNI instructions, for sm4x86. Included like sm4_x86.h: after its
// prerequisites, under the including file's target pragma.
//
// GF2P8AFFINEINVQB inverts every byte in the AES field and applies an affine map to the
// result: that is all of S(x) = post(aesAffine(inv(pre(x)))) but pre, which the state domain
// of sm4x86 already holds. The round's linear transform spreads each S-box byte over the
// four bytes of its word; folded into the affine map, one instruction per share gives the
// S-box, the transform and the map back into the domain at once. Four shares, three byte
// rotations, and the round is done.

#include "sm4_x86.h"

namespace {

namespace sm4gfni {

// The 8x8 bit matrix of a linear byte map as GF2P8AFFINEQB takes it: bit i of the result is
// the parity of (byte 7 - i of the matrix) AND the input byte.
template <class F>
constexpr uint64_t bitMatrix(F f) {
    uint64_t m = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t row = 0;
        for (int j = 0; j < 8; ++j)
            if ((f(uint8_t(1 << j)) >> i) & 1) row |= uint64_t(1) << j;
        m |= row << (8 * (7 - i));
    }
    return m;
}

// Share k of the transform, as a map of the inverted byte: its linear part and constant.
constexpr uint8_t share(bool key, int k, uint8_t y) {
    return sm4maps::inMap(sm4maps::spread(key, k, sm4maps::afterInv(y)));
}

struct Shares {
    uint64_t matrix[4];
    uint8_t constant[4];
    constexpr Shares(bool key) : matrix{}, constant{} {
        for (int k = 0; k < 4; ++k) {
            constant[k] = share(key, k, 0);
            matrix[k] =
                bitMatrix([key, k](uint8_t y) { return share(key, k, y) ^ share(key, k, 0); });
        }
    }
};

constexpr uint8_t kIdentity[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr uint64_t kIn = bitMatrix(sm4maps::inMap);
constexpr uint64_t kOut = bitMatrix(sm4maps::outMap);
constexpr Shares kShares[2] = {Shares(false), Shares(true)};
constexpr sm4x86::Rotations kRotations(kIdentity);

inline __m128i matrix(uint64_t m) { return _mm_set1_epi64x(int64_t(m)); }

// G supplies the two instructions: affine(x, matrix) and affineInverse<constant>(x, matrix).
template <class G>
struct Layer {
    static __m128i toDomain(__m128i x) { return G::affine(x, matrix(kIn)); }
    static __m128i fromDomain(__m128i y) { return G::affine(y, matrix(kOut)); }

    template <bool Key>
    static __m128i transform(__m128i u, __m128i a) {
        constexpr const Shares &s = kShares[Key];
        const __m128i g0 = G::template affineInverse<s.constant[0]>(u, matrix(s.matrix[0]));
        const __m128i g1 = G::template affineInverse<s.constant[1]>(u, matrix(s.matrix[1]));
        const __m128i g2 = G::template affineInverse<s.constant[2]>(u, matrix(s.matrix[2]));
        const __m128i g3 = G::template affineInverse<s.constant[3]>(u, matrix(s.matrix[3]));
        return _mm_xor_si128(
            _mm_xor_si128(_mm_xor_si128(g0, a),
                          _mm_shuffle_epi8(g1, sm4x86::loadConst(kRotations.mask[1]))),
            _mm_xor_si128(_mm_shuffle_epi8(g2, sm4x86::loadConst(kRotations.mask[2])),
                          _mm_shuffle_epi8(g3, sm4x86::loadConst(kRotations.mask[3]))));
    }

    // A word in every lane; the transform's path is already as short as the instructions
    // allow.
    static __m128i chainLayout(__m128i w) { return w; }
    template <bool Key>
    static __m128i chainTransform(__m128i u, __m128i a) {
        return transform<Key>(u, a);
    }
};

} // namespace sm4gfni

} // namespace
