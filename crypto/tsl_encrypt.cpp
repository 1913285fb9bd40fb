/*
 * Each operation computes in stack arrays, copies its result to the heap through handOut and wipes
 * the stack copies before returning. Key agreement runs through ecdhInto: fourEcdh joins four
 * secrets into one block, and rootFromBlock hashes that block into the root key. Chain keys are
 * repeated SM3 hashes starting from the root, and tsl_message_keys turns one chain key and a
 * factor into keys of the sizes that the SM4-CBC and HMAC functions take. No state is kept between
 * calls, so callers carry every key themselves.
 */
#include "tsl_encrypt.h"

#include "core/types.h"
#include "sm2.h"
#include "sm3.h"
#include "sm4.h"
#include "sm_wipe.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A heap buffer with a copy of n bytes; null when memory runs out (the caller then fails).
unsigned char *handOut(const unsigned char *data, size_t n) {
    // malloc(0) may return null, which callers would take for lack of memory, so an empty copy
    // still gets one byte.
    auto *buffer = static_cast<unsigned char *>(std::malloc(n ? n : 1));
    if (buffer && n) std::memcpy(buffer, data, n);
    return buffer;
}

void random32(unsigned char out[32]) { memset_rand(out, 32); }

} // namespace

void tsl_free(unsigned char *buffer, size_t length) {
    if (!buffer) return;
    // The wipe must come before free, and length must be the full size handed out, because bytes
    // beyond it are released uncleared.
    sm_wipe(buffer, length);
    std::free(buffer);
}

int tsl_generate_key_pair(unsigned char **publicKey, unsigned char **privateKey) {
    unsigned char rnd[32], q[64], d[32];
    random32(rnd);
    const int ok = ecc_make_key(q, d, rnd);
    unsigned char *pub = ok ? handOut(q, sizeof(q)) : nullptr;
    unsigned char *priv = ok ? handOut(d, sizeof(d)) : nullptr;
    sm_wipe(rnd, sizeof(rnd));
    sm_wipe(d, sizeof(d));
    // One copy can succeed while the other fails. tsl_free accepts null, so both are released
    // without asking which one exists, and the out pointers are written only once both copies are
    // there.
    if (!pub || !priv) {
        tsl_free(pub, sizeof(q));
        tsl_free(priv, sizeof(d));
        return 0;
    }
    *publicKey = pub;
    *privateKey = priv;
    return 1;
}

namespace {

// 1 with out = the ECDH secret, 0 on failure.
int ecdhInto(unsigned char out[32], const unsigned char *publicKey,
             const unsigned char *privateKey) {
    if (!publicKey || !privateKey) return 0;
    // The point is checked before the private key is used, so a rejected point never reaches the
    // multiplication.
    if (!ecc_valid_public_key(publicKey)) return 0;
    // The initial Z only randomises the projective coordinates; a draw of zero or one
    // not below p is reduced inside the multiplication (zero counts as 1).
    unsigned char z[32];
    random32(z);
    const int ok = ecdh_shared_secret(out, publicKey, privateKey, z);
    sm_wipe(z, sizeof(z));
    return ok;
}

} // namespace

int tsl_calculate_ecdh(unsigned char **secret, const unsigned char *publicKey,
                       const unsigned char *privateKey) {
    unsigned char s[32];
    if (!ecdhInto(s, publicKey, privateKey)) return 0;
    unsigned char *out = handOut(s, sizeof(s));
    sm_wipe(s, sizeof(s));
    if (!out) return 0;
    *secret = out;
    return 32;
}

namespace {

struct EcdhPair {
    const unsigned char *publicKey;
    const unsigned char *privateKey;
};

// Secret i lands at b + 32 * i, so pair 2 fills bytes 64 to 95. The block is handed out only when
// all four succeed; an early failure wipes the secrets already gathered.
int fourEcdh(unsigned char **block, const EcdhPair (&pairs)[4]) {
    unsigned char b[128];
    for (int i = 0; i < 4; ++i) {
        if (!ecdhInto(b + 32 * i, pairs[i].publicKey, pairs[i].privateKey)) {
            sm_wipe(b, sizeof(b));
            return -1;
        }
    }
    unsigned char *out = handOut(b, sizeof(b));
    sm_wipe(b, sizeof(b));
    if (!out) return -1;
    *block = out;
    return 128;
}

// Takes ownership of block and frees it after hashing. With any result other than 128 there is
// nothing to free, since fourEcdh sets the pointer only on success.
int rootFromBlock(int blockResult, unsigned char *block, unsigned char **rootKey) {
    if (blockResult != 128) return -1;
    unsigned char root[32];
    sm3(block, 128, root);
    tsl_free(block, 128);
    unsigned char *out = handOut(root, sizeof(root));
    sm_wipe(root, sizeof(root));
    if (!out) return -1;
    *rootKey = out;
    return 32;
}

} // namespace

int tsl_sender_ecdh(unsigned char **block, const unsigned char *ownIdentityPrivate,
                    const unsigned char *ownOneTimePrivate, const unsigned char *peerSignPublic,
                    const unsigned char *peerIdentityPublic,
                    const unsigned char *peerOneTimePublic) {
    const EcdhPair pairs[4] = {
        {peerSignPublic, ownIdentityPrivate},
        {peerIdentityPublic, ownOneTimePrivate},
        {peerSignPublic, ownOneTimePrivate},
        {peerOneTimePublic, ownOneTimePrivate},
    };
    return fourEcdh(block, pairs);
}

int tsl_receiver_ecdh(unsigned char **block, const unsigned char *peerIdentityPublic,
                      const unsigned char *peerOneTimePublic, const unsigned char *ownSignPrivate,
                      const unsigned char *ownIdentityPrivate,
                      const unsigned char *ownOneTimePrivate) {
    // Each row mirrors the sender's row with the private and public halves exchanged: here row 1
    // joins the peer's one-time public key with the own identity private key, where the sender
    // joined its one-time private key with the peer's identity public key. Both products are the
    // same point, so both blocks match byte for byte. Reordering the rows on one side only would
    // give the two sides different roots.
    const EcdhPair pairs[4] = {
        {peerIdentityPublic, ownSignPrivate},
        {peerOneTimePublic, ownIdentityPrivate},
        {peerOneTimePublic, ownSignPrivate},
        {peerOneTimePublic, ownOneTimePrivate},
    };
    return fourEcdh(block, pairs);
}

int tsl_sender_root_key(const unsigned char *ownIdentityPrivate,
                        const unsigned char *ownOneTimePrivate, const unsigned char *peerSignPublic,
                        const unsigned char *peerIdentityPublic,
                        const unsigned char *peerOneTimePublic, unsigned char **rootKey) {
    unsigned char *block = nullptr;
    // This call needs its own statement: written as an argument of rootFromBlock, it could run
    // after block had already been read, as argument evaluation order is unspecified.
    const int r = tsl_sender_ecdh(&block, ownIdentityPrivate, ownOneTimePrivate, peerSignPublic,
                                  peerIdentityPublic, peerOneTimePublic);
    return rootFromBlock(r, block, rootKey);
}

int tsl_receiver_root_key(const unsigned char *peerIdentityPublic,
                          const unsigned char *peerOneTimePublic,
                          const unsigned char *ownSignPrivate,
                          const unsigned char *ownIdentityPrivate,
                          const unsigned char *ownOneTimePrivate, unsigned char **rootKey) {
    unsigned char *block = nullptr;
    const int r = tsl_receiver_ecdh(&block, peerIdentityPublic, peerOneTimePublic, ownSignPrivate,
                                    ownIdentityPrivate, ownOneTimePrivate);
    return rootFromBlock(r, block, rootKey);
}

int tsl_chain_key(const unsigned char *rootKey, int32_t count, unsigned char **chainKey) {
    unsigned char k[32];
    sm3(rootKey, 32, k);
    // One hash is already done, so the loop adds count - 1 more: count 3 runs i = 1 and 2, three
    // hashes in all, while zero or a negative count leaves just the first.
    for (int32_t i = 1; i < count; ++i) sm3(k, 32, k);
    *chainKey = handOut(k, sizeof(k));
    sm_wipe(k, sizeof(k));
    return 32;
}

// Advances a chain by one step without the root: given the tsl_chain_key result for count 3, it
// yields the one for count 4.
int tsl_chain_key_next(const unsigned char *key, unsigned char **nextKey) {
    unsigned char k[32];
    sm3(key, 32, k);
    *nextKey = handOut(k, sizeof(k));
    sm_wipe(k, sizeof(k));
    return 32;
}

int tsl_message_headkey(const unsigned char *ownPrivate, const unsigned char *peerPublic,
                        unsigned char **headKey) {
    // The keys change places here, public first. Both have the same pointer type, so the compiler
    // would not notice a mix-up. A caller that sets *headKey to null beforehand can recognise a
    // failed ECDH.
    tsl_calculate_ecdh(headKey, peerPublic, ownPrivate);
    return 1;
}

int tsl_message_mf(const unsigned char *data, int length, unsigned char **factor) {
    unsigned char m[32];
    sm3(data, length, m);
    *factor = handOut(m, sizeof(m));
    sm_wipe(m, sizeof(m));
    return 1;
}

int tsl_message_HMAC(const unsigned char *data, int length, const unsigned char *key,
                     unsigned char **hmac) {
    unsigned char mac[32];
    sm3_hmac(key, 32, data, length, mac);
    *hmac = handOut(mac, sizeof(mac));
    sm_wipe(mac, sizeof(mac));
    return 1;
}

int tsl_message_keys(const unsigned char *chainKey, const unsigned char *factor, int factorLength,
                     unsigned char **messageKey, unsigned char **iv, unsigned char **macKey) {
    // buf holds the chain key in bytes 0 to 31 and m in bytes 32 to 63, so one SM3 call covers
    // both and m can still be copied out as the MAC key before the wipe.
    unsigned char buf[64], h[32];
    std::memcpy(buf, chainKey, 32);
    sm3(factor, factorLength, buf + 32); // m
    sm3(buf, 64, h);
    *messageKey = handOut(h, 16);
    *iv = handOut(h + 16, 16);
    *macKey = handOut(buf + 32, 32);
    sm_wipe(buf, sizeof(buf));
    sm_wipe(h, sizeof(h));
    return 1;
}

int tsl_signature(const unsigned char *data, int length, unsigned char **signature) {
    unsigned char k[32], e[32], sig[128];
    // Null at the start, so the shared cleanup below also works when no pair was generated.
    unsigned char *q = nullptr, *d = nullptr;
    random32(k);
    int ok = tsl_generate_key_pair(&q, &d);
    if (ok) {
        sm3(data, length, e);
        ok = ecdsa_sign(sig, sig + 32, d, k, e);
    }
    if (ok) {
        std::memcpy(sig + 64, q, 64);
        unsigned char *out = handOut(sig, sizeof(sig));
        ok = out != nullptr;
        if (ok) *signature = out;
    }
    tsl_free(q, 64);
    tsl_free(d, 32);
    sm_wipe(k, sizeof(k));
    sm_wipe(e, sizeof(e));
    sm_wipe(sig, sizeof(sig));
    return ok ? 1 : 0;
}

int tsl_verify_signature(const unsigned char *data, int length, const unsigned char *signature) {
    if (!signature) return 0;
    unsigned char e[32];
    sm3(data, length, e);
    // Splits the signature as tsl_signature laid it out: r at 0, s at 32, public key at 64. No
    // signature length is passed, so the caller must supply 128 readable bytes.
    const int ok = ecdsa_verify(signature + 64, e, signature, signature + 32);
    sm_wipe(e, sizeof(e));
    return ok ? 1 : 0;
}

int tsl_sm4_encrypt(const unsigned char *plaintext, int length, const unsigned char *key,
                    const unsigned char *iv, unsigned char **cipher) {
    // Padding adds up to 16 bytes, so this upper bound keeps total from overflowing an int.
    if (length < 0 || length > INT_MAX - 16 || (length && !plaintext)) return 0;
    // Length 20 gives pad 12 and total 32; length 16 gets a whole extra block, pad 16 and total
    // 32. Since pad is never 0, the last byte always tells how much to remove.
    const int pad = 16 - (length % 16);
    const int total = length + pad;
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(total)));
    if (!out) return 0;
    if (length) std::memcpy(out, plaintext, size_t(length));
    std::memset(out + length, pad, size_t(pad));

    sm4_key_schedule ctx;
    unsigned char ivCopy[16];
    std::memcpy(ivCopy, iv, 16);
    sm4_setkey_enc(&ctx, key);
    sm4_crypt_cbc(&ctx, SM4_ENCRYPT, total, ivCopy, out, out);
    sm_wipe(&ctx, sizeof(ctx));
    sm_wipe(ivCopy, sizeof(ivCopy));
    *cipher = out;
    return total;
}

int tsl_sm4_decrypt(const unsigned char *cipher, int length, const unsigned char *key,
                    const unsigned char *iv, unsigned char **plaintext) {
    // The sign test is needed besides the remainder, because -16 % 16 is also 0.
    if (length <= 0 || (length % 16) || !cipher) return 0;
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(length)));
    if (!out) return 0;
    sm4_key_schedule ctx;
    unsigned char ivCopy[16];
    std::memcpy(ivCopy, iv, 16);
    sm4_setkey_dec(&ctx, key);
    sm4_crypt_cbc(&ctx, SM4_DECRYPT, length, ivCopy, cipher, out);
    sm_wipe(&ctx, sizeof(ctx));
    sm_wipe(ivCopy, sizeof(ivCopy));

    const int n = sm4_unpadded_length(out, length);
    // A negative length means the padding was rejected; the whole buffer is then wiped, as it
    // already holds decrypted bytes.
    if (n < 0) {
        tsl_free(out, size_t(length));
        return 0;
    }
    // Wipe the padding bytes so nothing but the plaintext is left in the buffer handed out.
    sm_wipe(out + n, size_t(length - n));
    *plaintext = out;
    return n;
}
