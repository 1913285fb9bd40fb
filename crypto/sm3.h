#pragma once

#include <cstdint>

// SM3 hash (32-byte digest, 64-byte blocks) and HMAC-SM3.
// Plain functions over a caller-owned context; no global state.

struct sm3_hash_state {
    uint32_t total[2]; // bytes absorbed: [0] low 32 bits, [1] high 32 bits
    uint32_t state[8]; // chaining words A..H
    unsigned char buffer[64];
    unsigned char ipad[64];
    unsigned char opad[64];
};

extern const unsigned char sm3_padding[64];

void sm3_starts(sm3_hash_state *ctx);
void sm3_update(sm3_hash_state *ctx, const unsigned char *input, int length);
void sm3_finish(sm3_hash_state *ctx, unsigned char output[32]);
void sm3(const unsigned char *input, int length, unsigned char output[32]);

// 0 on success, 1 when the file cannot be opened, 2 on a read error.
int sm3_file(const char *path, unsigned char output[32]);

void sm3_hmac_starts(sm3_hash_state *ctx, const unsigned char *key, int keylen);
void sm3_hmac_update(sm3_hash_state *ctx, const unsigned char *input, int length);
void sm3_hmac_finish(sm3_hash_state *ctx, unsigned char output[32]);
void sm3_hmac(const unsigned char *key, int keylen, const unsigned char *input, int length,
              unsigned char output[32]);
