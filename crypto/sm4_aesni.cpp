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

// The chain layout's shuffles (see AesLayer::chainTransform). Place 4c + j of the layout
// holds byte (j - c % 2) % 4 of its word; byte i of a SubBytes output is read at kOdd[i].
struct ChainMasks {
    static constexpr uint8_t kOdd[4] = {1, 5, 3, 7};
    alignas(16) uint8_t layout[16];
    alignas(16) uint8_t join[16];
    alignas(16) uint8_t rotation[4][16];
    constexpr ChainMasks() : layout{}, join{}, rotation{} {
        for (int p = 0; p < 16; ++p) {
            const int c = p / 4, j = p % 4;
            layout[p] = uint8_t((j - c % 2 + 4) % 4);
            join[p] = 0x80;
            for (int k = 0; k < 4; ++k) rotation[k][p] = kOdd[(j - c % 2 - k + 8) % 4];
        }
        for (int i = 0; i < 4; ++i) join[kOdd[i]] = uint8_t(i);
    }
};
constexpr ChainMasks kChain;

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

    // A lone word is kept as (w0 w1 w2 w3) in lanes 0 and 2 and (w3 w0 w1 w2) in lanes 1
    // and 3. ShiftRows then brings each of the four bytes to an odd place of the SubBytes
    // output (1, 5, 3, 7 for w0 to w3), where a 16-bit shift gives its high nibble with
    // nothing above it: the high nibbles need no mask. The rotations read those places alone
    // and write the layout again. a joins the first part before its rotation, placed where
    // the rotation reads (a is known rounds before), so the four rotated parts are summed in
    // two levels.
    static __m128i chainLayout(__m128i w) {
        return _mm_shuffle_epi8(w, sm4x86::loadConst(kChain.layout));
    }
    template <bool Key>
    static __m128i chainTransform(__m128i u, __m128i a) {
        const TransformTables &t = Key ? kKey : kRound;
        const __m128i early = _mm_shuffle_epi8(a, sm4x86::loadConst(kChain.join));
        const __m128i s = _mm_aesenclast_si128(u, _mm_setzero_si128());
        const __m128i lo = lowNibbles(s), hi = _mm_srli_epi16(s, 4);
        __m128i r[4];
        for (int k = 0; k < 4; ++k) {
            __m128i low = _mm_shuffle_epi8(sm4x86::loadConst(t.part[k].lo), lo);
            if (k == 0) low = _mm_xor_si128(low, early);
            r[k] = _mm_shuffle_epi8(
                _mm_xor_si128(low, _mm_shuffle_epi8(sm4x86::loadConst(t.part[k].hi), hi)),
                sm4x86::loadConst(kChain.rotation[k]));
        }
        // Keeps the compiler from chaining the parts one by one.
        __asm__("" : "+x"(r[0]), "+x"(r[1]), "+x"(r[2]), "+x"(r[3]));
        return _mm_xor_si128(_mm_xor_si128(r[0], r[1]), _mm_xor_si128(r[2], r[3]));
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
