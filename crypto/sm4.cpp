#include "sm4.h"

#include "sm4_blocks.h"
#include "sm4_maps.h"
#include "sm_bytes.h"
#include "sm_wipe.h"

#include <atomic>
#include <cstring>

// No path indexes memory with key or data bits: the S-box is computed (sm4_maps.h), here
// with bit operations on several bytes at once, in the vector paths with the CPU's AES or
// GFNI instructions. The table below is the published S-box, kept as the reference that the
// computed one is checked against at compile time.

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

namespace {

constexpr bool computedSboxMatchesTable() {
    for (int x = 0; x < 256; ++x)
        if (sm4maps::sbox(uint8_t(x)) != SboxTable[x]) return false;
    return true;
}
static_assert(computedSboxMatchesTable(), "the computed S-box must be the published one");

} // namespace

const uint32_t FK[4] = {sm4maps::FKWords[0], sm4maps::FKWords[1], sm4maps::FKWords[2],
                        sm4maps::FKWords[3]};

const uint32_t CK[32] = {
    sm4maps::ck(0),  sm4maps::ck(1),  sm4maps::ck(2),  sm4maps::ck(3),  sm4maps::ck(4),
    sm4maps::ck(5),  sm4maps::ck(6),  sm4maps::ck(7),  sm4maps::ck(8),  sm4maps::ck(9),
    sm4maps::ck(10), sm4maps::ck(11), sm4maps::ck(12), sm4maps::ck(13), sm4maps::ck(14),
    sm4maps::ck(15), sm4maps::ck(16), sm4maps::ck(17), sm4maps::ck(18), sm4maps::ck(19),
    sm4maps::ck(20), sm4maps::ck(21), sm4maps::ck(22), sm4maps::ck(23), sm4maps::ck(24),
    sm4maps::ck(25), sm4maps::ck(26), sm4maps::ck(27), sm4maps::ck(28), sm4maps::ck(29),
    sm4maps::ck(30), sm4maps::ck(31),
};

// ---- The portable path ----
// The S-box on every byte of a word computed with bit operations: the inversion as x^254
// (four multiplications and three linear maps), between the two affine maps. One word is a
// block's round input; two blocks' words share a 64-bit word.

namespace {

// The byte b in every byte of a W.
template <class W>
constexpr W lanes(uint8_t b) {
    return W(~W(0)) / 0xff * b;
}

// 0xff in every byte whose bit j is set, else 0.
template <class W>
inline W bitMask(W x, int j) {
    const W m = (x >> j) & lanes<W>(1);
    return (m << 8) - m;
}

// A linear byte map as the images of the eight bits.
struct Columns {
    uint8_t c[8];
    template <class F>
    constexpr Columns(F f) : c{} {
        for (int j = 0; j < 8; ++j) c[j] = uint8_t(f(uint8_t(1 << j)) ^ f(0));
    }
};

template <class W>
inline W linearMap(W x, const Columns &f) {
    W y = 0;
    for (int j = 0; j < 8; ++j) y ^= bitMask(x, j) & lanes<W>(f.c[j]);
    return y;
}

// Multiplication in the AES field, bytewise.
template <class W>
inline W gfMul(W a, W b) {
    W r = 0;
    for (int i = 0; i < 8; ++i) {
        r ^= a & bitMask(b, i);
        a = W((a & lanes<W>(0x7f)) << 1) ^ (bitMask(a, 7) & lanes<W>(0x1b));
    }
    return r;
}

constexpr Columns kPre(sm4maps::pre);
constexpr Columns kAfterInv(sm4maps::afterInv);
constexpr Columns kSquare([](uint8_t x) { return sm4maps::gpow(x, 2); });
constexpr Columns kFourth([](uint8_t x) { return sm4maps::gpow(x, 4); });
constexpr Columns kSixteenth([](uint8_t x) { return sm4maps::gpow(x, 16); });

template <class W>
inline W sboxes(W x) {
    const W u = linearMap(x, kPre) ^ lanes<W>(sm4maps::pre(0));
    const W u2 = linearMap(u, kSquare);
    const W u3 = gfMul(u2, u);
    const W u12 = linearMap(u3, kFourth);
    const W u14 = gfMul(u12, u2);
    const W u15 = gfMul(u12, u3);
    const W u240 = linearMap(u15, kSixteenth);
    const W inv = gfMul(u240, u14);
    return linearMap(inv, kAfterInv) ^ lanes<W>(sm4maps::afterInv(0));
}

using smbytes::load_be32;
using smbytes::rol;
using smbytes::store_be32;

// tau: the S-box on each byte of a word.
inline uint32_t sm4Sbox(uint32_t a) { return sboxes(a); }

inline uint32_t linearL(uint32_t b) { return b ^ rol(b, 2) ^ rol(b, 10) ^ rol(b, 18) ^ rol(b, 24); }

// T = L(tau(x)).
inline uint32_t sm4Lt(uint32_t x) { return linearL(sm4Sbox(x)); }

inline uint32_t sm4F(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3, uint32_t rk) {
    return x0 ^ sm4Lt(x1 ^ x2 ^ x3 ^ rk);
}

// L' of the key expansion after tau.
inline uint32_t sm4CalciRK(uint32_t ka) {
    const uint32_t b = sm4Sbox(ka);
    return b ^ rol(b, 13) ^ rol(b, 23);
}

// The round of two blocks at once: both S-box words in one 64-bit word.
inline void sm4F2(uint32_t &a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t &b0, uint32_t b1,
                  uint32_t b2, uint32_t b3, uint32_t rk) {
    const uint64_t s = sboxes((uint64_t(a1 ^ a2 ^ a3 ^ rk) << 32) | uint64_t(b1 ^ b2 ^ b3 ^ rk));
    a0 ^= linearL(uint32_t(s >> 32));
    b0 ^= linearL(uint32_t(s));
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

// One block.
void sm4_one_round(const uint32_t sk[32], const unsigned char input[16], unsigned char output[16]) {
    uint32_t x0 = load_be32(input), x1 = load_be32(input + 4);
    uint32_t x2 = load_be32(input + 8), x3 = load_be32(input + 12);
    sm4_words(sk, x0, x1, x2, x3);
    store_be32(output, x0);
    store_be32(output + 4, x1);
    store_be32(output + 8, x2);
    store_be32(output + 12, x3);
}

void portableExpandKey(uint32_t sk[32], const unsigned char key[16]) {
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

void portableBlocks(const uint32_t sk[32], const unsigned char *in, unsigned char *out,
                    size_t blocks) {
    for (; blocks >= 2; blocks -= 2, in += 32, out += 32) {
        uint32_t a0 = load_be32(in), a1 = load_be32(in + 4);
        uint32_t a2 = load_be32(in + 8), a3 = load_be32(in + 12);
        uint32_t b0 = load_be32(in + 16), b1 = load_be32(in + 20);
        uint32_t b2 = load_be32(in + 24), b3 = load_be32(in + 28);
        for (int i = 0; i < 32; i += 4) {
            sm4F2(a0, a1, a2, a3, b0, b1, b2, b3, sk[i]);
            sm4F2(a1, a2, a3, a0, b1, b2, b3, b0, sk[i + 1]);
            sm4F2(a2, a3, a0, a1, b2, b3, b0, b1, sk[i + 2]);
            sm4F2(a3, a0, a1, a2, b3, b0, b1, b2, sk[i + 3]);
        }
        store_be32(out, a3);
        store_be32(out + 4, a2);
        store_be32(out + 8, a1);
        store_be32(out + 12, a0);
        store_be32(out + 16, b3);
        store_be32(out + 20, b2);
        store_be32(out + 24, b1);
        store_be32(out + 28, b0);
    }
    if (blocks) sm4_one_round(sk, in, out);
}

// Each block depends on the one before: one block at a time, the chaining value kept in
// registers as four words.
void portableCbcEncrypt(const uint32_t sk[32], unsigned char iv[16], const unsigned char *input,
                        unsigned char *output, size_t blocks) {
    uint32_t c0 = load_be32(iv), c1 = load_be32(iv + 4), c2 = load_be32(iv + 8),
             c3 = load_be32(iv + 12);
    for (; blocks; --blocks, input += 16, output += 16) {
        c0 ^= load_be32(input);
        c1 ^= load_be32(input + 4);
        c2 ^= load_be32(input + 8);
        c3 ^= load_be32(input + 12);
        sm4_words(sk, c0, c1, c2, c3);
        store_be32(output, c0);
        store_be32(output + 4, c1);
        store_be32(output + 8, c2);
        store_be32(output + 12, c3);
    }
    store_be32(iv, c0);
    store_be32(iv + 4, c1);
    store_be32(iv + 8, c2);
    store_be32(iv + 12, c3);
}

void portableCbcEncryptChains(const uint32_t sk[32], sm4_cbc_chain *chains, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (chains[i].blocks)
            portableCbcEncrypt(sk, chains[i].iv, chains[i].input, chains[i].output,
                               chains[i].blocks);
}

constexpr Sm4Ops kPortable{portableExpandKey, portableBlocks, portableCbcEncrypt,
                           portableCbcEncryptChains};

// ---- Choosing the implementation ----

// The run-time choice, made on first use (never by a static initialiser that another one
// might outrun): GFNI, else the AES instructions, else the portable path.
const Sm4Ops &best() {
    static const Sm4Ops *const b = [] {
        if (const Sm4Ops *g = sm4_gfni_ops()) return g;
        if (const Sm4Ops *a = sm4_aesni_ops()) return a;
        return &kPortable;
    }();
    return *b;
}

std::atomic<const Sm4Ops *> g_forced{nullptr};

const Sm4Ops *opsOf(Sm4Impl impl) {
    switch (impl) {
    case Sm4Impl::Auto: return &best();
    case Sm4Impl::Portable: return &kPortable;
    case Sm4Impl::AesNi: return sm4_aesni_ops();
    case Sm4Impl::Gfni: return sm4_gfni_ops();
    }
    return nullptr;
}

} // namespace

const Sm4Ops &sm4_portable_ops() { return kPortable; }

const Sm4Ops &sm4_ops() {
    const Sm4Ops *forced = g_forced.load(std::memory_order_acquire);
    return forced ? *forced : best();
}

bool sm4_force_impl(Sm4Impl impl) {
    const Sm4Ops *ops = opsOf(impl);
    if (!ops) return false;
    g_forced.store(impl == Sm4Impl::Auto ? nullptr : ops, std::memory_order_release);
    return true;
}

Sm4Impl sm4_active_impl() {
    const Sm4Ops *ops = &sm4_ops();
    if (ops == &kPortable) return Sm4Impl::Portable;
    if (ops == sm4_gfni_ops()) return Sm4Impl::Gfni;
    return Sm4Impl::AesNi;
}

const char *sm4_impl_name(Sm4Impl impl) {
    switch (impl) {
    case Sm4Impl::Auto: return "auto";
    case Sm4Impl::Portable: return "portable";
    case Sm4Impl::AesNi: return "aes-ni";
    case Sm4Impl::Gfni: return "gfni";
    }
    return "?";
}

// ---- The public functions ----

void sm4_setkey_enc(sm4_key_schedule *ctx, const unsigned char key[16]) {
    sm4_ops().expandKey(ctx->sk, key);
}

void sm4_setkey_dec(sm4_key_schedule *ctx, const unsigned char key[16]) {
    sm4_ops().expandKey(ctx->sk, key);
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
    sm4_ops().blocks(ctx->sk, input, output, size_t(length) / 16);
    return 0;
}

int sm4_crypt_cbc(const sm4_key_schedule *ctx, int mode, int length, unsigned char iv[16],
                  const unsigned char *input, unsigned char *output) {
    if (length < 0 || (length & 15)) return -1;
    size_t blocks = size_t(length) / 16;
    const Sm4Ops &ops = sm4_ops();
    if (mode == SM4_ENCRYPT) {
        if (blocks) ops.cbcEncrypt(ctx->sk, iv, input, output, blocks);
        return 0;
    }

    // Decryption runs across blocks: decrypt a chunk at once, then XOR each block with
    // the cipher block before it. The chunk's cipher text is kept first, for in-place use.
    constexpr size_t Chunk = 64;
    unsigned char saved[Chunk * 16];
    unsigned char plain[Chunk * 16];
    size_t used = 0;
    while (blocks) {
        const size_t n = blocks < Chunk ? blocks : Chunk;
        used = n > used ? n : used;
        std::memcpy(saved, input, n * 16);
        ops.blocks(ctx->sk, saved, plain, n);
        for (int i = 0; i < 16; ++i) output[i] = plain[i] ^ iv[i];
        for (size_t b = 1; b < n; ++b)
            for (int i = 0; i < 16; ++i)
                output[b * 16 + i] = plain[b * 16 + i] ^ saved[(b - 1) * 16 + i];
        std::memcpy(iv, saved + (n - 1) * 16, 16);
        input += n * 16;
        output += n * 16;
        blocks -= n;
    }
    sm_wipe(plain, used * 16);
    return 0;
}

void sm4_encrypt_cbc_chains(const sm4_key_schedule *ctx, sm4_cbc_chain *chains, size_t count) {
    if (chains && count) sm4_ops().cbcEncryptChains(ctx->sk, chains, count);
}

int sm4_unpadded_length(const unsigned char *plain, int length) {
    if (!plain || length < 16 || length % 16) return -1;
    const unsigned pad = plain[length - 1];
    unsigned bad = unsigned(pad == 0) | unsigned(pad > 16);
    for (unsigned i = 1; i <= 16; ++i) {
        const unsigned inPad = unsigned(i <= pad);
        bad |= inPad & unsigned(plain[length - int(i)] != pad);
    }
    const int n = length - int(pad);
    return bad || n <= 0 ? -1 : n;
}
