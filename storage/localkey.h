#pragma once

// Local keys: 256-byte keys derived from a passcode (usually empty) and a salt, under which
// the local container files' blocks are encrypted with AES-256 in IGE mode. A key lives in
// memory only and is wiped when destroyed.

#include "core/types.h"

#include <QByteArray>

class QDataStream;

namespace Local {

constexpr int kLocalKeySize = 256;
constexpr int kLocalSaltSize = 32;
constexpr int kMessageKeySize = 16;

class zvqAuthKey {
public:
    zvqAuthKey() = default;
    ~zvqAuthKey();
    zvqAuthKey(const zvqAuthKey &) = delete;
    zvqAuthKey &operator=(const zvqAuthKey &) = delete;

    // Takes exactly 256 bytes and marks the key ready; any other size is refused.
    [[nodiscard]] bool setKey(const QByteArray &key);
    bool created() const { return _created; }

    // Appends the 256 raw bytes (no length prefix). A key that is not ready writes nothing:
    // false, with a log line.
    [[nodiscard]] bool write(QDataStream &to) const;

    // The AES-256 key and the 32-byte IGE vector for one block, from the 16-byte message
    // key (the SHA-1 construction over the key bytes at offset 8). False, with a log line,
    // when the key is not ready.
    [[nodiscard]] bool prepareAES(const uchar *messageKey, uchar aesKey[32], uchar aesIV[32]) const;

private:
    uchar _key[kLocalKeySize] = {};
    bool _created = false;
};

// PBKDF2-HMAC-SHA1 of the password and salt, `length` bytes.
QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int iterations,
                      int length);

// Derives a local key: PBKDF2-HMAC-SHA1 with 4000 iterations for a passcode, 4 for the empty
// one, 256 bytes. Every caller passes a salt of kLocalSaltSize bytes.
[[nodiscard]] bool createLocalKey(const QByteArray &passcode, const QByteArray &salt,
                                  zvqAuthKey &key);

// AES-256 in IGE mode over len bytes (a multiple of 16), with the 32-byte vector as IGE's
// two blocks (the first paired with the ciphertext, the second with the plaintext). Built
// on AES-256-ECB. False when len is not a multiple of 16 or the cipher fails.
[[nodiscard]] bool aesEncrypt(const void *src, void *dst, uint32 len, const uchar aesKey[32],
                              const uchar aesIV[32]);
[[nodiscard]] bool aesDecrypt(const void *src, void *dst, uint32 len, const uchar aesKey[32],
                              const uchar aesIV[32]);

// prepareAES, then AES-256-IGE in the matching direction. False when the key is not ready.
[[nodiscard]] bool aesEncryptLocal(const void *src, void *dst, uint32 len, const zvqAuthKey &key,
                                   const void *messageKey);
[[nodiscard]] bool aesDecryptLocal(const void *src, void *dst, uint32 len, const zvqAuthKey &key,
                                   const void *messageKey);

} // namespace Local
