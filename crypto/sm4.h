#pragma once

#include <cstddef>
#include <cstdint>

// SM4 block cipher (128-bit block and key, 32 rounds) with ECB and CBC modes.
// Neither mode pads: lengths must be whole blocks. Input and output may be the same buffer.

#define SM4_ENCRYPT 1
#define SM4_DECRYPT 0

struct sm4_key_schedule {
    uint32_t sk[32]; // round keys rk0..rk31 (reversed for decryption)
};

extern const unsigned char SboxTable[256];
extern const uint32_t FK[4];
extern const uint32_t CK[32];

void sm4_setkey_enc(sm4_key_schedule *ctx, const unsigned char key[16]);
void sm4_setkey_dec(sm4_key_schedule *ctx, const unsigned char key[16]);

// Both return 0, or -1 (touching nothing) when length is negative or not a multiple of 16.
// ECB: the direction is the key schedule's; mode is not consulted.
int sm4_crypt_ecb(const sm4_key_schedule *ctx, int mode, int length, const unsigned char *input,
                  unsigned char *output);
// CBC: mode 1 encrypts, any other value decrypts; iv is updated to the last cipher block.
int sm4_crypt_cbc(const sm4_key_schedule *ctx, int mode, int length, unsigned char iv[16],
                  const unsigned char *input, unsigned char *output);

// One of several independent messages that sm4_encrypt_cbc_chains encrypts together.
struct sm4_cbc_chain {
    const unsigned char *input;
    unsigned char *output; // may be input; no other chain's bytes
    size_t blocks;
    unsigned char iv[16]; // the chain's IV, updated to its last cipher block
};

// CBC encryption of each chain exactly as sm4_crypt_cbc(ctx, SM4_ENCRYPT, ...) would encrypt
// it alone. A chain's blocks follow one another, but the chains do not: several of them go
// through the rounds side by side, and many values take a fraction of the time they take one
// after another.
void sm4_encrypt_cbc_chains(const sm4_key_schedule *ctx, sm4_cbc_chain *chains, size_t count);

// The plaintext length of `length` decrypted bytes (a multiple of 16, at least 16) after their
// PKCS#7 padding: the last byte is 1 to 16 and so are the pad bytes before it. The check reads
// all 16 final bytes whatever the pad, so its time says nothing about the plaintext. -1 when
// the padding is wrong or nothing is left before it.
int sm4_unpadded_length(const unsigned char *plain, int length);
