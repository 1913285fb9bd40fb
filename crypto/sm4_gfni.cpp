/*
 * Instantiates the shared vector SM4 code with the GFNI intrinsics and hands out its function
 * table only when the CPU reports both GFNI and SSSE3.
 */
#include "sm4_blocks.h"

// SM4 with the GFNI instructions (sm4_gfni_layer.h). Nothing indexes memory with secret bits.

#if defined(__x86_64__) && defined(__GNUC__)

#include "sm4_maps.h"
#include "sm_wipe.h"

#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("gfni,ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("gfni,ssse3")
#endif

#include "sm4_gfni_layer.h"

namespace {

// The instructions themselves.
struct GfniInstructions {
    // The constant is 0 because the domain maps passed here are linear.
    static __m128i affine(__m128i x, __m128i m) { return _mm_gf2p8affine_epi64_epi8(x, m, 0); }
    // C is a template argument because the instruction encodes it as an immediate.
    template <int C>
    static __m128i affineInverse(__m128i x, __m128i m) {
        return _mm_gf2p8affineinv_epi64_epi8(x, m, C);
    }
};

constexpr Sm4Ops kOps = sm4x86::ops<sm4gfni::Layer<GfniInstructions>>();

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const Sm4Ops *sm4_gfni_ops() {
    // Needed before the feature queries if this runs ahead of static constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("gfni") && __builtin_cpu_supports("ssse3") ? &kOps : nullptr;
}

#else

const Sm4Ops *sm4_gfni_ops() { return nullptr; }

#endif
