/*
 * Computes SM3 digests and HMAC-SM3 in a context the caller owns. A hash runs as starts, any
 * number of updates, then finish; each update passes whole 64-byte blocks to the compression loop
 * and keeps the rest in the context's buffer, and finish pads through that same update. HMAC runs
 * two such hashes one after the other in a single context, whose stored pads carry the key from
 * its starts to its finish. The compression body is written once and built for two instruction
 * sets, with the choice between them made at the first block processed.
 */
#include "sm3.h"

#include "sm_bytes.h"
#include "sm_wipe.h"

#include <cstdio>
#include <cstring>

// The padding's one set bit, then zeros. A message needs between 1 and 64 of these bytes, so the
// table is exactly long enough.
const unsigned char sm3_padding[64] = {0x80};

namespace {

using smbytes::load_be32;
using smbytes::rol;
using smbytes::store_be32;

inline uint32_t P0(uint32_t x) { return x ^ rol(x, 9) ^ rol(x, 17); }
inline uint32_t P1(uint32_t x) { return x ^ rol(x, 15) ^ rol(x, 23); }

// T_j rotated left by j mod 32, precomputed.
constexpr uint32_t rotl_c(uint32_t x, int n) { return n ? (x << n) | (x >> (32 - n)) : x; }
// At j = 0 and j = 32 the rotation count is 0; rotl_c returns the word as it is there, because
// shifting a 32-bit value by 32 is undefined.
constexpr uint32_t Tj(int j) { return rotl_c(j < 16 ? 0x79cc4519u : 0x7a879d8au, j % 32); }

#define SM3_K(j) Tj(j)

#define FF0(x, y, z) ((x) ^ (y) ^ (z))
#define GG0(x, y, z) ((x) ^ (y) ^ (z))
#define FF1(x, y, z) (((x) & (y)) | (((x) | (y)) & (z)))
// Bitwise choice: where x is 1 the result is y, else z. With x = 1, y ^ z flips z into y; with x =
// 0 the mask leaves z.
#define GG1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))

// Message expansion, one word.
#define EXPAND(j) (P1(W[(j)-16] ^ W[(j)-9] ^ rol(W[(j)-3], 15)) ^ rol(W[(j)-13], 7) ^ W[(j)-6])

// One round. It also expands the word that round j + 4 first needs: spread over the
// rounds, the expansion fills the gaps of their dependency chains. Registers are renamed
// instead of moved: the caller rotates the arguments.
#define SM3_ROUND(FF, GG, A, B, C, D, E, F, G, H, j)                                               \
    do {                                                                                           \
        if ((j) + 4 >= 16) W[(j) + 4] = EXPAND((j) + 4);                                           \
        const uint32_t a12 = rol(A, 12);                                                           \
        const uint32_t ss1 = rol(a12 + E + SM3_K(j), 7);                                           \
        const uint32_t ss2 = ss1 ^ a12;                                                            \
        const uint32_t tt1 = FF(A, B, C) + D + ss2 + (W[j] ^ W[(j) + 4]);                          \
        const uint32_t tt2 = GG(E, F, G) + H + ss1 + W[j];                                         \
        B = rol(B, 9);                                                                             \
        D = tt1;                                                                                   \
        F = rol(F, 19);                                                                            \
        H = P0(tt2);                                                                               \
    } while (0)

// Each round leaves its new A in D and its new E in H, so the next call names those first. After
// four rounds the names are back where they began, which lets these groups follow one another with
// no moves.
#define SM3_ROUND4(FF, GG, j)                                                                      \
    SM3_ROUND(FF, GG, A, B, C, D, E, F, G, H, (j));                                                \
    SM3_ROUND(FF, GG, D, A, B, C, H, E, F, G, (j) + 1);                                            \
    SM3_ROUND(FF, GG, C, D, A, B, G, H, E, F, (j) + 2);                                            \
    SM3_ROUND(FF, GG, B, C, D, A, F, G, H, E, (j) + 3)

// Vectorisation is kept off: the compiler's two-word vectors over the expansion read back
// words just stored one by one, and the stalled store forwarding halves the speed.
#if defined(__GNUC__) && !defined(__clang__)
#define SM3_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#else
#define SM3_NO_VECTORIZE
#endif

// Forced inlining makes the body part of each caller, so it is compiled with that caller's target
// options.
inline __attribute__((always_inline)) void sm3_blocks(uint32_t state[8], const unsigned char *data,
                                                      size_t blocks) {
    // Round j reads W[j + 4], so round 63 needs W[67]. Rounds 0 to 11 use only loaded words; round
    // 12 is the first to expand one, W[16].
    uint32_t W[68];
    while (blocks--) {
        for (int j = 0; j < 16; ++j) W[j] = load_be32(data + 4 * j);

        uint32_t A = state[0], B = state[1], C = state[2], D = state[3];
        uint32_t E = state[4], F = state[5], G = state[6], H = state[7];

        SM3_ROUND4(FF0, GG0, 0);
        SM3_ROUND4(FF0, GG0, 4);
        SM3_ROUND4(FF0, GG0, 8);
        SM3_ROUND4(FF0, GG0, 12);
        SM3_ROUND4(FF1, GG1, 16);
        SM3_ROUND4(FF1, GG1, 20);
        SM3_ROUND4(FF1, GG1, 24);
        SM3_ROUND4(FF1, GG1, 28);
        SM3_ROUND4(FF1, GG1, 32);
        SM3_ROUND4(FF1, GG1, 36);
        SM3_ROUND4(FF1, GG1, 40);
        SM3_ROUND4(FF1, GG1, 44);
        SM3_ROUND4(FF1, GG1, 48);
        SM3_ROUND4(FF1, GG1, 52);
        SM3_ROUND4(FF1, GG1, 56);
        SM3_ROUND4(FF1, GG1, 60);

        state[0] ^= A;
        state[1] ^= B;
        state[2] ^= C;
        state[3] ^= D;
        state[4] ^= E;
        state[5] ^= F;
        state[6] ^= G;
        state[7] ^= H;
        data += 64;
    }
    sm_wipe(W, sizeof(W));
}

SM3_NO_VECTORIZE void sm3_process_generic(uint32_t state[8], const unsigned char *data,
                                          size_t blocks) {
    sm3_blocks(state, data, blocks);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same code where the CPU has BMI2: three-operand rotations save a copy per rotation.
SM3_NO_VECTORIZE __attribute__((target("bmi2"))) void
sm3_process_bmi2(uint32_t state[8], const unsigned char *data, size_t blocks) {
    sm3_blocks(state, data, blocks);
}

typedef void (*ProcessFn)(uint32_t *, const unsigned char *, size_t);

ProcessFn chooseProcess() {
    // A hash may be asked for by a static initialiser, before the runtime has filled in its CPU
    // data, so that is done explicitly before the query.
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") ? sm3_process_bmi2 : sm3_process_generic;
}
#endif

void sm3_process(uint32_t state[8], const unsigned char *data, size_t blocks) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Chosen on first use (never by a static initialiser that another one might outrun).
    static const ProcessFn best = chooseProcess();
    best(state, data, blocks);
#else
    sm3_process_generic(state, data, blocks);
#endif
}

} // namespace

// The buffer and the HMAC pads are left alone: with a zero total no buffered byte counts, and
// sm3_hmac_finish needs opad to survive this call.
void sm3_starts(sm3_hash_state *ctx) {
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x7380166F;
    ctx->state[1] = 0x4914B2B9;
    ctx->state[2] = 0x172442D7;
    ctx->state[3] = 0xDA8A0600;
    ctx->state[4] = 0xA96F30BC;
    ctx->state[5] = 0x163138AA;
    ctx->state[6] = 0xE38DEE4D;
    ctx->state[7] = 0xB0FB0E4E;
}

void sm3_update(sm3_hash_state *ctx, const unsigned char *input, int length) {
    if (length <= 0 || !input) return;
    size_t ilen = size_t(length);
    // The buffer's fill level is not stored but follows from the byte count: after 100 bytes, left
    // is 36 and fill 28. A wrap of the low word does no harm, as 2^32 is a multiple of 64.
    const size_t left = ctx->total[0] & 0x3F;
    const size_t fill = 64 - left;

    ctx->total[0] += uint32_t(length);
    // An unsigned sum smaller than its addend has wrapped: 0xFFFFFFF0 + 0x20 gives 0x10, so one is
    // carried.
    if (ctx->total[0] < uint32_t(length)) ctx->total[1]++;

    if (left && ilen >= fill) {
        std::memcpy(ctx->buffer + left, input, fill);
        sm3_process(ctx->state, ctx->buffer, 1);
        input += fill;
        ilen -= fill;
    } else if (left) {
        std::memcpy(ctx->buffer + left, input, ilen);
        // Falling through would copy the same input again, over the start of the buffer.
        return;
    }
    if (ilen >= 64) {
        sm3_process(ctx->state, input, ilen / 64);
        input += ilen & ~size_t(63);
        ilen &= 63;
    }
    // The buffer is empty by now, so the tail goes to its start.
    if (ilen) std::memcpy(ctx->buffer, input, ilen);
}

void sm3_finish(sm3_hash_state *ctx, unsigned char output[32]) {
    // Message length in bits, the 64-bit byte count times 8. It must be taken before padding,
    // since sm3_update counts the padding bytes too.
    const uint32_t high = (ctx->total[0] >> 29) | (ctx->total[1] << 3);
    const uint32_t low = ctx->total[0] << 3;
    unsigned char msglen[8];
    store_be32(msglen, high);
    store_be32(msglen + 4, low);

    const uint32_t last = ctx->total[0] & 0x3F;
    // Pads to 56 mod 64, leaving room for the 8 length bytes. With last = 3, 53 bytes reach 56;
    // with last = 60 the length no longer fits, and 60 bytes run on to 56 in a further block.
    const uint32_t padn = (last < 56) ? (56 - last) : (120 - last);
    sm3_update(ctx, sm3_padding, int(padn));
    // These 8 bytes complete the final block, so the state is the digest once this returns.
    sm3_update(ctx, msglen, 8);

    for (int i = 0; i < 8; ++i) store_be32(output + 4 * i, ctx->state[i]);
}

void sm3(const unsigned char *input, int length, unsigned char output[32]) {
    sm3_hash_state ctx;
    sm3_starts(&ctx);
    sm3_update(&ctx, input, length);
    sm3_finish(&ctx, output);
    sm_wipe(&ctx, sizeof(ctx));
}

// The output is written only on success; a null path counts as a file that cannot be opened.
int sm3_file(const char *path, unsigned char output[32]) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 1;
    sm3_hash_state ctx;
    unsigned char buf[1024];
    size_t n;
    sm3_starts(&ctx);
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) sm3_update(&ctx, buf, int(n));
    // fread returns 0 both at the end and on an error; only the stream can tell which, and it must
    // be asked before it is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        sm_wipe(&ctx, sizeof(ctx));
        sm_wipe(buf, sizeof(buf));
        return 2;
    }
    sm3_finish(&ctx, output);
    sm_wipe(&ctx, sizeof(ctx));
    sm_wipe(buf, sizeof(buf));
    return 0;
}

void sm3_hmac_starts(sm3_hash_state *ctx, const unsigned char *key, int keylen) {
    unsigned char sum[32];
    // A key of exactly 64 bytes is used as it is; only longer ones are replaced by their digest.
    if (keylen > 64) {
        sm3(key, keylen, sum);
        keylen = 32;
        key = sum;
    }
    // Filling the pads first amounts to extending the key with zeros: for a 16-byte key, bytes 16
    // to 63 stay 0x36 and 0x5C.
    std::memset(ctx->ipad, 0x36, 64);
    std::memset(ctx->opad, 0x5C, 64);
    for (int i = 0; i < keylen; ++i) {
        ctx->ipad[i] ^= key[i];
        ctx->opad[i] ^= key[i];
    }
    sm3_starts(ctx);
    sm3_update(ctx, ctx->ipad, 64);
    // Wiped last, because key may point into sum until the pads are built.
    sm_wipe(sum, sizeof(sum));
}

void sm3_hmac_update(sm3_hash_state *ctx, const unsigned char *input, int length) {
    sm3_update(ctx, input, length);
}

// The inner digest is moved out first, since restarting the context for the outer hash overwrites
// its state.
void sm3_hmac_finish(sm3_hash_state *ctx, unsigned char output[32]) {
    unsigned char inner[32];
    sm3_finish(ctx, inner);
    sm3_starts(ctx);
    sm3_update(ctx, ctx->opad, 64);
    sm3_update(ctx, inner, 32);
    sm3_finish(ctx, output);
    sm_wipe(inner, sizeof(inner));
}

void sm3_hmac(const unsigned char *key, int keylen, const unsigned char *input, int length,
              unsigned char output[32]) {
    sm3_hash_state ctx;
    sm3_hmac_starts(&ctx, key, keylen);
    sm3_hmac_update(&ctx, input, length);
    sm3_hmac_finish(&ctx, output);
    // The pads are the key XORed with a constant, so the context is as secret as the key.
    sm_wipe(&ctx, sizeof(ctx));
}
