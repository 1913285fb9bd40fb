/*
 * Turns the C-style primitives, which return buffers through out pointers, into calls on byte
 * arrays. Each function checks the sizes of its keys, runs one primitive and, on success, moves
 * the result into the caller's array through takeBuffer(), which ends the raw buffer's life. The
 * four SM4 functions share sm4Pass(). No state is kept between calls.
 */
#include "EncryptManager.h"

#include "sm_wipe.h"
#include "tsl_encrypt.h"

namespace {

const unsigned char *bytes(const QByteArray &a) {
    return reinterpret_cast<const unsigned char *>(a.constData());
}

// Moves a primitive's result buffer into a byte array, wiping and freeing the buffer.
QByteArray takeBuffer(unsigned char *&buffer, int length) {
    // The copy must come before the free, and length must not exceed the buffer: it sets both what
    // is read here and the size given to tsl_free().
    QByteArray out(reinterpret_cast<const char *>(buffer), length);
    tsl_free(buffer, size_t(length));
    buffer = nullptr;
    return out;
}

// A wiped, then released, copy of a text's UTF-8 form.
struct Utf8 {
    QByteArray data;
    explicit Utf8(const QString &text) : data(text.toUtf8()) {}
    // The wipe reaches the converted bytes only while data is not shared: on a shared array data()
    // detaches first, and a fresh copy would be wiped instead.
    ~Utf8() { sm_wipe(data.data(), size_t(data.size())); }
};

typedef int (*Sm4Fn)(const unsigned char *, int, const unsigned char *, const unsigned char *,
                     unsigned char **);

// One padded SM4-CBC pass; out receives the result only when it is not empty.
bool sm4Pass(Sm4Fn fn, const QByteArray &in, QByteArray &out, const unsigned char *key,
             const unsigned char *iv) {
    unsigned char *buffer = nullptr;
    const int n = fn(bytes(in), in.size(), key, iv, &buffer);
    // A result of no bytes counts as failure, so decrypting the cipher of an empty text gives
    // false. The output is assigned only after the primitive has read its input, so in and out may
    // be the same array.
    if (n <= 0 || !buffer) return false;
    out = takeBuffer(buffer, n);
    return true;
}

} // namespace

namespace EncryptManager {

bool calculateMF(const QString &text, QByteArray &factor) {
    const Utf8 utf8(text);
    unsigned char *out = nullptr;
    if (tsl_message_mf(bytes(utf8.data), utf8.data.size(), &out) != 1 || !out) return false;
    factor = takeBuffer(out, 32);
    return true;
}

bool calculateMsgEncryptKey(const QByteArray &chainKey, const QByteArray &factor,
                            QByteArray &messageKey, QByteArray &ivKey, QByteArray &macKey) {
    // The outputs are emptied before the inputs are read, so they must be other arrays than
    // chainKey and factor: a factor passed as an output too would enter the derivation empty.
    messageKey.clear();
    ivKey.clear();
    macKey.clear();
    if (chainKey.size() < 32) return false;
    unsigned char *key = nullptr, *iv = nullptr, *mac = nullptr;
    if (tsl_message_keys(bytes(chainKey), bytes(factor), factor.size(), &key, &iv, &mac) != 1 ||
        !key || !iv || !mac) {
        // All three or none: a set that is only partly there is released, and the caller's arrays
        // stay empty.
        tsl_free(key, 16);
        tsl_free(iv, 16);
        tsl_free(mac, 32);
        return false;
    }
    messageKey = takeBuffer(key, 16);
    ivKey = takeBuffer(iv, 16);
    macKey = takeBuffer(mac, 32);
    return true;
}

bool calculateHMAC(const QByteArray &data, const QByteArray &macKey, QByteArray &hmac) {
    // The primitive gets the key without a length, so this check alone keeps it from reading past
    // a short one. On failure hmac keeps its old content.
    if (macKey.size() < 32) return false;
    unsigned char *out = nullptr;
    if (tsl_message_HMAC(bytes(data), data.size(), bytes(macKey), &out) != 1 || !out) return false;
    hmac = takeBuffer(out, 32);
    return true;
}

bool calculateSignature(const QByteArray &data, QByteArray &signature) {
    // Emptied before data is read, so data and signature must not be the same array.
    signature.clear();
    unsigned char *out = nullptr;
    if (tsl_signature(bytes(data), data.size(), &out) != 1 || !out) return false;
    signature = takeBuffer(out, 128);
    return true;
}

bool checkSignature(const QByteArray &data, const QByteArray &signature) {
    if (signature.size() < 128) return false;
    return tsl_verify_signature(bytes(data), data.size(), bytes(signature)) == 1;
}

bool encryptData_v_sm4(const QByteArray &plaintext, QByteArray &cipher, const QByteArray &key,
                       const QByteArray &iv) {
    if (key.size() < 16 || iv.size() < 16) return false;
    return sm4Pass(tsl_sm4_encrypt, plaintext, cipher, bytes(key), bytes(iv));
}

bool decryptData_v_sm4(const QByteArray &cipher, QByteArray &plaintext, const QByteArray &key,
                       const QByteArray &iv) {
    if (key.size() < 16 || iv.size() < 16) return false;
    return sm4Pass(tsl_sm4_decrypt, cipher, plaintext, bytes(key), bytes(iv));
}

// The head key's halves are read in place, so no copy of the key is left behind.
bool encryptHead_ECDH(const QByteArray &plaintext, QByteArray &cipher, const QByteArray &headKey) {
    if (headKey.size() < 32) return false;
    // The second half starts at byte 16, so the 32-byte check above covers both key and IV.
    return sm4Pass(tsl_sm4_encrypt, plaintext, cipher, bytes(headKey), bytes(headKey) + 16);
}

bool decryptHead_ECDH(const QByteArray &cipher, QByteArray &plaintext, const QByteArray &headKey) {
    if (headKey.size() < 32) return false;
    return sm4Pass(tsl_sm4_decrypt, cipher, plaintext, bytes(headKey), bytes(headKey) + 16);
}

} // namespace EncryptManager
