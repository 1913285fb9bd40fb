#pragma once

#include <cstdint>

// Arithmetic on the SM2 recommended 256-bit prime curve, key pairs, ECDH and the
// SM2 signing and verifying equations.
//
// Every number crosses this interface as 32 bytes, least significant byte first (the
// native form of our key bundles and signatures, not the big-endian form of the SM2
// standard). A point is 64 bytes: x then y. (0, 0) stands for the point at infinity.
// Operations on secret scalars run in constant time.

struct EccPoint {
    unsigned char x[32];
    unsigned char y[32];
};

// The curve constants in native form.
extern const unsigned char curve_p[32];
extern const unsigned char curve_b[32];
extern const unsigned char curve_n[32];
extern const EccPoint curve_G;

// d = random, reduced once by n; 0 (and no public key) when d comes out as zero.
int ecc_make_key(unsigned char publicKey[64], unsigned char privateKey[32],
                 const unsigned char random[32]);

// 1 when the point lies on the curve with both coordinates below p and is not (0, 0).
int ecc_valid_public_key(const unsigned char publicKey[64]);

// secret = x of privateKey · publicKey. initialZ (may be null) randomises the projective
// coordinates; the result does not depend on it. 0 when the product is at infinity.
int ecdh_shared_secret(unsigned char secret[32], const unsigned char publicKey[64],
                       const unsigned char privateKey[32], const unsigned char initialZ[32]);

// SM2 signature equations over the digest as given (no identity hash in front).
// 0 when k is zero (also after reduction by n), or r or s comes out as zero.
int ecdsa_sign(unsigned char r[32], unsigned char s[32], const unsigned char privateKey[32],
               const unsigned char k[32], const unsigned char digest[32]);

// 1 when (r, s) is a valid signature of digest under publicKey.
int ecdsa_verify(const unsigned char publicKey[64], const unsigned char digest[32],
                 const unsigned char r[32], const unsigned char s[32]);

// result = scalar · point, in constant time for the scalar. initialZ may be null.
// Returns 1, or 0 with result (0, 0) when the product is the point at infinity
// (scalar ≡ 0 mod n) or cannot be formed.
int EccPoint_mult(unsigned char result[64], const unsigned char point[64],
                  const unsigned char scalar[32], const unsigned char initialZ[32]);
