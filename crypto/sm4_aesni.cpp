#include "sm4_blocks.h"

// Many SM4 blocks at once with the AES instructions. The SM4 S-box is an inversion in
// GF(2^8) between two affine maps, and so is the AES S-box in another representation of
// the same field; with the field isomorphism folded into them, the SM4 S-box becomes
//     S(x) = post(AESSubBytes(pre(x)))
// for two affine byte maps, which are applied as pairs of 16-entry nibble tables through
// byte shuffles. AESENCLAST with a zero round key is SubBytes after ShiftRows, so the
// input is first shuffled by the inverse of ShiftRows.
//
// Four blocks sit in four registers, transposed: register j holds word j of each block.
// Two groups of four run interleaved to keep the AES unit busy. CPUs without AES-NI and
// SSSE3 (checked at run time), and other architectures, use the portable code.

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace {

#define SM4_TARGET __attribute__((target("aes,ssse3")))

struct Consts {
    __m128i preLo, preHi, postLo, postHi, invShiftRows, nibble, bswap, rol8, rol16, rol24;
};

SM4_TARGET inline Consts makeConsts() {
    Consts c;
    c.preLo = _mm_setr_epi8(0x3e, (char)0xb2, 0x0e, (char)0x82, (char)0xbb, 0x37, (char)0x8b, 0x07,
                            (char)0xa1, 0x2d, (char)0x91, 0x1d, 0x24, (char)0xa8, 0x14, (char)0x98);
    c.preHi = _mm_setr_epi8(0x00, (char)0xdc, 0x2e, (char)0xf2, (char)0xc5, 0x19, (char)0xeb, 0x37,
                            0x08, (char)0xd4, 0x26, (char)0xfa, (char)0xcd, 0x11, (char)0xe3, 0x3f);
    c.postLo =
        _mm_setr_epi8(0x6c, (char)0xd4, (char)0xa6, 0x1e, 0x52, (char)0xea, (char)0x98, 0x20, 0x0b,
                      (char)0xb3, (char)0xc1, 0x79, 0x35, (char)0x8d, (char)0xff, 0x47);
    c.postHi =
        _mm_setr_epi8(0x00, (char)0xe0, 0x50, (char)0xb0, (char)0x9d, 0x7d, (char)0xcd, 0x2d,
                      (char)0xc0, 0x20, (char)0x90, 0x70, 0x5d, (char)0xbd, 0x0d, (char)0xed);
    c.invShiftRows = _mm_setr_epi8(0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3);
    c.nibble = _mm_set1_epi8(0x0f);
    c.bswap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    c.rol8 = _mm_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14);
    c.rol16 = _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    c.rol24 = _mm_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12);
    return c;
}

SM4_TARGET inline __m128i affine(__m128i x, __m128i lo, __m128i hi, __m128i nibble) {
    const __m128i l = _mm_and_si128(x, nibble);
    const __m128i h = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
    return _mm_xor_si128(_mm_shuffle_epi8(lo, l), _mm_shuffle_epi8(hi, h));
}

// T = L(tau(x)) on four words at once.
SM4_TARGET inline __m128i transformT(__m128i x, const Consts &c) {
    x = affine(x, c.preLo, c.preHi, c.nibble);
    x = _mm_shuffle_epi8(x, c.invShiftRows);
    x = _mm_aesenclast_si128(x, _mm_setzero_si128());
    x = affine(x, c.postLo, c.postHi, c.nibble);
    // L(b) = b ^ rol(b, 2) ^ rol(b, 10) ^ rol(b, 18) ^ rol(b, 24)
    //      = b ^ rol(b ^ rol(b, 8) ^ rol(b, 16), 2) ^ rol(b, 24)
    __m128i t = _mm_xor_si128(x, _mm_shuffle_epi8(x, c.rol8));
    t = _mm_xor_si128(t, _mm_shuffle_epi8(x, c.rol16));
    t = _mm_or_si128(_mm_slli_epi32(t, 2), _mm_srli_epi32(t, 30));
    return _mm_xor_si128(_mm_xor_si128(x, t), _mm_shuffle_epi8(x, c.rol24));
}

SM4_TARGET inline void load4(const unsigned char *in, __m128i x[4], const Consts &c) {
    const __m128i b0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)in), c.bswap);
    const __m128i b1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(in + 16)), c.bswap);
    const __m128i b2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(in + 32)), c.bswap);
    const __m128i b3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(in + 48)), c.bswap);
    const __m128i t0 = _mm_unpacklo_epi32(b0, b1), t1 = _mm_unpacklo_epi32(b2, b3);
    const __m128i t2 = _mm_unpackhi_epi32(b0, b1), t3 = _mm_unpackhi_epi32(b2, b3);
    x[0] = _mm_unpacklo_epi64(t0, t1);
    x[1] = _mm_unpackhi_epi64(t0, t1);
    x[2] = _mm_unpacklo_epi64(t2, t3);
    x[3] = _mm_unpackhi_epi64(t2, t3);
}

// Writes the blocks in the reversed word order (X35, X34, X33, X32).
SM4_TARGET inline void store4(unsigned char *out, const __m128i x[4], const Consts &c) {
    const __m128i t0 = _mm_unpacklo_epi32(x[3], x[2]), t1 = _mm_unpacklo_epi32(x[1], x[0]);
    const __m128i t2 = _mm_unpackhi_epi32(x[3], x[2]), t3 = _mm_unpackhi_epi32(x[1], x[0]);
    _mm_storeu_si128((__m128i *)out, _mm_shuffle_epi8(_mm_unpacklo_epi64(t0, t1), c.bswap));
    _mm_storeu_si128((__m128i *)(out + 16), _mm_shuffle_epi8(_mm_unpackhi_epi64(t0, t1), c.bswap));
    _mm_storeu_si128((__m128i *)(out + 32), _mm_shuffle_epi8(_mm_unpacklo_epi64(t2, t3), c.bswap));
    _mm_storeu_si128((__m128i *)(out + 48), _mm_shuffle_epi8(_mm_unpackhi_epi64(t2, t3), c.bswap));
}

#define SM4_ROUND4(a, b, c_, d, rk)                                                                \
    a = _mm_xor_si128(a, transformT(_mm_xor_si128(_mm_xor_si128(b, c_), _mm_xor_si128(d, rk)), c))

SM4_TARGET void sm4_blocks_aesni(const uint32_t sk[32], const unsigned char *in, unsigned char *out,
                                 size_t blocks) {
    const Consts c = makeConsts();
    while (blocks >= 8) {
        __m128i x[4], y[4];
        load4(in, x, c);
        load4(in + 64, y, c);
        for (int i = 0; i < 32; i += 4) {
            const __m128i k0 = _mm_set1_epi32(int(sk[i])), k1 = _mm_set1_epi32(int(sk[i + 1]));
            const __m128i k2 = _mm_set1_epi32(int(sk[i + 2])), k3 = _mm_set1_epi32(int(sk[i + 3]));
            SM4_ROUND4(x[0], x[1], x[2], x[3], k0);
            SM4_ROUND4(y[0], y[1], y[2], y[3], k0);
            SM4_ROUND4(x[1], x[2], x[3], x[0], k1);
            SM4_ROUND4(y[1], y[2], y[3], y[0], k1);
            SM4_ROUND4(x[2], x[3], x[0], x[1], k2);
            SM4_ROUND4(y[2], y[3], y[0], y[1], k2);
            SM4_ROUND4(x[3], x[0], x[1], x[2], k3);
            SM4_ROUND4(y[3], y[0], y[1], y[2], k3);
        }
        store4(out, x, c);
        store4(out + 64, y, c);
        in += 128;
        out += 128;
        blocks -= 8;
    }
    if (blocks >= 4) {
        __m128i x[4];
        load4(in, x, c);
        for (int i = 0; i < 32; i += 4) {
            SM4_ROUND4(x[0], x[1], x[2], x[3], _mm_set1_epi32(int(sk[i])));
            SM4_ROUND4(x[1], x[2], x[3], x[0], _mm_set1_epi32(int(sk[i + 1])));
            SM4_ROUND4(x[2], x[3], x[0], x[1], _mm_set1_epi32(int(sk[i + 2])));
            SM4_ROUND4(x[3], x[0], x[1], x[2], _mm_set1_epi32(int(sk[i + 3])));
        }
        store4(out, x, c);
        in += 64;
        out += 64;
        blocks -= 4;
    }
    if (blocks) sm4_blocks_generic(sk, in, out, blocks);
}

typedef void (*BlocksFn)(const uint32_t *, const unsigned char *, unsigned char *, size_t);

BlocksFn chooseBlocks() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3")) return sm4_blocks_aesni;
    return sm4_blocks_generic;
}

// Chosen on first use (never by a static initialiser that another one might outrun).
BlocksFn bestBlocks() {
    static const BlocksFn fn = chooseBlocks();
    return fn;
}

} // namespace

void sm4_blocks(const uint32_t sk[32], const unsigned char *in, unsigned char *out, size_t blocks) {
    bestBlocks()(sk, in, out, blocks);
}

bool sm4_blocks_accelerated() { return bestBlocks() != sm4_blocks_generic; }

#else

void sm4_blocks(const uint32_t sk[32], const unsigned char *in, unsigned char *out, size_t blocks) {
    sm4_blocks_generic(sk, in, out, blocks);
}

bool sm4_blocks_accelerated() { return false; }

#endif
