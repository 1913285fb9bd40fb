#pragma once

#include <cstddef>
#include <cstdint>

// The key and message operations of the end-to-end encryption over raw byte buffers:
// key pairs, ECDH, root keys from four ECDHs, chain keys, head key, message factor,
// message keys, HMAC-SM3, the 128-byte signature and SM4-CBC with PKCS#7 padding.
//
// Sizes are fixed: private key 32, public key 64 (x then y, least significant byte
// first), ECDH secret, root, chain and head key 32, message factor 32, message key and
// IV 16, MAC key and HMAC 32, signature 128 (r, s, the signer's throw-away public key).
//
// Every result is a heap buffer handed out through an out pointer; the caller owns it and
// releases it with tsl_free (which wipes it). A failed call hands out nothing and leaves
// the out pointer as it was. Random inputs come from the foundation's memset_rand, so the
// process must hold an InitOpenSSL.
//
// The signature carries its own public key: it proves the bytes were not changed by
// accident, never who made them. Authenticity comes from the HMAC under the message keys.

// Wipes length bytes of a buffer handed out here and frees it; null is allowed.
void tsl_free(unsigned char *buffer, size_t length);

// 1 with a new pair; 0 when the random number was rejected.
int tsl_generate_key_pair(unsigned char **publicKey, unsigned char **privateKey);

// 32 with the x coordinate of privateKey · publicKey; 0 when a key is missing, the
// public key is not a curve point or the product is at infinity.
int tsl_calculate_ecdh(unsigned char **secret, const unsigned char *publicKey,
                       const unsigned char *privateKey);

// The four ECDHs of a root key, in this order: A-identity·B-sign, A-one-time·B-identity,
// A-one-time·B-sign, A-one-time·B-one-time. 128, or -1 at the first that fails.
int tsl_sender_ecdh(unsigned char **block, const unsigned char *ownIdentityPrivate,
                    const unsigned char *ownOneTimePrivate, const unsigned char *peerSignPublic,
                    const unsigned char *peerIdentityPublic,
                    const unsigned char *peerOneTimePublic);
int tsl_receiver_ecdh(unsigned char **block, const unsigned char *peerIdentityPublic,
                      const unsigned char *peerOneTimePublic, const unsigned char *ownSignPrivate,
                      const unsigned char *ownIdentityPrivate,
                      const unsigned char *ownOneTimePrivate);

// Root key = SM3 of the 128-byte block: 32, or -1 when an ECDH fails. The sender root of
// (A, B, i) equals the receiver root of (B, A, i).
int tsl_sender_root_key(const unsigned char *ownIdentityPrivate,
                        const unsigned char *ownOneTimePrivate, const unsigned char *peerSignPublic,
                        const unsigned char *peerIdentityPublic,
                        const unsigned char *peerOneTimePublic, unsigned char **rootKey);
int tsl_receiver_root_key(const unsigned char *peerIdentityPublic,
                          const unsigned char *peerOneTimePublic,
                          const unsigned char *ownSignPrivate,
                          const unsigned char *ownIdentityPrivate,
                          const unsigned char *ownOneTimePrivate, unsigned char **rootKey);

// SM3 applied max(count, 1) times to the root key; 32.
int tsl_chain_key(const unsigned char *rootKey, int32_t count, unsigned char **chainKey);
// SM3 of the 32-byte key; 32.
int tsl_chain_key_next(const unsigned char *key, unsigned char **nextKey);

// ECDH of the two keys as head key; always 1, *headKey stays as it was when the ECDH fails.
int tsl_message_headkey(const unsigned char *ownPrivate, const unsigned char *peerPublic,
                        unsigned char **headKey);

// SM3 of the data; 1.
int tsl_message_mf(const unsigned char *data, int length, unsigned char **factor);
// HMAC-SM3 under the 32-byte key; 1.
int tsl_message_HMAC(const unsigned char *data, int length, const unsigned char *key,
                     unsigned char **hmac);
// m = SM3(factor), h = SM3(chain key || m): message key h[0..15], IV h[16..31], MAC key m; 1.
int tsl_message_keys(const unsigned char *chainKey, const unsigned char *factor, int factorLength,
                     unsigned char **messageKey, unsigned char **iv, unsigned char **macKey);

// 128-byte signature with a throw-away key pair: 1, or 0 when signing failed.
int tsl_signature(const unsigned char *data, int length, unsigned char **signature);
// 1 when the signature verifies under the public key it carries, else 0.
int tsl_verify_signature(const unsigned char *data, int length, const unsigned char *signature);

// SM4-CBC with PKCS#7 padding (1 to 16 bytes); the caller's IV is not changed.
// Encryption returns the cipher length (length rounded up to the next whole block).
int tsl_sm4_encrypt(const unsigned char *plaintext, int length, const unsigned char *key,
                    const unsigned char *iv, unsigned char **cipher);
// Returns the plaintext length; 0 (no output) for an empty plaintext, a length that is not
// a positive multiple of 16, or any invalid padding.
int tsl_sm4_decrypt(const unsigned char *cipher, int length, const unsigned char *key,
                    const unsigned char *iv, unsigned char **plaintext);
