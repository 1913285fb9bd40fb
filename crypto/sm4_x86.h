#pragma once

// SM4 in 128-bit vector registers, shared by the AES-instruction and the GFNI paths. Each
// of those files includes its headers (sm4_blocks.h, sm4_maps.h, sm_wipe.h, <cstring>,
// <immintrin.h>) first, then selects its instruction set with a target pragma, then includes
// this file: everything here is compiled for that instruction set only, in that file alone.
//
// A Layer class supplies the byte maps in the file's instructions:
//   static __m128i toDomain(__m128i x)    sm4maps::inMap on every byte
//   static __m128i fromDomain(__m128i y)  sm4maps::outMap on every byte
//   template <bool Key> static __m128i transform(__m128i u, __m128i a)
//        for u = pre(x) on every byte, returns a ^ inMap(L(S(x))) on every word (L' when
//        Key); a joins the XOR of the transform's parts where it costs no time
//   static __m128i chainLayout(__m128i w)
//        a word given in every lane of w, in the layout chainTransform keeps one word in
//   template <bool Key> static __m128i chainTransform(__m128i u, __m128i a)
//        the same for one word in the chain layout, with the shortest path from u where more
//        instructions cost nothing
//
// The state lives in the image of inMap ("the domain"): pre(a ^ b ^ c ^ rk) is then the XOR
// of the three state words and the round key in the domain, and the round needs no map
// before the inversion. Only loads and stores cross into and out of the domain.
//
// Four blocks sit in four registers, transposed: register j holds word j of each block.
// Two or three blocks take the same four-lane round (the other lanes idle), so they cost
// about what four cost. A single block keeps each word in one register of its own, in a
// layout of the Layer's choosing (the chain layout; a word in every lane where it has no
// better one), and takes a round built for the shortest path rather than the fewest
// instructions.

namespace {

namespace sm4x86 {

inline __m128i load(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
inline void store(void *p, __m128i v) { _mm_storeu_si128(static_cast<__m128i *>(p), v); }

// Big-endian words to native ones and back.
inline __m128i bswap32(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

inline __m128i xor3(__m128i a, __m128i b, __m128i c) {
    return _mm_xor_si128(_mm_xor_si128(a, b), c);
}

// a ^ T(b ^ c ^ d ^ k). d is the word the round before produced, so it joins last: one XOR
// between it and the transform.
template <class Layer, bool Key>
inline __m128i step(__m128i a, __m128i b, __m128i c, __m128i d, uint32_t k) {
    __m128i early = xor3(b, c, _mm_set1_epi32(int(k)));
    __asm__("" : "+x"(early)); // keeps the compiler from pairing d with the key instead
    return Layer::template transform<Key>(_mm_xor_si128(early, d), a);
}

// The round keys in the domain.
template <class Layer>
inline void domainKeys(const uint32_t sk[32], uint32_t dk[32]) {
    const __m128i c = _mm_set1_epi8(char(sm4maps::kInConst));
    for (int i = 0; i < 32; i += 4) store(dk + i, _mm_xor_si128(Layer::toDomain(load(sk + i)), c));
}

template <class Layer>
inline __m128i loadBlock(const unsigned char *in) {
    return Layer::toDomain(bswap32(load(in)));
}
template <class Layer>
inline void storeBlock(unsigned char *out, __m128i v) {
    store(out, bswap32(Layer::fromDomain(v)));
}

template <class Layer>
inline void load4(const unsigned char *in, __m128i x[4]) {
    const __m128i b0 = loadBlock<Layer>(in);
    const __m128i b1 = loadBlock<Layer>(in + 16);
    const __m128i b2 = loadBlock<Layer>(in + 32);
    const __m128i b3 = loadBlock<Layer>(in + 48);
    const __m128i t0 = _mm_unpacklo_epi32(b0, b1), t1 = _mm_unpacklo_epi32(b2, b3);
    const __m128i t2 = _mm_unpackhi_epi32(b0, b1), t3 = _mm_unpackhi_epi32(b2, b3);
    x[0] = _mm_unpacklo_epi64(t0, t1);
    x[1] = _mm_unpackhi_epi64(t0, t1);
    x[2] = _mm_unpacklo_epi64(t2, t3);
    x[3] = _mm_unpackhi_epi64(t2, t3);
}

// Writes the blocks in the reversed word order (X35, X34, X33, X32).
template <class Layer>
inline void store4(unsigned char *out, const __m128i x[4]) {
    const __m128i t0 = _mm_unpacklo_epi32(x[3], x[2]), t1 = _mm_unpacklo_epi32(x[1], x[0]);
    const __m128i t2 = _mm_unpackhi_epi32(x[3], x[2]), t3 = _mm_unpackhi_epi32(x[1], x[0]);
    storeBlock<Layer>(out, _mm_unpacklo_epi64(t0, t1));
    storeBlock<Layer>(out + 16, _mm_unpackhi_epi64(t0, t1));
    storeBlock<Layer>(out + 32, _mm_unpacklo_epi64(t2, t3));
    storeBlock<Layer>(out + 48, _mm_unpackhi_epi64(t2, t3));
}

template <class Layer>
inline void rounds4(const uint32_t dk[32], __m128i x[4]) {
    for (int i = 0; i < 32; i += 4) {
        x[0] = step<Layer, false>(x[0], x[1], x[2], x[3], dk[i]);
        x[1] = step<Layer, false>(x[1], x[2], x[3], x[0], dk[i + 1]);
        x[2] = step<Layer, false>(x[2], x[3], x[0], x[1], dk[i + 2]);
        x[3] = step<Layer, false>(x[3], x[0], x[1], x[2], dk[i + 3]);
    }
}

// Two groups of four interleaved, to keep the units busy.
template <class Layer>
inline void rounds8(const uint32_t dk[32], __m128i x[4], __m128i y[4]) {
    for (int i = 0; i < 32; i += 4) {
        x[0] = step<Layer, false>(x[0], x[1], x[2], x[3], dk[i]);
        y[0] = step<Layer, false>(y[0], y[1], y[2], y[3], dk[i]);
        x[1] = step<Layer, false>(x[1], x[2], x[3], x[0], dk[i + 1]);
        y[1] = step<Layer, false>(y[1], y[2], y[3], y[0], dk[i + 1]);
        x[2] = step<Layer, false>(x[2], x[3], x[0], x[1], dk[i + 2]);
        y[2] = step<Layer, false>(y[2], y[3], y[0], y[1], dk[i + 2]);
        x[3] = step<Layer, false>(x[3], x[0], x[1], x[2], dk[i + 3]);
        y[3] = step<Layer, false>(y[3], y[0], y[1], y[2], dk[i + 3]);
    }
}

// One step of a lone block's rounds: X(j+4) = X(j) ^ T(u), where u = X(j+1) ^ X(j+2) ^ X(j+3)
// ^ rk(j) is given, and the next step's u is returned. Nothing else runs beside a lone block
// (a CBC chain), so only the path from u to the next u counts: the words and key of the next
// step that are already known join the XOR of this step's transform, and the next u needs no
// XOR after it. x[j % 4] holds X(j) and is given X(j+4).
template <class Layer, int J>
inline __m128i chainStep(const __m128i ck[32], __m128i x[4], __m128i u) {
    constexpr int kNext2 = (J + 2) % 4, kNext3 = (J + 3) % 4, kSelf = J % 4;
    const __m128i known =
        J < 31 ? xor3(x[kNext2], x[kNext3], ck[J < 31 ? J + 1 : 0]) : _mm_setzero_si128();
    const __m128i a = _mm_xor_si128(x[kSelf], known);
    // X0 of a block in a CBC chain is the last word the block before gave (see cbcEncrypt),
    // so the first step's X0 joins after the transform: the step then starts before it is
    // known.
    const __m128i next =
        J == 0 ? _mm_xor_si128(Layer::template chainTransform<false>(u, _mm_setzero_si128()), a)
               : Layer::template chainTransform<false>(u, a);
    x[kSelf] = _mm_xor_si128(next, known);
    return next;
}

template <class Layer, int J>
inline __m128i chainSteps4(const __m128i ck[32], __m128i x[4], __m128i u) {
    u = chainStep<Layer, J>(ck, x, u);
    u = chainStep<Layer, J + 1>(ck, x, u);
    u = chainStep<Layer, J + 2>(ck, x, u);
    return chainStep<Layer, J + 3>(ck, x, u);
}

// The rounds of a lone block whose four words x[0..3] are each in the chain layout, with
// the round keys ck in it: x is given (X32, X33, X34, X35).
template <class Layer>
inline void chainRounds(const __m128i ck[32], __m128i x[4]) {
    __m128i u = _mm_xor_si128(xor3(x[1], x[2], x[3]), ck[0]);
    u = chainSteps4<Layer, 0>(ck, x, u);
    u = chainSteps4<Layer, 4>(ck, x, u);
    u = chainSteps4<Layer, 8>(ck, x, u);
    u = chainSteps4<Layer, 12>(ck, x, u);
    u = chainSteps4<Layer, 16>(ck, x, u);
    u = chainSteps4<Layer, 20>(ck, x, u);
    u = chainSteps4<Layer, 24>(ck, x, u);
    (void)chainSteps4<Layer, 28>(ck, x, u);
}

// The four words of v, each in the chain layout.
template <class Layer>
inline void chainWords(__m128i v, __m128i x[4]) {
    x[0] = Layer::chainLayout(_mm_shuffle_epi32(v, 0x00));
    x[1] = Layer::chainLayout(_mm_shuffle_epi32(v, 0x55));
    x[2] = Layer::chainLayout(_mm_shuffle_epi32(v, 0xaa));
    x[3] = Layer::chainLayout(_mm_shuffle_epi32(v, 0xff));
}

// The round keys in the domain, in the chain layout.
template <class Layer>
inline void chainKeys(const uint32_t dk[32], __m128i ck[32]) {
    for (int i = 0; i < 32; ++i) ck[i] = Layer::chainLayout(_mm_set1_epi32(int(dk[i])));
}

// (X35, X34, X33, X32) as one register. The first lane of the chain layout holds its word
// as it is.
inline __m128i outputWords(const __m128i x[4]) {
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(x[3], x[2]), _mm_unpacklo_epi32(x[1], x[0]));
}

// One block given as four words in the domain; the result comes back as one register, in
// the domain.
template <class Layer>
inline __m128i rounds1(const uint32_t dk[32], __m128i v) {
    __m128i ck[32], x[4];
    chainKeys<Layer>(dk, ck);
    chainWords<Layer>(v, x);
    chainRounds<Layer>(ck, x);
    sm_wipe(ck, sizeof(ck));
    return outputWords(x);
}

template <class Layer>
void blocks(const uint32_t sk[32], const unsigned char *in, unsigned char *out, size_t n) {
    if (!n) return;
    alignas(16) uint32_t dk[32];
    domainKeys<Layer>(sk, dk);
    __m128i x[4], y[4];
    for (; n >= 8; n -= 8, in += 128, out += 128) {
        load4<Layer>(in, x);
        load4<Layer>(in + 64, y);
        rounds8<Layer>(dk, x, y);
        store4<Layer>(out, x);
        store4<Layer>(out + 64, y);
    }
    if (n >= 4) {
        load4<Layer>(in, x);
        rounds4<Layer>(dk, x);
        store4<Layer>(out, x);
        in += 64;
        out += 64;
        n -= 4;
    }
    if (n == 1) {
        storeBlock<Layer>(out, rounds1<Layer>(dk, loadBlock<Layer>(in)));
    } else if (n) {
        // Two or three: the four-lane round with the rest of the lanes empty.
        unsigned char buf[64] = {};
        std::memcpy(buf, in, n * 16);
        load4<Layer>(buf, x);
        rounds4<Layer>(dk, x);
        store4<Layer>(buf, x);
        std::memcpy(out, buf, n * 16);
        sm_wipe(buf, sizeof(buf));
    }
    sm_wipe(dk, sizeof(dk));
}

// One block at a time. The chaining value stays in the domain between blocks, word by word
// as the rounds left it: the next block's first step needs X1, X2 and X3 of its input, which
// take only X32, X33 and X34 of the block before, so it runs beside that block's last step.
template <class Layer>
void cbcEncrypt(const uint32_t sk[32], unsigned char iv[16], const unsigned char *in,
                unsigned char *out, size_t n) {
    if (!n) return;
    alignas(16) uint32_t dk[32];
    domainKeys<Layer>(sk, dk);
    // The chaining value C = (C0, C1, C2, C3) held as the rounds hold (X32, X33, X34, X35),
    // of which a block's output is (X35, X34, X33, X32).
    __m128i ck[32], c[4], x[4];
    chainKeys<Layer>(dk, ck);
    chainWords<Layer>(loadBlock<Layer>(iv), x);
    for (int i = 0; i < 4; ++i) c[i] = x[3 - i];
    for (; n; --n, in += 16, out += 16) {
        __m128i p[4];
        chainWords<Layer>(loadBlock<Layer>(in), p);
        x[0] = _mm_xor_si128(p[0], c[3]);
        x[1] = _mm_xor_si128(p[1], c[2]);
        x[2] = _mm_xor_si128(p[2], c[1]);
        x[3] = _mm_xor_si128(p[3], c[0]);
        chainRounds<Layer>(ck, x);
        storeBlock<Layer>(out, outputWords(x));
        for (int i = 0; i < 4; ++i) c[i] = x[i];
    }
    storeBlock<Layer>(iv, outputWords(c));
    sm_wipe(ck, sizeof(ck));
    sm_wipe(dk, sizeof(dk));
}

// Independent chains, a block of each of up to eight through one round of eight lanes (four
// when no more than four are left): a lane whose chain ends takes the next one. The lanes in
// use are kept first, so that four or fewer fill the four-lane round. The last chain left
// runs alone, as cbcEncrypt runs a lone chain.
template <class Layer>
void cbcEncryptChains(const uint32_t sk[32], sm4_cbc_chain *chains, size_t count) {
    constexpr int kLanes = 8;
    struct Lane {
        sm4_cbc_chain *chain;
        size_t done;
    };
    Lane lanes[kLanes];
    int active = 0;
    size_t next = 0;
    const auto take = [&](Lane &lane) {
        for (; next < count; ++next) {
            if (!chains[next].blocks) continue;
            lane = {&chains[next++], 0};
            return true;
        }
        return false;
    };
    while (active < kLanes && take(lanes[active])) ++active;
    if (active > 1) {
        alignas(16) uint32_t dk[32];
        domainKeys<Layer>(sk, dk);
        alignas(16) unsigned char buf[kLanes * 16] = {};
        __m128i x[4], y[4];
        while (active > 1) {
            for (int l = 0; l < active; ++l) {
                const Lane &lane = lanes[l];
                store(buf + 16 * l, _mm_xor_si128(load(lane.chain->input + 16 * lane.done),
                                                  load(lane.chain->iv)));
            }
            load4<Layer>(buf, x);
            if (active > 4) {
                load4<Layer>(buf + 64, y);
                rounds8<Layer>(dk, x, y);
                store4<Layer>(buf + 64, y);
            } else {
                rounds4<Layer>(dk, x);
            }
            store4<Layer>(buf, x);
            // From the last lane down: a lane that ends without a next chain takes the last
            // lane in use, already done with in this step.
            for (int l = active - 1; l >= 0; --l) {
                Lane &lane = lanes[l];
                const __m128i c = load(buf + 16 * l);
                store(lane.chain->output + 16 * lane.done, c);
                store(lane.chain->iv, c);
                if (++lane.done < lane.chain->blocks || take(lane)) continue;
                lane = lanes[--active];
            }
        }
        sm_wipe(buf, sizeof(buf));
        sm_wipe(dk, sizeof(dk));
    }
    if (active == 1) {
        Lane &lane = lanes[0];
        cbcEncrypt<Layer>(sk, lane.chain->iv, lane.chain->input + 16 * lane.done,
                          lane.chain->output + 16 * lane.done, lane.chain->blocks - lane.done);
    }
}

template <class Layer>
void expandKey(uint32_t rk[32], const unsigned char key[16]) {
    const __m128i k = Layer::toDomain(_mm_xor_si128(bswap32(load(key)), load(sm4maps::FKWords)));
    __m128i x0 = _mm_shuffle_epi32(k, 0x00), x1 = _mm_shuffle_epi32(k, 0x55);
    __m128i x2 = _mm_shuffle_epi32(k, 0xaa), x3 = _mm_shuffle_epi32(k, 0xff);
    static constexpr struct DomainCK {
        uint32_t w[32];
        constexpr DomainCK() : w{} {
            for (int i = 0; i < 32; ++i) w[i] = sm4maps::ckInDomain(i);
        }
    } ck;
    for (int i = 0; i < 32; i += 4) {
        x0 = step<Layer, true>(x0, x1, x2, x3, ck.w[i]);
        rk[i] = uint32_t(_mm_cvtsi128_si32(Layer::fromDomain(x0)));
        x1 = step<Layer, true>(x1, x2, x3, x0, ck.w[i + 1]);
        rk[i + 1] = uint32_t(_mm_cvtsi128_si32(Layer::fromDomain(x1)));
        x2 = step<Layer, true>(x2, x3, x0, x1, ck.w[i + 2]);
        rk[i + 2] = uint32_t(_mm_cvtsi128_si32(Layer::fromDomain(x2)));
        x3 = step<Layer, true>(x3, x0, x1, x2, ck.w[i + 3]);
        rk[i + 3] = uint32_t(_mm_cvtsi128_si32(Layer::fromDomain(x3)));
    }
}

// Byte rotations within each word, composed with a byte permutation: rotation k moves byte
// n - k of every word to byte n (the byte order of the transform's spread).
struct Rotations {
    alignas(16) uint8_t mask[4][16];
    constexpr Rotations(const uint8_t (&from)[16]) : mask{} {
        for (int k = 0; k < 4; ++k)
            for (int p = 0; p < 16; ++p) mask[k][p] = from[(p & ~3) | ((p - k) & 3)];
    }
};

inline __m128i loadConst(const uint8_t (&t)[16]) {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(t));
}

template <class Layer>
constexpr Sm4Ops ops() {
    return Sm4Ops{expandKey<Layer>, blocks<Layer>, cbcEncrypt<Layer>, cbcEncryptChains<Layer>};
}

} // namespace sm4x86

} // namespace
