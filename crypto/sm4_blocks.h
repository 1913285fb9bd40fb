#pragma once

#include "sm4.h"

#include <cstddef>
#include <cstdint>

// Internal to the SM4 unit: the implementations behind the public functions of sm4.h.
// None of them indexes memory with key or data bits; the fastest one this CPU offers is
// chosen at run time, and a switch forces any one of them (the tests run all of them).

struct Sm4Ops {
    // The 32 round keys of the key expansion, in encryption order.
    void (*expandKey)(uint32_t rk[32], const unsigned char key[16]);
    // Independent blocks through one key schedule (any count, 0 included).
    void (*blocks)(const uint32_t sk[32], const unsigned char *in, unsigned char *out,
                   size_t blocks);
    // CBC encryption; iv is updated to the last cipher block.
    void (*cbcEncrypt)(const uint32_t sk[32], unsigned char iv[16], const unsigned char *in,
                       unsigned char *out, size_t blocks);
    // CBC encryption of independent chains (sm4_encrypt_cbc_chains).
    void (*cbcEncryptChains)(const uint32_t sk[32], sm4_cbc_chain *chains, size_t count);
};

enum class Sm4Impl {
    Auto,     // the fastest available (the default)
    Portable, // plain C++: the S-box computed with bit operations
    AesNi,    // x86 AES instructions and SSSE3
    Gfni,     // x86 GFNI and SSSE3
};

// Forces one implementation for the whole process (Auto returns to the run-time choice).
// Returns false, changing nothing, when this CPU or build lacks it.
[[nodiscard]] bool sm4_force_impl(Sm4Impl impl);

// The implementation in use now (never Auto).
Sm4Impl sm4_active_impl();

// "portable", "aes-ni", "gfni".
const char *sm4_impl_name(Sm4Impl impl);

// The implementation in use now.
const Sm4Ops &sm4_ops();

// Each returns null when the CPU (or the build's architecture) lacks what it needs.
const Sm4Ops *sm4_aesni_ops();
const Sm4Ops *sm4_gfni_ops();
const Sm4Ops &sm4_portable_ops();
