#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Byte-array wrappers of the primitive layer (tsl_encrypt.h) for the message, attachment
// and file encryption and the local databases. Stateless; true on success. Keys shorter
// than their size (chain, MAC and head key 32, SM4 key and IV 16, signature 128) give false.
namespace EncryptManager {

// factor = SM3 of the text's UTF-8 bytes.
bool calculateMF(const QString &text, QByteArray &factor);
// message key (16), IV key (16), MAC key (32) from a chain key and a factor; all three
// are emptied first.
bool calculateMsgEncryptKey(const QByteArray &chainKey, const QByteArray &factor,
                            QByteArray &messageKey, QByteArray &ivKey, QByteArray &macKey);
// HMAC-SM3 of data under the MAC key.
bool calculateHMAC(const QByteArray &data, const QByteArray &macKey, QByteArray &hmac);
// 128-byte signature; emptied first. It carries its own throw-away key, so it shows the
// data is intact but never who sent it: the HMAC is the check of the sender.
bool calculateSignature(const QByteArray &data, QByteArray &signature);
bool checkSignature(const QByteArray &data, const QByteArray &signature);
// SM4-CBC with PKCS#7; on failure the output keeps its old content.
bool encryptData_v_sm4(const QByteArray &plaintext, QByteArray &cipher, const QByteArray &key,
                       const QByteArray &iv);
// An empty plaintext counts as failure.
bool decryptData_v_sm4(const QByteArray &cipher, QByteArray &plaintext, const QByteArray &key,
                       const QByteArray &iv);
// key = head key bytes 0-15, IV = bytes 16-31: equal plaintexts give equal ciphers.
bool encryptHead_ECDH(const QByteArray &plaintext, QByteArray &cipher, const QByteArray &headKey);
bool decryptHead_ECDH(const QByteArray &cipher, QByteArray &plaintext, const QByteArray &headKey);

} // namespace EncryptManager
