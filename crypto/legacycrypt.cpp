/*
 * Reads and writes data in the legacy AES-256-CBC format and builds serial numbers. Bulk data is
 * cut into blocks of 512 plaintext bytes, each encrypted separately to 528, and files are
 * decrypted piece by piece through the same block code. Messages are instead one hex-encoded
 * cipher. The padding zeros of the last data block are not marked in the cipher, so the caller has
 * to supply the original length to get rid of them. Where both locks are needed, velskMutex is
 * taken before cryptoMutex.
 */
#include "crypto/legacycrypt.h"

#include "crypto/legacysettings.h"
#include "crypto/velsk.h"

#include "core/types.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace Orvo {
namespace {

// 512 is already a multiple of 16, so PKCS#7 adds one whole padding block of 16 bytes and every
// cipher block is exactly 528 bytes.
constexpr int kLegacyPlainBlock = 512;
constexpr int kLegacyCipherBlock = 528;
// A multiple of the cipher block, so that each piece read from a file starts on a block boundary.
// A full piece of 528000 bytes yields 512000 bytes of plaintext.
constexpr int kFilePiece = 1000 * kLegacyCipherBlock;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// One AES-256-CBC pass with PKCS#7 padding; out must hold count + 16 bytes.
bool aesCbc(bool encrypt, const uchar *in, int count, uchar *out, int *written, const uchar *key,
            const uchar *iv) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &len, in, count) != 1) return false;
    int tail = 0;
    // When decrypting, this is the step that checks the padding, so a wrong key or damaged data
    // usually fails here, after Update has already written bytes to out.
    if (EVP_CipherFinal_ex(ctx.get(), out + len, &tail) != 1) return false;
    *written = len + tail;
    return true;
}

// Needed because QByteArray::fromHex skips characters that are not hex digits instead of reporting
// them.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The deployment's legacy key and IV. The program has none of its own: without them no
// legacy data is read or written, and the reason is logged (never the values).
bool legacyKeyAndIV(QByteArray &key, QByteArray &iv) {
    key = cLegacyKey();
    iv = cLegacyIV();
    // The cipher calls take bare pointers and read 32 and 16 bytes from them, so the sizes have to
    // be settled before the arrays are passed on.
    if (key.size() == 32 && iv.size() == 16) return true;
    ORVO_LOG(
        None, Error,
        QStringLiteral("legacy key and IV not configured: legacy data cannot be read or written."));
    return false;
}

} // namespace

// Pads the input with zeros to a multiple of 16, and PKCS#7 then adds a further 16 bytes. An input
// of 20 bytes becomes 32 and gives 48 bytes of cipher, so output needs room for the rounded count
// plus 16. The zeros are part of the plaintext that decryption returns.
bool aes256Encrypt(const uchar *input, quint32 count, uchar *output, quint32 *outCount,
                   const uchar *key, const uchar *iv) {
    if (!input || !output || !outCount || !key || !iv || count == 0) return false;
    // Leaves headroom so that rounding up and adding the padding block still fit in an int.
    if (count > quint32(INT_MAX - 64)) return false;
    const int rounded = int((count + 15) / 16 * 16);
    QByteArray padded(rounded, '\0');
    memcpy(padded.data(), input, count);
    int written = 0;
    const bool ok = aesCbc(true, reinterpret_cast<const uchar *>(padded.constData()), rounded,
                           output, &written, key, iv);
    // Wiped before the result is looked at, so the plaintext copy is cleared on failure too.
    wipeBytes(padded);
    if (!ok) return false;
    *outCount = quint32(written);
    return true;
}

// Output needs room for count bytes at most. On failure neither output nor outCount is touched.
// Zeros added by aes256Encrypt are still in the result; removing them is up to the caller.
bool aes256Decrypt(const uchar *input, quint32 count, uchar *output, quint32 *outCount,
                   const uchar *key, const uchar *iv) {
    if (!input || !output || !outCount || !key || !iv || count == 0) return false;
    if (count > quint32(INT_MAX - 64)) return false;
    // OpenSSL may need a block more than the result while it holds the padding back:
    // decrypt into a scratch buffer and hand out only the plaintext.
    QByteArray scratch(int(count) + 16, '\0');
    int written = 0;
    const bool ok = aesCbc(false, input, int(count), reinterpret_cast<uchar *>(scratch.data()),
                           &written, key, iv);
    if (ok && written >= 0 && quint32(written) <= count) {
        memcpy(output, scratch.constData(), size_t(written));
        *outCount = quint32(written);
    }
    wipeBytes(scratch);
    return ok && quint32(written) <= count;
}

bool dataEncryption(const QByteArray &plain, QByteArray &cipher) {
    QByteArray key, iv;
    if (!legacyKeyAndIV(key, iv)) return false;
    return dataEncryption(plain, cipher, key, iv);
}

// Appends to cipher without clearing it, and blocks added before a failure stay there. Each block
// starts again from the same IV, so it can be decrypted without its predecessors. For 1000 bytes
// there are (1000 + 511) / 512 = 2 blocks, 1056 bytes of cipher, the second holding 488 data bytes
// and 24 zeros. Empty input succeeds and appends nothing.
bool dataEncryption(const QByteArray &plain, QByteArray &cipher, const QByteArray &key,
                    const QByteArray &iv) {
    CryptoLock lock(cryptoMutex);
    if (key.size() != 32 || iv.size() != 16) {
        ORVO_LOG(None, Error, QStringLiteral("data block encryption failed."));
        return false;
    }
    const int total = plain.size();
    const int blocks = (total + kLegacyPlainBlock - 1) / kLegacyPlainBlock;
    uchar buffer[kLegacyPlainBlock];
    uchar out[kLegacyCipherBlock];
    for (int i = 0; i < blocks; ++i) {
        memset(buffer, 0, sizeof(buffer));
        const int offset = i * kLegacyPlainBlock;
        const int take = std::min(kLegacyPlainBlock, total - offset);
        memcpy(buffer, plain.constData() + offset, size_t(take));
        quint32 written = 0;
        const bool ok = aes256Encrypt(buffer, kLegacyPlainBlock, out, &written,
                                      reinterpret_cast<const uchar *>(key.constData()),
                                      reinterpret_cast<const uchar *>(iv.constData()));
        memset(buffer, 0, sizeof(buffer));
        // Decryption steps through the cipher in strides of 528, so a block of another size would
        // misplace all that follow.
        if (!ok || written != kLegacyCipherBlock) {
            ORVO_LOG(None, Error, QStringLiteral("data block encryption failed."));
            return false;
        }
        cipher.append(reinterpret_cast<const char *>(out), kLegacyCipherBlock);
    }
    ORVO_LOG(None, Info,
             QStringLiteral("encrypt success: plain len %1, cipher len %2")
                 .arg(total)
                 .arg(blocks * kLegacyCipherBlock));
    return true;
}

bool dataDecryption(const QByteArray &cipher, QByteArray &plain, quint32 length) {
    QByteArray key, iv;
    if (!legacyKeyAndIV(key, iv)) return false;
    return dataDecryption(cipher, plain, length, key, iv);
}

// Appends to plain, which keeps the blocks decrypted before a failure. Bytes after the last whole
// 528-byte block are ignored.
bool dataDecryption(const QByteArray &cipher, QByteArray &plain, quint32 length,
                    const QByteArray &key, const QByteArray &iv) {
    CryptoLock lock(cryptoMutex);
    if (key.size() != 32 || iv.size() != 16) {
        ORVO_LOG(None, Error, QStringLiteral("data block decryption failed."));
        return false;
    }
    const int blocks = cipher.size() / kLegacyCipherBlock;
    // The number of padding zeros in the last block. With 1056 cipher bytes and length 1000 it is
    // 1024 - 1000 = 24, so the last block keeps 488 bytes. A length above 1024 wraps to a huge
    // unsigned value, which the next test catches along with lengths that are too small; all
    // blocks are then kept whole.
    quint32 excess = quint32(quint64(blocks) * kLegacyPlainBlock) - length;
    if (excess >= quint32(kLegacyPlainBlock)) {
        ORVO_LOG(None, Warning,
                 QStringLiteral("invalid data size. (encrypted data size %1, origin data size %2)")
                     .arg(cipher.size())
                     .arg(length));
        excess = 0;
    }
    uchar out[kLegacyCipherBlock];
    int produced = 0;
    for (int i = 0; i < blocks; ++i) {
        quint32 written = 0;
        const bool ok = aes256Decrypt(
            reinterpret_cast<const uchar *>(cipher.constData()) + i * kLegacyCipherBlock,
            kLegacyCipherBlock, out, &written, reinterpret_cast<const uchar *>(key.constData()),
            reinterpret_cast<const uchar *>(iv.constData()));
        if (!ok) {
            memset(out, 0, sizeof(out));
            ORVO_LOG(None, Error, QStringLiteral("data block decryption failed."));
            return false;
        }
        int keep = int(written);
        // Only the last block can hold padding zeros, so the ones before it are kept in full.
        if (i == blocks - 1) keep = std::max(0, keep - int(excess));
        plain.append(reinterpret_cast<const char *>(out), keep);
        produced += keep;
        memset(out, 0, sizeof(out));
    }
    ORVO_LOG(None, Info,
             QStringLiteral("decrypt success: cipher len %1, plain len %2")
                 .arg(cipher.size())
                 .arg(produced));
    return true;
}

// Returns the number of plaintext bytes written, 0 on failure. plainPath is also an output: it is
// replaced by the path actually used. A length of 0 or less does not fit any whole block, so the
// padding zeros then stay in the file.
qint64 fileDecryption(const QString &cipherPath, QString &plainPath, qint64 length) {
    QFile input(cipherPath);
    if (!input.open(QIODevice::ReadOnly)) return 0;
    {
        QByteArray key, iv;
        if (!legacyKeyAndIV(key, iv)) return 0; // before any output file exists
    }

    plainPath = freeDecryptionPath(plainPath);
    // QSaveFile writes to a temporary file and moves it into place on commit, so a failed run
    // leaves no half-decrypted file under plainPath.
    QSaveFile output(plainPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ORVO_LOG(None, Error, QStringLiteral("decryption file falied: !plainFile.open"));
        return 0;
    }

    qint64 remaining = std::max<qint64>(0, length);
    qint64 cipherTotal = 0;
    qint64 plainTotal = 0;
    while (!input.atEnd()) {
        const QByteArray piece = input.read(kFilePiece);
        if (piece.isEmpty()) break;
        // Every piece but the last holds whole blocks; bound this one's plaintext by what
        // the stored length still allows.
        const qint64 pieceCapacity = qint64(piece.size() / kLegacyCipherBlock) * kLegacyPlainBlock;
        // Full pieces get their whole capacity, so nothing is trimmed in the middle of the file.
        // For length 600000 the first piece expects 512000 and leaves 88000; the next has 172
        // blocks with room for 88064, so its last block loses 64 bytes.
        const quint32 expected = quint32(std::min(remaining, pieceCapacity));
        QByteArray plain;
        bool ok = false;
        {
            // Held for one piece at a time and released before the write, so other users of the
            // lock need not wait for the whole file.
            CryptoLock lock(velskMutex);
            for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
                // A failed attempt may have left decrypted blocks in plain, and dataDecryption
                // would append after them.
                wipeBytes(plain);
                plain.clear();
                ok = dataDecryption(piece, plain, expected);
            }
        }
        if (!ok) {
            ORVO_LOG(None, Error, QStringLiteral("file block decryption failed."));
            output.cancelWriting();
            return 0;
        }
        // Clamped because a piece whose length did not fit is kept whole and can give more than
        // remained.
        remaining = std::max<qint64>(0, remaining - plain.size());
        cipherTotal += piece.size();
        plainTotal += plain.size();
        const bool written = output.write(plain) == plain.size();
        wipeBytes(plain);
        if (!written) {
            ORVO_LOG(None, Error, QStringLiteral("file block decryption failed."));
            output.cancelWriting();
            return 0;
        }
    }
    // A read error also ends the loop, so it is checked before commit. If it is set, commit is
    // never called and QSaveFile discards the temporary file when it is destroyed.
    if (input.error() != QFileDevice::NoError || !output.commit()) {
        ORVO_LOG(None, Error, QStringLiteral("file block decryption failed."));
        return 0;
    }
    // One substitution pass: a "%2" inside the path stays as it is.
    ORVO_LOG(None, Info,
             QStringLiteral("decrypt file(%1) success: cipher len %2, plain len %3")
                 .arg(cipherPath, QString::number(cipherTotal), QString::number(plainTotal)));
    return plainTotal;
}

// Takes the cipher as hex text and returns the message, or an empty string on any failure.
QString messageDecryption_old(const QString &text) {
    CryptoLock lock(velskMutex);
    // Text too long to hold a cipher of the format is refused before it is even copied.
    if (text.size() > 2 * (kLegacyMessageMaxPlain + 16) + 64) {
        ORVO_LOG(None, Error, QStringLiteral("message decryption failed."));
        return QString();
    }
    const QByteArray hex = text.toLatin1().trimmed();
    bool wellFormed = !hex.isEmpty() && hex.size() % 2 == 0;
    for (char c : hex) wellFormed = wellFormed && isHexDigit(c);
    const QByteArray cipher = wellFormed ? QByteArray::fromHex(hex) : QByteArray();
    // The plaintext can only be shorter than the cipher; anything that could not fit the
    // format's 16 KiB is refused before decrypting.
    if (cipher.isEmpty() || cipher.size() > kLegacyMessageMaxPlain + 16) {
        ORVO_LOG(None, Error, QStringLiteral("message decryption failed."));
        return QString();
    }
    QByteArray key, iv;
    if (!legacyKeyAndIV(key, iv)) return QString();
    QByteArray plain(cipher.size(), '\0');
    quint32 written = 0;
    const bool ok = aes256Decrypt(reinterpret_cast<const uchar *>(cipher.constData()),
                                  quint32(cipher.size()), reinterpret_cast<uchar *>(plain.data()),
                                  &written, reinterpret_cast<const uchar *>(key.constData()),
                                  reinterpret_cast<const uchar *>(iv.constData()));
    // The size test above allows a cipher 16 bytes over the plaintext limit, and padding can be as
    // short as one byte, so the plaintext itself has to be measured as well.
    if (!ok || written > quint32(kLegacyMessageMaxPlain)) {
        wipeBytes(plain);
        ORVO_LOG(None, Error, QStringLiteral("message decryption failed."));
        return QString();
    }
    plain.truncate(int(written));
    // The text ends at the first zero, which removes zero padding: "hello" padded to 16 bytes
    // comes back as 5. Text that filled its last 16 bytes has no zero and is taken whole.
    const int zero = plain.indexOf('\0');
    const QString result =
        QString::fromUtf8(plain.constData(), zero < 0 ? plain.size() : zero).trimmed();
    wipeBytes(plain);
    return result;
}

// The current time in milliseconds goes into the hash, so the same name gives a different result
// later. It cannot be worked out again from the name; a caller that needs it again has to keep it.
QString serialNumberByUsername(const QString &name) {
    const QString digest =
        hashMd5String(name + QString::number(QDateTime::currentMSecsSinceEpoch()));
    // The prefix of 9 characters and 11 from the digest make 20 in all.
    return QStringLiteral("orvo.sw_S") + digest.left(11);
}

} // namespace Orvo
