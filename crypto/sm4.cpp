#include "sm4.h"

#include "sm4_blocks.h"
#include "sm_wipe.h"

#include <array>
#include <cstring>

// constexpr, so that the round tables below are made at compile time from it.
constexpr unsigned char SboxTable[256] = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48};

const uint32_t FK[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

namespace {

constexpr uint32_t rotl_c(uint32_t x, int n) { return n ? (x << n) | (x >> (32 - n)) : x; }

// CK: byte j of word i is (4i + j) * 7 mod 256.
constexpr std::array<uint32_t, 32> makeCK() {
    std::array<uint32_t, 32> ck{};
    for (int i = 0; i < 32; ++i) {
        uint32_t w = 0;
        for (int j = 0; j < 4; ++j) w = (w << 8) | uint32_t(((4 * i + j) * 7) & 0xFF);
        ck[i] = w;
    }
    return ck;
}
constexpr std::array<uint32_t, 32> kCK = makeCK();

} // namespace

const uint32_t CK[32] = {
    kCK[0],  kCK[1],  kCK[2],  kCK[3],  kCK[4],  kCK[5],  kCK[6],  kCK[7],
    kCK[8],  kCK[9],  kCK[10], kCK[11], kCK[12], kCK[13], kCK[14], kCK[15],
    kCK[16], kCK[17], kCK[18], kCK[19], kCK[20], kCK[21], kCK[22], kCK[23],
    kCK[24], kCK[25], kCK[26], kCK[27], kCK[28], kCK[29], kCK[30], kCK[31],
};

namespace {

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

inline unsigned char sm4Sbox(unsigned char in) { return SboxTable[in]; }

inline uint32_t tau(uint32_t a) {
    return (uint32_t(sm4Sbox(a >> 24)) << 24) | (uint32_t(sm4Sbox((a >> 16) & 0xFF)) << 16) |
           (uint32_t(sm4Sbox((a >> 8) & 0xFF)) << 8) | uint32_t(sm4Sbox(a & 0xFF));
}

// L' of the key expansion.
inline uint32_t sm4CalciRK(uint32_t ka) {
    const uint32_t b = tau(ka);
    return b ^ rol(b, 13) ^ rol(b, 23);
}

// Round tables: S-box and the linear transform L combined, one table per byte position.
struct RoundTables {
    uint32_t t[4][256];
};

constexpr RoundTables makeTables() {
    RoundTables r{};
    for (int x = 0; x < 256; ++x) {
        const uint32_t b = uint32_t(SboxTable[x]) << 24;
        const uint32_t l = b ^ rotl_c(b, 2) ^ rotl_c(b, 10) ^ rotl_c(b, 18) ^ rotl_c(b, 24);
        r.t[0][x] = l;
        r.t[1][x] = rotl_c(l, 24);
        r.t[2][x] = rotl_c(l, 16);
        r.t[3][x] = rotl_c(l, 8);
    }
    return r;
}

constexpr RoundTables kT = makeTables();

// T = L(tau(x)) through the combined tables.
inline uint32_t sm4Lt(uint32_t x) {
    return kT.t[0][x >> 24] ^ kT.t[1][(x >> 16) & 0xFF] ^ kT.t[2][(x >> 8) & 0xFF] ^
           kT.t[3][x & 0xFF];
}

inline uint32_t sm4F(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3, uint32_t rk) {
    return x0 ^ sm4Lt(x1 ^ x2 ^ x3 ^ rk);
}

// The 32 rounds over one block held as four words; the result comes back in the
// reversed order (X35, X34, X33, X32).
inline void sm4_words(const uint32_t sk[32], uint32_t &x0, uint32_t &x1, uint32_t &x2,
                      uint32_t &x3) {
    for (int i = 0; i < 32; i += 4) {
        x0 = sm4F(x0, x1, x2, x3, sk[i]);
        x1 = sm4F(x1, x2, x3, x0, sk[i + 1]);
        x2 = sm4F(x2, x3, x0, x1, sk[i + 2]);
        x3 = sm4F(x3, x0, x1, x2, sk[i + 3]);
    }
    uint32_t t = x0;
    x0 = x3;
    x3 = t;
    t = x1;
    x1 = x2;
    x2 = t;
}

void sm4_setkey(uint32_t sk[32], const unsigned char key[16]) {
    uint32_t k[4];
    for (int i = 0; i < 4; ++i) k[i] = load_be32(key + 4 * i) ^ FK[i];
    for (int i = 0; i < 32; ++i) {
        const uint32_t rk = k[0] ^ sm4CalciRK(k[1] ^ k[2] ^ k[3] ^ CK[i]);
        sk[i] = rk;
        k[0] = k[1];
        k[1] = k[2];
        k[2] = k[3];
        k[3] = rk;
    }
    sm_wipe(k, sizeof(k));
}

} // namespace

void sm4_one_round(const uint32_t sk[32], const unsigned char input[16], unsigned char output[16]) {
    uint32_t x0 = load_be32(input), x1 = load_be32(input + 4);
    uint32_t x2 = load_be32(input + 8), x3 = load_be32(input + 12);
    sm4_words(sk, x0, x1, x2, x3);
    store_be32(output, x0);
    store_be32(output + 4, x1);
    store_be32(output + 8, x2);
    store_be32(output + 12, x3);
}

void sm4_blocks_generic(const uint32_t sk[32], const unsigned char *in, unsigned char *out,
                        size_t blocks) {
    // Two blocks interleaved: independent chains keep more of the core busy.
    while (blocks >= 2) {
        uint32_t a0 = load_be32(in), a1 = load_be32(in + 4);
        uint32_t a2 = load_be32(in + 8), a3 = load_be32(in + 12);
        uint32_t b0 = load_be32(in + 16), b1 = load_be32(in + 20);
        uint32_t b2 = load_be32(in + 24), b3 = load_be32(in + 28);
        for (int i = 0; i < 32; i += 4) {
            a0 = sm4F(a0, a1, a2, a3, sk[i]);
            b0 = sm4F(b0, b1, b2, b3, sk[i]);
            a1 = sm4F(a1, a2, a3, a0, sk[i + 1]);
            b1 = sm4F(b1, b2, b3, b0, sk[i + 1]);
            a2 = sm4F(a2, a3, a0, a1, sk[i + 2]);
            b2 = sm4F(b2, b3, b0, b1, sk[i + 2]);
            a3 = sm4F(a3, a0, a1, a2, sk[i + 3]);
            b3 = sm4F(b3, b0, b1, b2, sk[i + 3]);
        }
        store_be32(out, a3);
        store_be32(out + 4, a2);
        store_be32(out + 8, a1);
        store_be32(out + 12, a0);
        store_be32(out + 16, b3);
        store_be32(out + 20, b2);
        store_be32(out + 24, b1);
        store_be32(out + 28, b0);
        in += 32;
        out += 32;
        blocks -= 2;
    }
    if (blocks) sm4_one_round(sk, in, out);
}

void sm4_setkey_enc(sm4_key_schedule *ctx, const unsigned char key[16]) {
    sm4_setkey(ctx->sk, key);
}

void sm4_setkey_dec(sm4_key_schedule *ctx, const unsigned char key[16]) {
    sm4_setkey(ctx->sk, key);
    for (int i = 0; i < 16; ++i) {
        const uint32_t t = ctx->sk[i];
        ctx->sk[i] = ctx->sk[31 - i];
        ctx->sk[31 - i] = t;
    }
}

int sm4_crypt_ecb(const sm4_key_schedule *ctx, int mode, int length, const unsigned char *input,
                  unsigned char *output) {
    (void)mode;
    if (length < 0 || (length & 15)) return -1;
    if (length) sm4_blocks(ctx->sk, input, output, size_t(length) / 16);
    return 0;
}

int sm4_crypt_cbc(const sm4_key_schedule *ctx, int mode, int length, unsigned char iv[16],
                  const unsigned char *input, unsigned char *output) {
    if (length < 0 || (length & 15)) return -1;
    size_t blocks = size_t(length) / 16;
    if (mode == SM4_ENCRYPT) {
        // Each block depends on the one before: one block at a time, the chaining value
        // kept in registers as four words.
        uint32_t c0 = load_be32(iv), c1 = load_be32(iv + 4), c2 = load_be32(iv + 8),
                 c3 = load_be32(iv + 12);
        while (blocks--) {
            c0 ^= load_be32(input);
            c1 ^= load_be32(input + 4);
            c2 ^= load_be32(input + 8);
            c3 ^= load_be32(input + 12);
            sm4_words(ctx->sk, c0, c1, c2, c3);
            store_be32(output, c0);
            store_be32(output + 4, c1);
            store_be32(output + 8, c2);
            store_be32(output + 12, c3);
            input += 16;
            output += 16;
        }
        store_be32(iv, c0);
        store_be32(iv + 4, c1);
        store_be32(iv + 8, c2);
        store_be32(iv + 12, c3);
        return 0;
    }

    // Decryption runs across blocks: decrypt a chunk at once, then XOR each block with
    // the cipher block before it. The chunk's cipher text is kept first, for in-place use.
    constexpr size_t Chunk = 64;
    unsigned char saved[Chunk * 16];
    unsigned char plain[Chunk * 16];
    while (blocks) {
        const size_t n = blocks < Chunk ? blocks : Chunk;
        std::memcpy(saved, input, n * 16);
        sm4_blocks(ctx->sk, saved, plain, n);
        for (int i = 0; i < 16; ++i) output[i] = plain[i] ^ iv[i];
        for (size_t b = 1; b < n; ++b)
            for (int i = 0; i < 16; ++i)
                output[b * 16 + i] = plain[b * 16 + i] ^ saved[(b - 1) * 16 + i];
        std::memcpy(iv, saved + (n - 1) * 16, 16);
        input += n * 16;
        output += n * 16;
        blocks -= n;
    }
    sm_wipe(plain, sizeof(plain));
    return 0;
}
