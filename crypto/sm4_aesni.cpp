#include "sm4_blocks.h"

// SM4 with the AES instructions. AESENCLAST with a zero round key is SubBytes after
// ShiftRows, and SubBytes is the inversion of S(x) = post(aesAffine(inv(pre(x)))) followed
// by aesAffine: so the state, kept in the image of pre (sm4x86), goes straight into
// AESENCLAST, and what follows it (post, the round's linear transform L and the map back
// into the domain) is one affine map per output byte of four input bytes. That map is
// applied as nibble tables through byte shuffles, and the rotations that line the four
// bytes up undo ShiftRows in the same shuffle. Nothing indexes memory with secret bits.

#if defined(__x86_64__) && defined(__GNUC__)

#include "sm4_maps.h"
#include "sm_wipe.h"

#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("aes,ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("aes,ssse3")
#endif

#include "sm4_x86.h"

namespace {

// An affine byte map as the two nibble tables of its value: f(x) = lo[x & 15] ^ hi[x >> 4].
struct NibbleMap {
    alignas(16) uint8_t lo[16];
    alignas(16) uint8_t hi[16];
    template <class F>
    constexpr NibbleMap(F f) : lo{}, hi{} {
        for (int i = 0; i < 16; ++i) {
            lo[i] = f(uint8_t(i));
            hi[i] = uint8_t(f(uint8_t(i << 4)) ^ f(0));
        }
    }
};

// For each rotation k: the map from a SubBytes output byte to its share of output byte
// n + k of the transform (in the domain).
struct TransformTables {
    NibbleMap part[4];
    constexpr TransformTables(bool key)
        : part{NibbleMap([key](uint8_t s) {
                   return sm4maps::inMap(sm4maps::spread(key, 0, sm4maps::post(s)));
               }),
               NibbleMap([key](uint8_t s) {
                   return sm4maps::inMap(sm4maps::spread(key, 1, sm4maps::post(s)));
               }),
               NibbleMap([key](uint8_t s) {
                   return sm4maps::inMap(sm4maps::spread(key, 2, sm4maps::post(s)));
               }),
               NibbleMap([key](uint8_t s) {
                   return sm4maps::inMap(sm4maps::spread(key, 3, sm4maps::post(s)));
               })} {}
};

// Where ShiftRows put each byte: byte p of the state comes out at kUnshift[p].
constexpr uint8_t kUnshift[16] = {0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3};

constexpr NibbleMap kIn(sm4maps::inMap);
constexpr NibbleMap kOut(sm4maps::outMap);
constexpr TransformTables kRound(false), kKey(true);
constexpr sm4x86::Rotations kRotations(kUnshift);

inline __m128i lowNibbles(__m128i x) { return _mm_and_si128(x, _mm_set1_epi8(0x0f)); }
inline __m128i highNibbles(__m128i x) {
    return _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0f));
}

inline __m128i apply(const NibbleMap &m, __m128i x) {
    return _mm_xor_si128(_mm_shuffle_epi8(sm4x86::loadConst(m.lo), lowNibbles(x)),
                         _mm_shuffle_epi8(sm4x86::loadConst(m.hi), highNibbles(x)));
}

struct AesLayer {
    static __m128i toDomain(__m128i x) { return apply(kIn, x); }
    static __m128i fromDomain(__m128i y) { return apply(kOut, y); }

    template <bool Key>
    static __m128i transform(__m128i u, __m128i a) {
        const TransformTables &t = Key ? kKey : kRound;
        const __m128i s = _mm_aesenclast_si128(u, _mm_setzero_si128());
        __m128i r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = _mm_shuffle_epi8(apply(t.part[k], s), sm4x86::loadConst(kRotations.mask[k]));
        return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(r[0], a), r[1]),
                             _mm_xor_si128(r[2], r[3]));
    }
};

constexpr Sm4Ops kOps = sm4x86::ops<AesLayer>();

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const Sm4Ops *sm4_aesni_ops() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3") ? &kOps : nullptr;
}

#else

const Sm4Ops *sm4_aesni_ops() { return nullptr; }

#endif
