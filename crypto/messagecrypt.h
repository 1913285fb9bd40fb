#pragma once

// End-to-end encryption of chat message bodies, message heads and quoted replies.
//
// Every function names a pair of parties by user name: (own name, peer name) in a
// one-to-one chat, (group name, group name) in a group chat. Keys come from the key-bundle
// manager for each call and are never kept here. Failures give an empty result and one
// debug-log line; no key, message factor or plaintext is ever logged.

#include <QByteArray>
#include <QString>

namespace Orvo {

// The head of one encrypted message.
struct encryptHead {
    qint32 otkIndex = 0;         // one-time key index, 0 to 99
    qint32 ratchetCount = 0;     // chain step, 1 to 1000
    QByteArray messageMF;        // message factor, 32 bytes
    QByteArray messageSignature; // 128 bytes over the body cipher
    QByteArray messageHMAC;      // 32 bytes, HMAC-SM3 of the body cipher
};

// Encrypts the UTF-8 text from the pair's send chain and fills head. The ratchet count is
// used up even when a later step fails (the head may then be partly filled).
QByteArray messageEncryption(const QString &self, const QString &peer, const QString &text,
                             encryptHead &head);

// Decrypts a body from someone else (receive chain) or an own body written on another
// device (send chain). The signature and the HMAC are checked before anything is decrypted;
// neither shows that the right chain key was used (the HMAC's key comes from the message
// factor alone), so a result that is not UTF-8 text is refused as well. messageId names the
// message in the failure lines.
QString messageReceivedDecryption(const QString &self, const QString &peer, const encryptHead &head,
                                  const QByteArray &cipher, const QString &messageId = QString());
QString messageSentDecryption(const QString &self, const QString &peer, const encryptHead &head,
                              const QByteArray &cipher, const QString &messageId = QString());

// Whether the signature verifies over the body cipher.
bool chechHeadSignature(const QByteArray &cipher, const QByteArray &signature);

// The serialised head record under the pair's head key.
QByteArray messageHeadEncryption(const QString &self, const QString &peer, const QByteArray &head);
QByteArray messageHeadDecryption(const QString &self, const QString &peer,
                                 const QByteArray &encryptedHead);

// Quoted text of a reply: lower-case hex of its cipher under the pair's head key. A
// decryption that is not UTF-8 text counts as failed.
QString messageReplyEncryption(const QString &self, const QString &peer, const QString &text);
QString messageReplyDecryption(const QString &self, const QString &peer, const QString &hexText);

// Encrypts text under the message keys of chainKey and head.messageMF and fills the head's
// HMAC and signature. logPrefix starts each failure line ("" for messages). Takes
// Orvo::velskMutex; the caller holds no key-bundle lock.
QByteArray encryptWithChainKey(const QByteArray &chainKey, const QString &text, encryptHead &head,
                               const QString &logPrefix);

} // namespace Orvo
