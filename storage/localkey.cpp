#include "storage/localkey.h"

#include "core/logs.h"

#include <QDataStream>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace Local {
namespace {

// Where the AES parameters are taken from the 256 key bytes.
constexpr int kLocalKeyOffset = 8;

void logNotReady(const char *where) {
    LOG_W(QStringLiteral("ZVQ Auth key is used in %1 without being created")
              .arg(QLatin1String(where)));
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

bool aesIge(const uchar *in, uchar *out, uint32 len, const uchar aesKey[32], const uchar aesIV[32],
            bool encrypt) {
    if (len % 16 != 0) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, aesKey, nullptr,
                                  encrypt ? 1 : 0) != 1) {
        return false;
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Encryption: y = E(x ^ prevY) ^ prevX; decryption: x = D(y ^ prevX) ^ prevY. The first
    // vector block is the previous ciphertext block, the second the previous plaintext one.
    uchar prevCipher[16], prevPlain[16], tmp[16], block[16];
    std::memcpy(prevCipher, aesIV, 16);
    std::memcpy(prevPlain, aesIV + 16, 16);
    for (uint32 offset = 0; offset < len; offset += 16) {
        const uchar *src = in + offset;
        const uchar *chain = encrypt ? prevCipher : prevPlain;
        const uchar *mask = encrypt ? prevPlain : prevCipher;
        for (int i = 0; i < 16; ++i) tmp[i] = src[i] ^ chain[i];
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), block, &outLen, tmp, 16) != 1 || outLen != 16) {
            OPENSSL_cleanse(tmp, sizeof(tmp));
            return false;
        }
        for (int i = 0; i < 16; ++i) block[i] ^= mask[i];
        // src may be out (in-place use): keep the input block before overwriting it.
        uchar input[16];
        std::memcpy(input, src, 16);
        std::memcpy(out + offset, block, 16);
        std::memcpy(encrypt ? prevPlain : prevCipher, input, 16);
        std::memcpy(encrypt ? prevCipher : prevPlain, block, 16);
    }
    OPENSSL_cleanse(tmp, sizeof(tmp));
    OPENSSL_cleanse(block, sizeof(block));
    OPENSSL_cleanse(prevPlain, sizeof(prevPlain));
    return true;
}

void sha1(const uchar *a, int na, const uchar *b, int nb, const uchar *c, int nc, uchar out[20]) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    EVP_DigestUpdate(ctx, a, size_t(na));
    EVP_DigestUpdate(ctx, b, size_t(nb));
    if (c) EVP_DigestUpdate(ctx, c, size_t(nc));
    EVP_DigestFinal_ex(ctx, out, nullptr);
    EVP_MD_CTX_free(ctx);
}

} // namespace

zvqAuthKey::~zvqAuthKey() { OPENSSL_cleanse(_key, sizeof(_key)); }

bool zvqAuthKey::setKey(const QByteArray &key) {
    if (key.size() != kLocalKeySize) return false;
    std::memcpy(_key, key.constData(), kLocalKeySize);
    _created = true;
    return true;
}

bool zvqAuthKey::write(QDataStream &to) const {
    if (!_created) {
        logNotReady("write(..)");
        return false;
    }
    return to.writeRawData(reinterpret_cast<const char *>(_key), kLocalKeySize) == kLocalKeySize;
}

bool zvqAuthKey::prepareAES(const uchar *m, uchar aesKey[32], uchar aesIV[32]) const {
    if (!_created) {
        logNotReady("prepareAES(.., 0)");
        return false;
    }
    const uchar *k = _key + kLocalKeyOffset;
    uchar a[20], b[20], c[20], d[20];
    sha1(m, 16, k, 32, nullptr, 0, a);
    sha1(k + 32, 16, m, 16, k + 48, 16, b);
    sha1(k + 64, 32, m, 16, nullptr, 0, c);
    sha1(m, 16, k + 96, 32, nullptr, 0, d);

    std::memcpy(aesKey, a, 8);
    std::memcpy(aesKey + 8, b + 8, 12);
    std::memcpy(aesKey + 20, c + 4, 12);

    std::memcpy(aesIV, a + 8, 12);
    std::memcpy(aesIV + 12, b, 8);
    std::memcpy(aesIV + 20, c + 16, 4);
    std::memcpy(aesIV + 24, d, 8);

    OPENSSL_cleanse(a, 20);
    OPENSSL_cleanse(b, 20);
    OPENSSL_cleanse(c, 20);
    OPENSSL_cleanse(d, 20);
    return true;
}

QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int iterations,
                      int length) {
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), password.size(),
                               reinterpret_cast<const uchar *>(salt.constData()), salt.size(),
                               iterations, length, reinterpret_cast<uchar *>(out.data())) != 1) {
        return QByteArray();
    }
    return out;
}

bool createLocalKey(const QByteArray &passcode, const QByteArray &salt, zvqAuthKey &key) {
    const int iterations = passcode.isEmpty() ? 4 : 4000;
    QByteArray bytes = pbkdf2Sha1(passcode, salt, iterations, kLocalKeySize);
    const bool ok = key.setKey(bytes);
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    return ok;
}

bool aesEncrypt(const void *src, void *dst, uint32 len, const uchar aesKey[32],
                const uchar aesIV[32]) {
    return aesIge(static_cast<const uchar *>(src), static_cast<uchar *>(dst), len, aesKey, aesIV,
                  true);
}

bool aesDecrypt(const void *src, void *dst, uint32 len, const uchar aesKey[32],
                const uchar aesIV[32]) {
    return aesIge(static_cast<const uchar *>(src), static_cast<uchar *>(dst), len, aesKey, aesIV,
                  false);
}

namespace {

bool aesLocal(const void *src, void *dst, uint32 len, const zvqAuthKey &key, const void *messageKey,
              bool encrypt) {
    uchar aesKey[32], aesIV[32];
    if (!key.prepareAES(static_cast<const uchar *>(messageKey), aesKey, aesIV)) return false;
    const bool ok = encrypt ? aesEncrypt(src, dst, len, aesKey, aesIV)
                            : aesDecrypt(src, dst, len, aesKey, aesIV);
    OPENSSL_cleanse(aesKey, sizeof(aesKey));
    OPENSSL_cleanse(aesIV, sizeof(aesIV));
    return ok;
}

} // namespace

bool aesEncryptLocal(const void *src, void *dst, uint32 len, const zvqAuthKey &key,
                     const void *messageKey) {
    return aesLocal(src, dst, len, key, messageKey, true);
}

bool aesDecryptLocal(const void *src, void *dst, uint32 len, const zvqAuthKey &key,
                     const void *messageKey) {
    return aesLocal(src, dst, len, key, messageKey, false);
}

} // namespace Local
