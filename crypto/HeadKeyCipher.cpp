/*
 * Encrypts and decrypts values under one head key, held as two SM4 key schedules and an IV that
 * setKey fills and clear wipes. The encrypting and decrypting methods refuse to run until setKey
 * has succeeded. Each value is worked with a fresh copy of the IV, so its result does not depend
 * on what was processed before it.
 */
#include "crypto/HeadKeyCipher.h"

#include "sm_wipe.h"

#include <algorithm>
#include <climits>
#include <cstring>

HeadKeyCipher::~HeadKeyCipher() { clear(); }

void HeadKeyCipher::clear() {
    sm_wipe(&m_encrypt, sizeof(m_encrypt));
    sm_wipe(&m_decrypt, sizeof(m_decrypt));
    sm_wipe(m_iv, sizeof(m_iv));
    m_valid = false;
}

bool HeadKeyCipher::setKey(const QByteArray &headKey) {
    // The old key goes first, so a head key that is too short leaves the object without a key
    // instead of with the earlier one.
    clear();
    if (headKey.size() < 32) return false;
    const auto *key = reinterpret_cast<const unsigned char *>(headKey.constData());
    sm4_setkey_enc(&m_encrypt, key);
    sm4_setkey_dec(&m_decrypt, key);
    std::memcpy(m_iv, key + 16, sizeof(m_iv));
    m_valid = true;
    return true;
}

bool HeadKeyCipher::encryptInPlace(QByteArray &data, int from) const {
    if (!m_valid || from < 0 || from > data.size()) return false;
    const int length = data.size() - from;
    // The padded size is at most from + length + 16 and has to stay within an int.
    if (length > INT_MAX - 16 - from) return false;
    // A full last block still gets padding: 20 bytes with from 4 leave 16 to encrypt, pad is 16
    // and data ends at 36 bytes.
    const int pad = 16 - (length % 16);
    data.resize(data.size() + pad);
    auto *bytes = reinterpret_cast<unsigned char *>(data.data()) + from;
    std::memset(bytes + length, pad, size_t(pad));
    unsigned char iv[16];
    std::memcpy(iv, m_iv, sizeof(iv));
    sm4_crypt_cbc(&m_encrypt, SM4_ENCRYPT, length + pad, iv, bytes, bytes);
    sm_wipe(iv, sizeof(iv));
    return true;
}

bool HeadKeyCipher::encryptAllInPlace(std::vector<QByteArray> &values) const {
    if (!m_valid) return false;
    // All sizes are checked before the first value is touched; a refusal halfway would leave some
    // values encrypted.
    for (const QByteArray &value : values)
        if (value.size() > INT_MAX - 16) return false;
    // A group at a time: the chains are the cipher's lanes, and a few dozen keep them full.
    constexpr size_t kGroup = 32;
    sm4_cbc_chain chains[kGroup];
    for (size_t at = 0; at < values.size(); at += kGroup) {
        const size_t n = std::min(kGroup, values.size() - at);
        for (size_t i = 0; i < n; ++i) {
            QByteArray &value = values[at + i];
            const int length = value.size();
            const int pad = 16 - (length % 16);
            value.resize(length + pad);
            // Taken after resize, which may move the bytes.
            auto *bytes = reinterpret_cast<unsigned char *>(value.data());
            std::memset(bytes + length, pad, size_t(pad));
            chains[i].input = bytes;
            chains[i].output = bytes;
            chains[i].blocks = size_t(length + pad) / 16;
            std::memcpy(chains[i].iv, m_iv, sizeof(m_iv));
        }
        sm4_encrypt_cbc_chains(&m_encrypt, chains, n);
    }
    sm_wipe(chains, sizeof(chains));
    return true;
}

bool HeadKeyCipher::decrypt(const char *cipher, int length, QByteArray &plain) const {
    // The ciphertext must not lie in plain's own array, which is emptied here before it is read.
    plain.clear();
    if (!m_valid || !cipher || length <= 0 || length % 16) return false;
    plain.resize(length);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    unsigned char iv[16];
    std::memcpy(iv, m_iv, sizeof(iv));
    sm4_crypt_cbc(&m_decrypt, SM4_DECRYPT, length, iv,
                  reinterpret_cast<const unsigned char *>(cipher), out);
    sm_wipe(iv, sizeof(iv));
    const int n = sm4_unpadded_length(out, length);
    if (n < 0) {
        sm_wipe(out, size_t(length));
        plain.clear();
        return false;
    }
    // truncate only shortens the array, so the padding is wiped while it is still in reach.
    sm_wipe(out + n, size_t(length - n));
    plain.truncate(n);
    return true;
}
