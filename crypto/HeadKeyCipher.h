#pragma once

#include "crypto/sm4.h"

#include <QtCore/QByteArray>

#include <vector>

// The cipher of the local databases' values under one head key: SM4-CBC with PKCS#7 padding,
// the key the head key's bytes 0-15 and the IV its bytes 16-31, byte for byte what
// EncryptManager::encryptHead_ECDH and decryptHead_ECDH give. The key schedules are made once
// for the key's life instead of once per value, and the work is done in the caller's array
// (a database writes tens of thousands of small values in a row). The schedules and the IV
// are wiped when it is destroyed or given another key. Not for use by two threads at once.
class HeadKeyCipher {
public:
    HeadKeyCipher() = default;
    ~HeadKeyCipher();
    HeadKeyCipher(const HeadKeyCipher &) = delete;
    HeadKeyCipher &operator=(const HeadKeyCipher &) = delete;

    // False (and no key) when the head key is shorter than 32 bytes; bytes past 32 are not used.
    bool setKey(const QByteArray &headKey);
    void clear();
    bool isValid() const { return m_valid; }

    // Pads the bytes of data from `from` on and encrypts them in place: data grows by 1 to
    // 16 bytes. The bytes before `from` (a caller's header) stay as they are. False, data
    // unchanged, without a key or when the result would not fit an array.
    bool encryptInPlace(QByteArray &data, int from = 0) const;
    // Each value as encryptInPlace(value) makes it, several side by side (the values of a
    // write batch, thousands at a sign-in). False, every value unchanged, without a key or
    // when one of them could not grow by its padding.
    bool encryptAllInPlace(std::vector<QByteArray> &values) const;
    // The plaintext of a cipher of whole blocks whose padding is sound; false (plain
    // emptied) otherwise or without a key.
    bool decrypt(const char *cipher, int length, QByteArray &plain) const;

private:
    sm4_key_schedule m_encrypt = {};
    sm4_key_schedule m_decrypt = {};
    unsigned char m_iv[16] = {};
    bool m_valid = false;
};
