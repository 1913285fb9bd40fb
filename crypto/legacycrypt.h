#pragma once

// The legacy AES-256-CBC format of older messages, quoted replies and downloaded files,
// which the program only reads, and of the saved-accounts file, and the serial number
// of a new software security key.
//
// Blocks: the plaintext is cut into 512-byte blocks, the last one filled up with zero
// bytes; each block is encrypted alone under the legacy key and IV with PKCS#7 padding,
// giving 528 bytes. The format does not record the plaintext length; its users store it
// beside the cipher.
//
// The key and IV come from the deployment (crypto/legacysettings.h); while they are not
// configured every function here that needs them fails and logs why.
//
// The format is reversible by anyone holding the deployment's configuration: it is no
// place for a password.

#include <QByteArray>
#include <QString>

namespace Orvo {

// AES-256-CBC with PKCS#7 padding under the given key (32 bytes) and IV (16 bytes).
// Encryption zero-fills the input up to a multiple of 16 first, so it writes
// round_up(count, 16) + 16 bytes; decryption writes at most count bytes. The caller
// provides output buffers of that size. False (nothing counted) on any failure, a wrong
// final padding included, and for an empty input.
bool aes256Encrypt(const uchar *input, quint32 count, uchar *output, quint32 *outCount,
                   const uchar *key, const uchar *iv);
bool aes256Decrypt(const uchar *input, quint32 count, uchar *output, quint32 *outCount,
                   const uchar *key, const uchar *iv);

// Appends the 528-byte cipher blocks of plain to cipher. An empty plaintext appends
// nothing and succeeds. On a failing block the blocks appended before it stay.
bool dataEncryption(const QByteArray &plain, QByteArray &cipher);

// Appends the plaintext of the whole 528-byte blocks of cipher (trailing bytes are
// ignored), the last block cut so that the result holds length bytes. A length that does
// not fit the blocks is logged and nothing is cut.
bool dataDecryption(const QByteArray &cipher, QByteArray &plain, quint32 length);

// The same block format under a key (32 bytes) and IV (16 bytes) of the caller's, for
// files that moved off the legacy pair; any other sizes fail.
bool dataEncryption(const QByteArray &plain, QByteArray &cipher, const QByteArray &key,
                    const QByteArray &iv);
bool dataDecryption(const QByteArray &cipher, QByteArray &plain, quint32 length,
                    const QByteArray &key, const QByteArray &iv);

// Decrypts a legacy file whose plaintext holds length bytes. The output goes to the first
// free name of plainPath, plainPath + "1", plainPath + "12", ... (stored back into
// plainPath), through a temporary file renamed only on success: a failure leaves no
// partial plaintext. Returns the plaintext bytes written, 0 on failure.
qint64 fileDecryption(const QString &cipherPath, QString &plainPath, qint64 length);

// Hexadecimal text of a legacy message -> its text (up to the first zero byte, trimmed);
// empty on failure. Plaintexts over 16,384 bytes are outside the format and refused.
QString messageDecryption_old(const QString &text);

// "orvo.sw_S" followed by the first 11 hex digits of MD5(name + current ms).
QString serialNumberByUsername(const QString &name);

// The largest plaintext of a legacy message.
constexpr int kLegacyMessageMaxPlain = 16384;

} // namespace Orvo
