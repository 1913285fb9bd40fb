#include "sm2.h"

#include "sm_wipe.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

// Inside, a number is four 64-bit words, least significant first. Field elements are kept
// in Montgomery form with a reduction that uses the special form of the SM2 prime; numbers
// modulo n use general Montgomery multiplication.
//
// Three ways to multiply a point:
// - secret scalar times any point (ECDH): the co-Z Montgomery ladder over a fixed number
//   of bits, registers swapped by masks;
// - secret scalar times G (key making, signing): sixty-four additions from a table made
//   once, every entry of a window read and the wanted one kept by a mask;
// - public scalars (verification): interleaved window NAFs, free to branch.
// Everything that touches a secret runs without branches or table indexes on it, and its
// inversions are fixed exponentiations.

namespace {

typedef unsigned __int128 u128;

// Add and subtract with carry: the intrinsics give adc/sbb chains on x86-64.
#if defined(__x86_64__)
inline unsigned char ADC(unsigned char c, uint64_t a, uint64_t b, uint64_t *out) {
    unsigned long long o;
    c = _addcarry_u64(c, a, b, &o);
    *out = o;
    return c;
}
inline unsigned char SBB(unsigned char c, uint64_t a, uint64_t b, uint64_t *out) {
    unsigned long long o;
    c = _subborrow_u64(c, a, b, &o);
    *out = o;
    return c;
}
#else
inline unsigned char ADC(unsigned char c, uint64_t a, uint64_t b, uint64_t *out) {
    const u128 t = (u128)a + b + c;
    *out = (uint64_t)t;
    return (unsigned char)(t >> 64);
}
inline unsigned char SBB(unsigned char c, uint64_t a, uint64_t b, uint64_t *out) {
    const u128 t = (u128)a - b - c;
    *out = (uint64_t)t;
    return (unsigned char)((t >> 64) & 1);
}
#endif

const uint64_t kP[4] = {0xffffffffffffffffull, 0xffffffff00000000ull, 0xffffffffffffffffull,
                        0xfffffffeffffffffull};
const uint64_t kN[4] = {0x53bbf40939d54123ull, 0x7203df6b21c6052bull, 0xffffffffffffffffull,
                        0xfffffffeffffffffull};
// -n^-1 mod 2^64 and 2^512 mod n, for Montgomery multiplication modulo n.
const uint64_t kN0 = 0x327f9e8872350975ull;
const uint64_t kRRn[4] = {0x901192af7c114f20ull, 0x3464504ade6fa2faull, 0x620fc84c3affe0d4ull,
                          0x1eb5e412a22b3d3bull};

// ---- conversions ----

void vli_fromBytes(uint64_t r[4], const unsigned char *b) {
    for (int i = 0; i < 4; ++i) {
        uint64_t w = 0;
        for (int j = 7; j >= 0; --j) w = (w << 8) | b[8 * i + j];
        r[i] = w;
    }
}

void vli_toBytes(unsigned char *b, const uint64_t a[4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) b[8 * i + j] = (unsigned char)(a[i] >> (8 * j));
}

// ---- plain 256-bit helpers ----

inline void vli_clear(uint64_t r[4]) { r[0] = r[1] = r[2] = r[3] = 0; }

inline void vli_set(uint64_t r[4], const uint64_t a[4]) {
    r[0] = a[0];
    r[1] = a[1];
    r[2] = a[2];
    r[3] = a[3];
}

// All-ones when a is zero, else 0 (no branch).
inline uint64_t vli_zeroMask(const uint64_t a[4]) {
    const uint64_t t = a[0] | a[1] | a[2] | a[3];
    return ((t | (0 - t)) >> 63) - 1;
}

inline int vli_isZero(const uint64_t a[4]) { return int(vli_zeroMask(a) & 1); }

inline uint64_t vli_testBit(const uint64_t a[4], unsigned bit) {
    return (a[bit >> 6] >> (bit & 63)) & 1;
}

// Three-way comparison (public values only).
int vli_cmp(const uint64_t a[4], const uint64_t b[4]) {
    for (int i = 3; i >= 0; --i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

inline uint64_t vli_add(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 t = (u128)a[i] + b[i] + carry;
        r[i] = (uint64_t)t;
        carry = (uint64_t)(t >> 64);
    }
    return carry;
}

inline uint64_t vli_sub(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 t = (u128)a[i] - b[i] - borrow;
        r[i] = (uint64_t)t;
        borrow = (uint64_t)(t >> 64) & 1;
    }
    return borrow;
}

// r = mask ? a : r
inline void vli_select(uint64_t r[4], const uint64_t a[4], uint64_t mask) {
    for (int i = 0; i < 4; ++i) r[i] ^= mask & (r[i] ^ a[i]);
}

inline void vli_cswap(uint64_t a[4], uint64_t b[4], uint64_t mask) {
    for (int i = 0; i < 4; ++i) {
        const uint64_t t = mask & (a[i] ^ b[i]);
        a[i] ^= t;
        b[i] ^= t;
    }
}

// r = (a + b) mod m, for a, b < m; also right for a + b < 2m in general.
inline void vli_modAdd(uint64_t r[4], const uint64_t a[4], const uint64_t b[4],
                       const uint64_t m[4]) {
    const uint64_t carry = vli_add(r, a, b);
    uint64_t t[4];
    const uint64_t borrow = vli_sub(t, r, m);
    vli_select(r, t, 0 - (carry | (borrow ^ 1)));
}

// r = (a - b) mod m, for a, b < m.
inline void vli_modSub(uint64_t r[4], const uint64_t a[4], const uint64_t b[4],
                       const uint64_t m[4]) {
    const uint64_t borrow = vli_sub(r, a, b);
    uint64_t t[4];
    vli_add(t, r, m);
    vli_select(r, t, 0 - borrow);
}

// r = a mod m for any a < 2^256 when 2m > 2^256 (one conditional subtraction).
inline void vli_reduceOnce(uint64_t r[4], const uint64_t a[4], const uint64_t m[4]) {
    uint64_t t[4];
    const uint64_t borrow = vli_sub(t, a, m);
    vli_set(r, a);
    vli_select(r, t, borrow - 1);
}

void vli_mult(uint64_t r[8], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t t[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < 4; ++j) {
            const u128 p = (u128)a[i] * b[j] + t[i + j] + carry;
            t[i + j] = (uint64_t)p;
            carry = (uint64_t)(p >> 64);
        }
        t[i + 4] = carry;
    }
    std::memcpy(r, t, sizeof(t));
}

void vli_square(uint64_t r[8], const uint64_t a[4]) {
    // Cross products once, doubled, then the squares of the words on the diagonal.
    uint64_t t[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        uint64_t carry = 0;
        for (int j = i + 1; j < 4; ++j) {
            const u128 p = (u128)a[i] * a[j] + t[i + j] + carry;
            t[i + j] = (uint64_t)p;
            carry = (uint64_t)(p >> 64);
        }
        t[i + 4] = carry;
    }
    uint64_t hi = 0;
    for (int i = 0; i < 8; ++i) {
        const uint64_t w = t[i];
        t[i] = (w << 1) | hi;
        hi = w >> 63;
    }
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 sq = (u128)a[i] * a[i];
        u128 s = (u128)t[2 * i] + (uint64_t)sq + carry;
        t[2 * i] = (uint64_t)s;
        s = (u128)t[2 * i + 1] + (uint64_t)(sq >> 64) + (uint64_t)(s >> 64);
        t[2 * i + 1] = (uint64_t)s;
        carry = (uint64_t)(s >> 64);
    }
    std::memcpy(r, t, sizeof(t));
}

// Field elements live in Montgomery form (a·2^256 mod p). The SM2 prime makes the
// reduction cheap: p ≡ -1 (mod 2^64), so the Montgomery factor of each round is the low
// word itself, and m·(p + 1)/2^64 = m·(2^192 - 2^160 - 2^32 + 1) is formed from shifts;
// no multiplication and no division takes part. The result lies in [0, p).
void vli_mmod_fast(uint64_t r[4], uint64_t t[8]) {
    uint64_t top = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t m = t[i];
        const uint64_t lo = m << 32, hi = m >> 32;
        // q = m·2^192 + m - (m·2^160 + m·2^32), four words, never negative
        uint64_t q0, q1, q2, q3;
        unsigned char b = 0;
        b = SBB(b, m, lo, &q0);
        b = SBB(b, 0, hi, &q1);
        b = SBB(b, 0, lo, &q2);
        SBB(b, m, hi, &q3);
        // t + m·p = (t - m) + m·(p + 1): t[i] - m is zero, so add q one word up.
        unsigned char c = 0;
        c = ADC(c, t[i + 1], q0, &t[i + 1]);
        c = ADC(c, t[i + 2], q1, &t[i + 2]);
        c = ADC(c, t[i + 3], q2, &t[i + 3]);
        c = ADC(c, t[i + 4], q3, &t[i + 4]);
        for (int j = i + 5; j < 8; ++j) c = ADC(c, t[j], 0, &t[j]);
        top += c;
    }
    // (t[4..7] + top·2^256) < 2p: subtract p once unless that borrows.
    uint64_t d[4];
    unsigned char b = 0;
    b = SBB(b, t[4], kP[0], &d[0]);
    b = SBB(b, t[5], kP[1], &d[1]);
    b = SBB(b, t[6], kP[2], &d[2]);
    b = SBB(b, t[7], kP[3], &d[3]);
    uint64_t dummy;
    b = SBB(b, top, 0, &dummy);
    const uint64_t keep = 0 - uint64_t(b);
    for (int i = 0; i < 4; ++i) r[i] = (t[4 + i] & keep) | (d[i] & ~keep);
}

inline void vli_modMult_fast(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t t[8];
    vli_mult(t, a, b);
    vli_mmod_fast(r, t);
}

inline void vli_modSquare_fast(uint64_t r[4], const uint64_t a[4]) {
    uint64_t t[8];
    vli_square(t, a);
    vli_mmod_fast(r, t);
}

// 2^512 mod p and 2^256 mod p (the element 1 in Montgomery form).
const uint64_t kRRp[4] = {0x0000000200000003ull, 0x00000002ffffffffull, 0x0000000100000001ull,
                          0x0000000400000002ull};
const uint64_t kZero[4] = {0, 0, 0, 0};
const uint64_t kOneM[4] = {0x0000000000000001ull, 0x00000000ffffffffull, 0x0000000000000000ull,
                           0x0000000100000000ull};
// b and G in Montgomery form.
const uint64_t kBM[4] = {0x90d230632bc0dd42ull, 0x71cf379ae9b537abull, 0x527981505ea51c3cull,
                         0x240fe188ba20e2c8ull};
const uint64_t kGxM[4] = {0x61328990f418029eull, 0x3e7981eddca6c050ull, 0xd6a1ed99ac24c3c3ull,
                          0x91167a5ee1c13b05ull};
const uint64_t kGyM[4] = {0xc1354e593c2d0dddull, 0xc1f5e5788d3295faull, 0x8d4cfb066e2a48f8ull,
                          0x63cd65d481d735bdull};

inline void fe_toMont(uint64_t r[4], const uint64_t a[4]) { vli_modMult_fast(r, a, kRRp); }

inline void fe_fromMont(uint64_t r[4], const uint64_t a[4]) {
    uint64_t t[8] = {a[0], a[1], a[2], a[3], 0, 0, 0, 0};
    vli_mmod_fast(r, t);
}

// r = a + b mod p, for a, b < p
inline void fe_add(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t s[4], d[4], dummy;
    unsigned char c = 0;
    c = ADC(c, a[0], b[0], &s[0]);
    c = ADC(c, a[1], b[1], &s[1]);
    c = ADC(c, a[2], b[2], &s[2]);
    c = ADC(c, a[3], b[3], &s[3]);
    unsigned char w = 0;
    w = SBB(w, s[0], kP[0], &d[0]);
    w = SBB(w, s[1], kP[1], &d[1]);
    w = SBB(w, s[2], kP[2], &d[2]);
    w = SBB(w, s[3], kP[3], &d[3]);
    w = SBB(w, c, 0, &dummy);
    const uint64_t keep = 0 - uint64_t(w);
    for (int i = 0; i < 4; ++i) r[i] = (s[i] & keep) | (d[i] & ~keep);
}

// r = a - b mod p, for a, b < p
inline void fe_sub(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t d[4];
    unsigned char w = 0;
    w = SBB(w, a[0], b[0], &d[0]);
    w = SBB(w, a[1], b[1], &d[1]);
    w = SBB(w, a[2], b[2], &d[2]);
    w = SBB(w, a[3], b[3], &d[3]);
    const uint64_t mask = 0 - uint64_t(w);
    unsigned char c = 0;
    c = ADC(c, d[0], kP[0] & mask, &r[0]);
    c = ADC(c, d[1], kP[1] & mask, &r[1]);
    c = ADC(c, d[2], kP[2] & mask, &r[2]);
    ADC(c, d[3], kP[3] & mask, &r[3]);
}

// r = a^(m-2) in the given multiplication, with a fixed 4-bit window over the public
// exponent: the same sequence of operations for every a.
template <typename Mul, typename Sqr>
void fixedPow(uint64_t r[4], const uint64_t a[4], const uint64_t one[4], const uint64_t e[4],
              Mul mul, Sqr sqr) {
    uint64_t table[16][4];
    vli_set(table[0], one);
    vli_set(table[1], a);
    for (int i = 2; i < 16; ++i) mul(table[i], table[i - 1], a);
    uint64_t acc[4];
    vli_set(acc, one);
    for (int w = 63; w >= 0; --w) {
        for (int s = 0; s < 4; ++s) sqr(acc, acc);
        const unsigned nib = unsigned(e[w / 16] >> ((w % 16) * 4)) & 15;
        mul(acc, acc, table[nib]);
    }
    vli_set(r, acc);
    sm_wipe(table, sizeof(table));
    sm_wipe(acc, sizeof(acc));
}

// Constant-time inverse modulo p (Fermat, in Montgomery form); the inverse of 0 is 0.
void fe_inv(uint64_t r[4], const uint64_t a[4]) {
    static const uint64_t pm2[4] = {0xfffffffffffffffdull, 0xffffffff00000000ull,
                                    0xffffffffffffffffull, 0xfffffffeffffffffull};
    fixedPow(r, a, kOneM, pm2, vli_modMult_fast,
             [](uint64_t *o, const uint64_t *x) { vli_modSquare_fast(o, x); });
}

// ---- numbers modulo n (Montgomery form inside, plain form outside) ----

void mont_mult_n(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t t[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < 4; ++j) {
            const u128 p = (u128)a[i] * b[j] + t[j] + carry;
            t[j] = (uint64_t)p;
            carry = (uint64_t)(p >> 64);
        }
        u128 s = (u128)t[4] + carry;
        t[4] = (uint64_t)s;
        t[5] = (uint64_t)(s >> 64);

        const uint64_t m = t[0] * kN0;
        u128 p = (u128)m * kN[0] + t[0];
        carry = (uint64_t)(p >> 64);
        for (int j = 1; j < 4; ++j) {
            p = (u128)m * kN[j] + t[j] + carry;
            t[j - 1] = (uint64_t)p;
            carry = (uint64_t)(p >> 64);
        }
        s = (u128)t[4] + carry;
        t[3] = (uint64_t)s;
        t[4] = t[5] + (uint64_t)(s >> 64);
    }
    // t < 2n: subtract n once when t[4] is set or t >= n.
    uint64_t d[4];
    const uint64_t borrow = vli_sub(d, t, kN);
    vli_set(r, t);
    vli_select(r, d, 0 - (t[4] | (borrow ^ 1)));
}

// r = a * b mod n (constant time).
void vli_modMult(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    uint64_t t[4];
    mont_mult_n(t, a, b);
    mont_mult_n(r, t, kRRn);
    sm_wipe(t, sizeof(t));
}

// (n + 1) / 2, the inverse of 2 modulo n.
const uint64_t kHalfN[4] = {0xa9ddfa049ceaa092ull, 0xb901efb590e30295ull, 0xffffffffffffffffull,
                            0x7fffffff7fffffffull};

// r = a^-1 mod n (constant time, Fermat); the inverse of 0 comes out as 0.
void scalar_inv(uint64_t r[4], const uint64_t a[4]) {
    static const uint64_t nm2[4] = {0x53bbf40939d54121ull, 0x7203df6b21c6052bull,
                                    0xffffffffffffffffull, 0xfffffffeffffffffull};
    static const uint64_t one[4] = {1, 0, 0, 0};
    uint64_t am[4], oneM[4], res[4];
    mont_mult_n(am, a, kRRn);     // a·R
    mont_mult_n(oneM, one, kRRn); // R
    fixedPow(res, am, oneM, nm2, mont_mult_n,
             [](uint64_t *o, const uint64_t *x) { mont_mult_n(o, x, x); });
    mont_mult_n(r, res, one); // out of Montgomery form
    sm_wipe(am, sizeof(am));
    sm_wipe(res, sizeof(res));
}

// ---- points ----

// Jacobian doubling for a = -3, in place. Z = 0 (infinity) stays at infinity.
void EccPoint_double_jacobian(uint64_t X[4], uint64_t Y[4], uint64_t Z[4]) {
    uint64_t delta[4], gamma[4], beta[4], alpha[4], t[4], u[4];
    vli_modSquare_fast(delta, Z);
    vli_modSquare_fast(gamma, Y);
    vli_modMult_fast(beta, X, gamma);
    fe_sub(t, X, delta);
    fe_add(u, X, delta);
    vli_modMult_fast(alpha, t, u);
    fe_add(t, alpha, alpha);
    fe_add(alpha, t, alpha); // alpha = 3 (X - delta)(X + delta)

    vli_modMult_fast(t, Y, Z);
    fe_add(Z, t, t); // Z3 = 2YZ

    fe_add(beta, beta, beta);
    fe_add(beta, beta, beta); // 4 beta
    vli_modSquare_fast(t, alpha);
    fe_sub(t, t, beta);
    fe_sub(X, t, beta); // X3 = alpha^2 - 8 beta

    fe_sub(t, beta, X);
    vli_modMult_fast(u, alpha, t);
    vli_modSquare_fast(gamma, gamma);
    fe_add(gamma, gamma, gamma);
    fe_add(gamma, gamma, gamma);
    fe_add(gamma, gamma, gamma); // 8 gamma^2
    fe_sub(Y, u, gamma);
}

// (X, Y) = (X Z^2, Y Z^3)
void apply_z(uint64_t X[4], uint64_t Y[4], const uint64_t Z[4]) {
    uint64_t t[4];
    vli_modSquare_fast(t, Z);
    vli_modMult_fast(X, X, t);
    vli_modMult_fast(t, t, Z);
    vli_modMult_fast(Y, Y, t);
}

// From P = (X1, Y1) affine and a starting Z: R1 = (X2, Y2) = 2P and R0 = (X1, Y1) = P,
// both with the doubled point's Z.
void XYcZ_initial_double(uint64_t X1[4], uint64_t Y1[4], uint64_t X2[4], uint64_t Y2[4],
                         const uint64_t Z0[4]) {
    apply_z(X1, Y1, Z0);
    uint64_t delta[4], gamma[4], beta[4], alpha[4], t[4], u[4];
    vli_modSquare_fast(delta, Z0);
    vli_modSquare_fast(gamma, Y1);
    vli_modMult_fast(beta, X1, gamma);
    fe_sub(t, X1, delta);
    fe_add(u, X1, delta);
    vli_modMult_fast(alpha, t, u);
    fe_add(t, alpha, alpha);
    fe_add(alpha, t, alpha);

    fe_add(beta, beta, beta);
    fe_add(beta, beta, beta); // 4 beta = X1 (2 Y1)^2
    vli_modSquare_fast(t, alpha);
    fe_sub(t, t, beta);
    fe_sub(X2, t, beta);
    fe_sub(t, beta, X2);
    vli_modMult_fast(u, alpha, t);
    vli_modSquare_fast(gamma, gamma);
    fe_add(gamma, gamma, gamma);
    fe_add(gamma, gamma, gamma);
    fe_add(gamma, gamma, gamma); // 8 gamma^2 = Y1 (2 Y1)^3
    fe_sub(Y2, u, gamma);

    vli_set(X1, beta);
    vli_set(Y1, gamma);
}

// Co-Z addition: (X2, Y2) = P + Q, (X1, Y1) = P brought to the new common Z.
// P = (X1, Y1) and Q = (X2, Y2) share their Z; the new Z is Z (X2 - X1).
void XYcZ_add(uint64_t X1[4], uint64_t Y1[4], uint64_t X2[4], uint64_t Y2[4]) {
    uint64_t A[4], Bv[4], C[4], r[4], t[4], E[4];
    fe_sub(t, X2, X1);
    vli_modSquare_fast(A, t);
    vli_modMult_fast(Bv, X1, A);
    vli_modMult_fast(C, X2, A);
    fe_sub(r, Y2, Y1);
    fe_sub(t, C, Bv);
    vli_modMult_fast(E, Y1, t); // Y1 (C - B)

    vli_modSquare_fast(t, r);
    fe_sub(t, t, Bv);
    fe_sub(X2, t, C); // X3 = r^2 - B - C
    fe_sub(t, Bv, X2);
    vli_modMult_fast(t, r, t);
    fe_sub(Y2, t, E); // Y3 = r (B - X3) - Y1 (C - B)
    vli_set(X1, Bv);
    vli_set(Y1, E);
}

// Conjugate co-Z addition: (X2, Y2) = P + Q, (X1, Y1) = P - Q, with a common Z.
void XYcZ_addC(uint64_t X1[4], uint64_t Y1[4], uint64_t X2[4], uint64_t Y2[4]) {
    uint64_t A[4], Bv[4], C[4], rm[4], rp[4], t[4], E[4], X3[4];
    fe_sub(t, X2, X1);
    vli_modSquare_fast(A, t);
    vli_modMult_fast(Bv, X1, A);
    vli_modMult_fast(C, X2, A);
    fe_sub(rm, Y2, Y1);
    fe_add(rp, Y2, Y1);
    fe_sub(t, C, Bv);
    vli_modMult_fast(E, Y1, t);

    // P + Q
    vli_modSquare_fast(t, rm);
    fe_sub(t, t, Bv);
    fe_sub(X3, t, C);
    fe_sub(t, Bv, X3);
    vli_modMult_fast(t, rm, t);
    fe_sub(Y2, t, E);

    // P - Q
    vli_modSquare_fast(t, rp);
    fe_sub(t, t, Bv);
    fe_sub(X1, t, C);
    fe_sub(t, X1, Bv);
    vli_modMult_fast(t, rp, t);
    fe_sub(Y1, t, E);
    vli_set(X2, X3);
}

// r = -(x, y) = (x, p - y)
void negateY(uint64_t y[4]) {
    uint64_t t[4];
    vli_sub(t, kP, y);
    vli_set(y, t);
}

inline uint64_t vli_eqMask(const uint64_t a[4], const uint64_t b[4]) {
    uint64_t t[4] = {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2], a[3] ^ b[3]};
    return vli_zeroMask(t);
}

// The co-Z Montgomery ladder. scalar must be reduced and nonzero. The scalar is first
// lifted to scalar + n or scalar + 2n, whichever has bit 256 set, so that the ladder
// always runs over the same 256 bits; the registers are swapped by masks, never indexed.
//
// With that lift the co-Z formulas meet a zero difference for exactly three scalars,
// 1, n - 1 and n - 2 (a register passes through the point at infinity). Their results
// P, -P and -2P are formed on the side and selected by masks; 2P comes from the initial
// doubling, brought to affine form by the same single inversion (Montgomery's trick).
// Point coordinates in and out are in Montgomery form. Returns false (result (0, 0)) when
// the computation cannot be formed, which only an input point with x = 0 can cause
// (EccPoint_mult never passes one that lies on the curve).
bool ladder(uint64_t rx[4], uint64_t ry[4], const uint64_t px[4], const uint64_t py[4],
            const uint64_t scalar[4], const uint64_t Z0[4]) {
    uint64_t k[4], k2[4];
    const uint64_t carry = vli_add(k, scalar, kN);
    vli_add(k2, k, kN);
    vli_select(k, k2, carry - 1);

    uint64_t R[2][2][4]; // R[reg][x/y]
    vli_set(R[0][0], px);
    vli_set(R[0][1], py);
    XYcZ_initial_double(R[0][0], R[0][1], R[1][0], R[1][1], Z0);
    // 2P in Jacobian form: (X, Y) of register 1 with Z = 2 y Z0^4.
    uint64_t dblX[4], dblY[4], dblZ[4];
    vli_set(dblX, R[1][0]);
    vli_set(dblY, R[1][1]);
    vli_modSquare_fast(dblZ, Z0);
    vli_modSquare_fast(dblZ, dblZ);
    vli_modMult_fast(dblZ, dblZ, py);
    fe_add(dblZ, dblZ, dblZ);

    uint64_t prev = 0;
    for (int i = 255; i > 0; --i) {
        const uint64_t b = vli_testBit(k, unsigned(i));
        const uint64_t mask = 0 - (b ^ prev);
        vli_cswap(R[0][0], R[1][0], mask);
        vli_cswap(R[0][1], R[1][1], mask);
        prev = b;
        // Now register 0 holds R_b and register 1 holds R_(1-b).
        XYcZ_addC(R[0][0], R[0][1], R[1][0], R[1][1]);
        XYcZ_add(R[1][0], R[1][1], R[0][0], R[0][1]);
    }
    const uint64_t b = vli_testBit(k, 0);
    const uint64_t mask = 0 - (b ^ prev);
    vli_cswap(R[0][0], R[1][0], mask);
    vli_cswap(R[0][1], R[1][1], mask);
    XYcZ_addC(R[0][0], R[0][1], R[1][0], R[1][1]);

    // 1/Z = yP Xb / (xP Yb (X1 - X0)); register 0 holds R_b, register 1 holds R_(1-b).
    uint64_t d[4], nd[4], zInv[4], t[4], w[4], dblInv[4];
    fe_sub(d, R[0][0], R[1][0]);
    fe_sub(nd, R[1][0], R[0][0]);
    vli_select(d, nd, b - 1); // X1 - X0
    vli_modMult_fast(t, d, R[0][1]);
    vli_modMult_fast(t, t, px);
    // One inversion for both t and the Z of 2P; a zero t (degenerate) is replaced by 1
    // so that 2P still comes out, and the ladder's own result is then cleared.
    const uint64_t tZero = vli_zeroMask(t);
    vli_select(t, kOneM, tZero);
    vli_modMult_fast(w, t, dblZ);
    fe_inv(w, w);
    vli_modMult_fast(zInv, w, dblZ); // 1/t
    vli_modMult_fast(dblInv, w, t);  // 1/Z(2P)
    vli_modMult_fast(zInv, zInv, py);
    vli_modMult_fast(zInv, zInv, R[0][0]);
    vli_clear(w);
    vli_select(zInv, w, tZero);

    XYcZ_add(R[1][0], R[1][1], R[0][0], R[0][1]);
    vli_cswap(R[0][0], R[1][0], 0 - b);
    vli_cswap(R[0][1], R[1][1], 0 - b);
    apply_z(R[0][0], R[0][1], zInv);

    // The three scalars the formulas cannot take.
    apply_z(dblX, dblY, dblInv);
    negateY(dblY);
    uint64_t negPy[4];
    vli_set(negPy, py);
    negateY(negPy);
    uint64_t nm1[4], nm2[4];
    vli_set(nm1, kN);
    nm1[0] -= 1;
    vli_set(nm2, kN);
    nm2[0] -= 2;
    static const uint64_t one[4] = {1, 0, 0, 0};
    const uint64_t isOne = vli_eqMask(scalar, one);
    const uint64_t isNm1 = vli_eqMask(scalar, nm1);
    const uint64_t isNm2 = vli_eqMask(scalar, nm2);
    vli_select(R[0][0], px, isOne | isNm1);
    vli_select(R[0][1], py, isOne);
    vli_select(R[0][1], negPy, isNm1);
    vli_select(R[0][0], dblX, isNm2);
    vli_select(R[0][1], dblY, isNm2);

    vli_set(rx, R[0][0]);
    vli_set(ry, R[0][1]);
    const bool ok = !(vli_isZero(rx) && vli_isZero(ry));

    sm_wipe(k, sizeof(k));
    sm_wipe(k2, sizeof(k2));
    sm_wipe(R, sizeof(R));
    sm_wipe(d, sizeof(d));
    sm_wipe(nd, sizeof(nd));
    sm_wipe(zInv, sizeof(zInv));
    sm_wipe(t, sizeof(t));
    sm_wipe(dblX, sizeof(dblX));
    sm_wipe(dblY, sizeof(dblY));
    sm_wipe(dblZ, sizeof(dblZ));
    sm_wipe(dblInv, sizeof(dblInv));
    return ok;
}

// Reduces a 32-byte scalar modulo n; false when it is 0 mod n.
bool loadScalar(uint64_t k[4], const unsigned char bytes[32]) {
    uint64_t raw[4];
    vli_fromBytes(raw, bytes);
    vli_reduceOnce(k, raw, kN);
    sm_wipe(raw, sizeof(raw));
    return !vli_isZero(k);
}

// Z in [1, p): a given initial Z is reduced; zero or none means 1.
void loadInitialZ(uint64_t z[4], const unsigned char *bytes) {
    vli_clear(z);
    if (bytes) {
        uint64_t raw[4];
        vli_fromBytes(raw, bytes);
        vli_reduceOnce(z, raw, kP);
    }
    // Any nonzero value below p is a valid Z, in whatever form it is read.
    vli_select(z, kOneM, vli_zeroMask(z));
}

// x, y in plain form.
bool onCurve(const uint64_t xPlain[4], const uint64_t yPlain[4]) {
    if ((vli_isZero(xPlain) && vli_isZero(yPlain)) || vli_cmp(xPlain, kP) >= 0 ||
        vli_cmp(yPlain, kP) >= 0)
        return false;
    uint64_t x[4], y[4], l[4], r[4], t[4];
    fe_toMont(x, xPlain);
    fe_toMont(y, yPlain);
    vli_modSquare_fast(l, y);
    vli_modSquare_fast(r, x);
    vli_modMult_fast(r, r, x);
    fe_add(t, x, x);
    fe_add(t, t, x);
    fe_sub(r, r, t);
    fe_add(r, r, kBM);
    return vli_cmp(l, r) == 0;
}

// r = (a + b) mod n for a < p and any 256-bit b: one modular addition, then one more
// subtraction of n when the result is still not below n.
void addModN(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
    vli_modAdd(r, a, b, kN);
    uint64_t t[4];
    const uint64_t borrow = vli_sub(t, r, kN);
    vli_select(r, t, borrow - 1);
}

// ---- verification: s·G + t·Q over public values ----

struct Jac {
    uint64_t X[4], Y[4], Z[4];
};

bool jacIsInfinity(const Jac &p) { return vli_isZero(p.Z); }

// R += (x, y) affine, handling the equal, opposite and infinite cases.
void jacAddAffine(Jac &R, const uint64_t x[4], const uint64_t y[4]) {
    if (jacIsInfinity(R)) {
        vli_set(R.X, x);
        vli_set(R.Y, y);
        vli_set(R.Z, kOneM);
        return;
    }
    uint64_t z2[4], u2[4], s2[4], h[4], r[4];
    vli_modSquare_fast(z2, R.Z);
    vli_modMult_fast(u2, x, z2);
    vli_modMult_fast(s2, y, z2);
    vli_modMult_fast(s2, s2, R.Z);
    fe_sub(h, u2, R.X);
    fe_sub(r, s2, R.Y);
    if (vli_isZero(h)) {
        if (vli_isZero(r)) EccPoint_double_jacobian(R.X, R.Y, R.Z);
        else vli_clear(R.Z);
        return;
    }
    uint64_t h2[4], h3[4], v[4], t[4];
    vli_modSquare_fast(h2, h);
    vli_modMult_fast(h3, h2, h);
    vli_modMult_fast(v, R.X, h2);
    vli_modSquare_fast(t, r);
    fe_sub(t, t, h3);
    fe_sub(t, t, v);
    fe_sub(t, t, v); // X3 = r^2 - h^3 - 2v
    uint64_t y3[4];
    fe_sub(y3, v, t);
    vli_modMult_fast(y3, y3, r);
    uint64_t w[4];
    vli_modMult_fast(w, R.Y, h3);
    fe_sub(R.Y, y3, w);
    vli_set(R.X, t);
    vli_modMult_fast(R.Z, R.Z, h);
}

// R += P, both Jacobian, handling the equal, opposite and infinite cases.
void jacAdd(Jac &R, const Jac &P) {
    if (jacIsInfinity(P)) return;
    if (jacIsInfinity(R)) {
        R = P;
        return;
    }
    uint64_t z1s[4], z2s[4], u1[4], u2[4], s1[4], s2[4], h[4], r[4];
    vli_modSquare_fast(z1s, R.Z);
    vli_modSquare_fast(z2s, P.Z);
    vli_modMult_fast(u1, R.X, z2s);
    vli_modMult_fast(u2, P.X, z1s);
    vli_modMult_fast(s1, R.Y, z2s);
    vli_modMult_fast(s1, s1, P.Z);
    vli_modMult_fast(s2, P.Y, z1s);
    vli_modMult_fast(s2, s2, R.Z);
    fe_sub(h, u2, u1);
    fe_sub(r, s2, s1);
    if (vli_isZero(h)) {
        if (vli_isZero(r)) EccPoint_double_jacobian(R.X, R.Y, R.Z);
        else vli_clear(R.Z);
        return;
    }
    uint64_t h2[4], h3[4], v[4], t[4], w[4];
    vli_modSquare_fast(h2, h);
    vli_modMult_fast(h3, h2, h);
    vli_modMult_fast(v, u1, h2);
    vli_modSquare_fast(t, r);
    fe_sub(t, t, h3);
    fe_sub(t, t, v);
    fe_sub(t, t, v); // X3 = r^2 - h^3 - 2 u1 h^2
    fe_sub(w, v, t);
    vli_modMult_fast(w, w, r);
    vli_modMult_fast(s1, s1, h3);
    fe_sub(R.Y, w, s1);
    vli_set(R.X, t);
    vli_modMult_fast(R.Z, R.Z, P.Z);
    vli_modMult_fast(R.Z, R.Z, h);
}

// Width-w non-adjacent form of a public scalar: digits odd and below 2^(w-1) in size, or
// zero, least significant first. Returns the number of digits (at most 257).
int wnaf(int8_t digits[257], const uint64_t scalar[4], int w) {
    uint64_t k[5] = {scalar[0], scalar[1], scalar[2], scalar[3], 0};
    const int64_t full = int64_t(1) << w, half = full >> 1;
    int n = 0;
    while (k[0] | k[1] | k[2] | k[3] | k[4]) {
        int64_t d = 0;
        if (k[0] & 1) {
            d = int64_t(k[0] & uint64_t(full - 1));
            if (d >= half) d -= full;
            // k -= d
            if (d > 0) {
                uint64_t borrow = uint64_t(d);
                for (int i = 0; i < 5 && borrow; ++i) {
                    const uint64_t before = k[i];
                    k[i] -= borrow;
                    borrow = before < borrow ? 1 : 0;
                }
            } else {
                uint64_t carry = uint64_t(-d);
                for (int i = 0; i < 5 && carry; ++i) {
                    k[i] += carry;
                    carry = k[i] < carry ? 1 : 0;
                }
            }
        }
        digits[n++] = int8_t(d);
        for (int i = 0; i < 4; ++i) k[i] = (k[i] >> 1) | (k[i + 1] << 63);
        k[4] >>= 1;
    }
    return n;
}

// Odd multiples G, 3G, ..., 63G in affine Montgomery form, made once.
constexpr int kGWindow = 7;
constexpr int kGTable = 1 << (kGWindow - 2);

struct GTable {
    uint64_t x[kGTable][4], y[kGTable][4];
    GTable() {
        Jac g, g2, acc;
        vli_set(g.X, kGxM);
        vli_set(g.Y, kGyM);
        vli_set(g.Z, kOneM);
        g2 = g;
        EccPoint_double_jacobian(g2.X, g2.Y, g2.Z);
        acc = g;
        for (int i = 0; i < kGTable; ++i) {
            uint64_t zi[4], t[4];
            fe_inv(zi, acc.Z);
            vli_modSquare_fast(t, zi);
            vli_modMult_fast(x[i], acc.X, t);
            vli_modMult_fast(t, t, zi);
            vli_modMult_fast(y[i], acc.Y, t);
            jacAdd(acc, g2);
        }
    }
};

const GTable &gTable() {
    static const GTable table;
    return table;
}

// ---- k·G for secret k: a fixed-base table, read in constant time ----

// Window i of 4 bits, digit j: j·16^i·G in affine Montgomery form (64 windows of 15
// points), made once with a single inversion for all of them.
struct BaseTable {
    uint64_t x[64][15][4], y[64][15][4];
    BaseTable() {
        std::vector<std::array<Jac, 15>> jac(64);
        Jac base; // 16^i·G
        vli_set(base.X, kGxM);
        vli_set(base.Y, kGyM);
        vli_set(base.Z, kOneM);
        for (int i = 0; i < 64; ++i) {
            jac[i][0] = base;
            for (int j = 1; j < 15; ++j) {
                jac[i][j] = jac[i][j - 1];
                jacAdd(jac[i][j], base);
            }
            base = jac[i][14];
            jacAdd(base, jac[i][0]); // 16·(16^i·G)
        }
        // Montgomery's trick: one inversion for all 960 Z.
        std::vector<std::array<uint64_t, 4>> prefix(64 * 15);
        uint64_t acc[4];
        vli_set(acc, kOneM);
        for (int k = 0; k < 64 * 15; ++k) {
            vli_modMult_fast(acc, acc, jac[k / 15][k % 15].Z);
            vli_set(prefix[size_t(k)].data(), acc);
        }
        uint64_t inv[4];
        fe_inv(inv, acc);
        for (int k = 64 * 15 - 1; k >= 0; --k) {
            const Jac &p = jac[k / 15][k % 15];
            uint64_t zi[4], t[4];
            if (k > 0) {
                vli_modMult_fast(zi, inv, prefix[size_t(k - 1)].data());
                vli_modMult_fast(inv, inv, p.Z);
            } else {
                vli_set(zi, inv);
            }
            vli_modSquare_fast(t, zi);
            vli_modMult_fast(x[k / 15][k % 15], p.X, t);
            vli_modMult_fast(t, t, zi);
            vli_modMult_fast(y[k / 15][k % 15], p.Y, t);
        }
    }
};

const BaseTable &baseTable() {
    static const BaseTable table;
    return table;
}

// (x, y) = k·G in affine Montgomery form, for a reduced nonzero secret k: sixty-four
// mixed additions of table points. Every entry of a window is read and the wanted one
// kept by masks; a zero digit, or a sum still at infinity, is handled by masks as well.
// No addition meets its own point or its negative: before window i the sum is below
// 16^i·G in scalar terms while the entry is at least that, and k is below n.
bool baseMult(uint64_t rx[4], uint64_t ry[4], const uint64_t k[4]) {
    const BaseTable &tb = baseTable();
    Jac R;
    vli_clear(R.X);
    vli_clear(R.Y);
    vli_clear(R.Z);
    uint64_t atInfinity = ~uint64_t(0);
    // Kept outside the loop so that the last partial sums can be wiped at the end.
    uint64_t z2[4], u2[4], s2[4], h[4], r[4], h2[4], h3[4], v[4], t[4], w[4];
    Jac S;
    for (int i = 0; i < 64; ++i) {
        const uint64_t digit = (k[i / 16] >> ((i % 16) * 4)) & 15;
        uint64_t px[4] = {0, 0, 0, 0}, py[4] = {0, 0, 0, 0};
        for (uint64_t j = 1; j <= 15; ++j) {
            const uint64_t diff = j ^ digit;
            const uint64_t hit = ((diff | (0 - diff)) >> 63) - 1; // all ones when j == digit
            for (int w = 0; w < 4; ++w) {
                px[w] |= tb.x[i][j - 1][w] & hit;
                py[w] |= tb.y[i][j - 1][w] & hit;
            }
        }
        const uint64_t nonzero = 0 - (((digit | (0 - digit)) >> 63) & 1);

        // Mixed addition R + P (its result is meaningless while R is at infinity).
        vli_modSquare_fast(z2, R.Z);
        vli_modMult_fast(u2, px, z2);
        vli_modMult_fast(s2, py, z2);
        vli_modMult_fast(s2, s2, R.Z);
        fe_sub(h, u2, R.X);
        fe_sub(r, s2, R.Y);
        vli_modSquare_fast(h2, h);
        vli_modMult_fast(h3, h2, h);
        vli_modMult_fast(v, R.X, h2);
        vli_modSquare_fast(t, r);
        fe_sub(t, t, h3);
        fe_sub(t, t, v);
        fe_sub(S.X, t, v);
        fe_sub(w, v, S.X);
        vli_modMult_fast(w, w, r);
        vli_modMult_fast(t, R.Y, h3);
        fe_sub(S.Y, w, t);
        vli_modMult_fast(S.Z, R.Z, h);

        const uint64_t takeSum = nonzero & ~atInfinity;
        const uint64_t takePoint = nonzero & atInfinity;
        vli_select(R.X, S.X, takeSum);
        vli_select(R.Y, S.Y, takeSum);
        vli_select(R.Z, S.Z, takeSum);
        vli_select(R.X, px, takePoint);
        vli_select(R.Y, py, takePoint);
        vli_select(R.Z, kOneM, takePoint);
        atInfinity &= ~nonzero;
        sm_wipe(px, sizeof(px));
        sm_wipe(py, sizeof(py));
    }
    uint64_t zi[4];
    fe_inv(zi, R.Z);
    vli_modSquare_fast(t, zi);
    vli_modMult_fast(rx, R.X, t);
    vli_modMult_fast(t, t, zi);
    vli_modMult_fast(ry, R.Y, t);
    const bool ok = !atInfinity && !(vli_isZero(rx) && vli_isZero(ry));
    sm_wipe(&R, sizeof(R));
    sm_wipe(&S, sizeof(S));
    sm_wipe(zi, sizeof(zi));
    for (uint64_t *tmp : {z2, u2, s2, h, r, h2, h3, v, t, w}) sm_wipe(tmp, 4 * sizeof(uint64_t));
    return ok;
}

} // namespace

const unsigned char curve_p[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00,
                                   0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                   0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff};
const unsigned char curve_b[32] = {0x93, 0x0e, 0x94, 0x4d, 0x41, 0xbd, 0xbc, 0xdd, 0x92, 0x8f, 0xab,
                                   0x15, 0xf5, 0x89, 0x97, 0xf3, 0xa7, 0x09, 0x65, 0xcf, 0x4b, 0x9e,
                                   0x5a, 0x4d, 0x34, 0x5e, 0x9f, 0x9d, 0x9e, 0xfa, 0xe9, 0x28};
const unsigned char curve_n[32] = {0x23, 0x41, 0xd5, 0x39, 0x09, 0xf4, 0xbb, 0x53, 0x2b, 0x05, 0xc6,
                                   0x21, 0x6b, 0xdf, 0x03, 0x72, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                   0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff};
const EccPoint curve_G = {
    {0xc7, 0x74, 0x4c, 0x33, 0x89, 0x45, 0x5a, 0x71, 0xe1, 0x0b, 0x66,
     0xf2, 0xbf, 0x0b, 0xe3, 0x8f, 0x94, 0xc9, 0x39, 0x6a, 0x46, 0x04,
     0x99, 0x5f, 0x19, 0x81, 0x19, 0x1f, 0x2c, 0xae, 0xc4, 0x32},
    {0xa0, 0xf0, 0x39, 0x21, 0xe5, 0x32, 0xdf, 0x02, 0x40, 0x47, 0x2a,
     0xc6, 0x7c, 0x87, 0xa9, 0xd0, 0x53, 0x21, 0x69, 0x6b, 0xe3, 0xce,
     0xbd, 0x59, 0x9c, 0x77, 0xf6, 0xf4, 0xa2, 0x36, 0x37, 0xbc},
};

int EccPoint_mult(unsigned char result[64], const unsigned char point[64],
                  const unsigned char scalar[32], const unsigned char initialZ[32]) {
    uint64_t px[4], py[4], k[4], z[4], rx[4] = {0, 0, 0, 0}, ry[4] = {0, 0, 0, 0};
    vli_fromBytes(px, point);
    vli_fromBytes(py, point + 32);
    const bool xIsZero = vli_isZero(px) && !vli_isZero(py);
    fe_toMont(px, px);
    fe_toMont(py, py);
    loadInitialZ(z, initialZ);
    bool ok = loadScalar(k, scalar);
    if (ok && xIsZero) {
        // The ladder finds its final Z through x of the point, so the two curve points with
        // x = 0 (b is a square) would fail. For them it runs on 2P, whose x is not 0, with
        // the scalar halved modulo n: the same product. The test is on the public point.
        uint64_t dz[4], zi[4], t[4];
        vli_set(dz, kOneM);
        EccPoint_double_jacobian(px, py, dz);
        fe_inv(zi, dz);
        vli_modSquare_fast(t, zi);
        vli_modMult_fast(px, px, t);
        vli_modMult_fast(t, t, zi);
        vli_modMult_fast(py, py, t);
        vli_modMult(k, k, kHalfN);
    }
    ok = ok && ladder(rx, ry, px, py, k, z);
    fe_fromMont(rx, rx);
    fe_fromMont(ry, ry);
    if (!ok) {
        vli_clear(rx);
        vli_clear(ry);
    }
    vli_toBytes(result, rx);
    vli_toBytes(result + 32, ry);
    sm_wipe(k, sizeof(k));
    sm_wipe(z, sizeof(z));
    sm_wipe(rx, sizeof(rx));
    sm_wipe(ry, sizeof(ry));
    return ok ? 1 : 0;
}

int ecc_make_key(unsigned char publicKey[64], unsigned char privateKey[32],
                 const unsigned char random[32]) {
    uint64_t d[4];
    const bool nonzero = loadScalar(d, random);
    vli_toBytes(privateKey, d);
    if (!nonzero) {
        sm_wipe(d, sizeof(d));
        return 0;
    }
    uint64_t rx[4], ry[4];
    const bool ok = baseMult(rx, ry, d);
    sm_wipe(d, sizeof(d));
    if (!ok) return 0;
    fe_fromMont(rx, rx);
    fe_fromMont(ry, ry);
    vli_toBytes(publicKey, rx);
    vli_toBytes(publicKey + 32, ry);
    return 1;
}

int ecc_valid_public_key(const unsigned char publicKey[64]) {
    uint64_t x[4], y[4];
    vli_fromBytes(x, publicKey);
    vli_fromBytes(y, publicKey + 32);
    return onCurve(x, y) ? 1 : 0;
}

int ecdh_shared_secret(unsigned char secret[32], const unsigned char publicKey[64],
                       const unsigned char privateKey[32], const unsigned char initialZ[32]) {
    unsigned char product[64];
    const int ok = EccPoint_mult(product, publicKey, privateKey, initialZ);
    if (ok) std::memcpy(secret, product, 32);
    sm_wipe(product, sizeof(product));
    return ok;
}

int ecdsa_sign(unsigned char r[32], unsigned char s[32], const unsigned char privateKey[32],
               const unsigned char kBytes[32], const unsigned char digest[32]) {
    uint64_t k[4], d[4], e[4], x1[4], y1[4], rr[4], ss[4], t[4], u[4];
    vli_fromBytes(k, kBytes);
    if (vli_isZero(k)) return 0;
    bool ok = loadScalar(k, kBytes); // k >= n loses n once; k = n is rejected as zero
    if (ok) {
        ok = baseMult(x1, y1, k);
        fe_fromMont(x1, x1);
    }
    if (ok) {
        vli_fromBytes(e, digest);
        addModN(rr, x1, e);
        ok = !vli_isZero(rr);
    }
    if (ok) {
        // s = (1 + d)^-1 (k - r d) mod n
        uint64_t raw[4];
        vli_fromBytes(raw, privateKey);
        vli_reduceOnce(d, raw, kN);
        sm_wipe(raw, sizeof(raw));
        static const uint64_t one[4] = {1, 0, 0, 0};
        vli_modAdd(t, d, one, kN);
        scalar_inv(u, t);
        vli_modMult(t, rr, d);
        vli_modSub(t, k, t, kN);
        vli_modMult(ss, u, t);
        ok = !vli_isZero(ss); // only a private key of n - 1 gets here (no inverse)
    }
    if (ok) {
        vli_toBytes(r, rr);
        vli_toBytes(s, ss);
    }
    sm_wipe(k, sizeof(k));
    sm_wipe(d, sizeof(d));
    sm_wipe(x1, sizeof(x1));
    sm_wipe(y1, sizeof(y1));
    sm_wipe(t, sizeof(t));
    sm_wipe(u, sizeof(u));
    sm_wipe(ss, sizeof(ss));
    return ok ? 1 : 0;
}

int ecdsa_verify(const unsigned char publicKey[64], const unsigned char digest[32],
                 const unsigned char rBytes[32], const unsigned char sBytes[32]) {
    uint64_t qx[4], qy[4], e[4], r[4], s[4], t[4];
    vli_fromBytes(qx, publicKey);
    vli_fromBytes(qy, publicKey + 32);
    vli_fromBytes(e, digest);
    vli_fromBytes(r, rBytes);
    vli_fromBytes(s, sBytes);
    if (vli_isZero(r) || vli_isZero(s) || vli_cmp(r, kN) >= 0 || vli_cmp(s, kN) >= 0) return 0;
    // A key off the curve could steer the arithmetic into a small subgroup; refuse it.
    if (!onCurve(qx, qy)) return 0;
    vli_modAdd(t, r, s, kN);
    fe_toMont(qx, qx);
    fe_toMont(qy, qy);

    // s·G + t·Q by interleaved window NAFs: odd multiples of G from a table made once,
    // odd multiples Q, 3Q, ..., 15Q made here.
    constexpr int kQWindow = 5;
    Jac qTable[1 << (kQWindow - 2)];
    vli_set(qTable[0].X, qx);
    vli_set(qTable[0].Y, qy);
    vli_set(qTable[0].Z, kOneM);
    Jac q2 = qTable[0];
    EccPoint_double_jacobian(q2.X, q2.Y, q2.Z);
    for (int i = 1; i < (1 << (kQWindow - 2)); ++i) {
        qTable[i] = qTable[i - 1];
        jacAdd(qTable[i], q2);
    }
    const GTable &gt = gTable();

    int8_t sd[257], td[257];
    const int sn = wnaf(sd, s, kGWindow), tn = wnaf(td, t, kQWindow);
    Jac R;
    vli_clear(R.X);
    vli_clear(R.Y);
    vli_clear(R.Z);
    for (int i = (sn > tn ? sn : tn) - 1; i >= 0; --i) {
        if (!jacIsInfinity(R)) EccPoint_double_jacobian(R.X, R.Y, R.Z);
        if (i < sn && sd[i]) {
            const int j = (sd[i] > 0 ? sd[i] : -sd[i]) >> 1;
            uint64_t y[4];
            vli_set(y, gt.y[j]);
            if (sd[i] < 0) fe_sub(y, kZero, y);
            jacAddAffine(R, gt.x[j], y);
        }
        if (i < tn && td[i]) {
            Jac P = qTable[(td[i] > 0 ? td[i] : -td[i]) >> 1];
            if (td[i] < 0) fe_sub(P.Y, kZero, P.Y);
            jacAdd(R, P);
        }
    }
    if (jacIsInfinity(R)) return 0;
    uint64_t zi[4], x1[4];
    fe_inv(zi, R.Z);
    vli_modSquare_fast(zi, zi);
    vli_modMult_fast(x1, R.X, zi);
    fe_fromMont(x1, x1);

    uint64_t v[4];
    addModN(v, x1, e);
    return vli_cmp(v, r) == 0 ? 1 : 0;
}
