/*
 * Encrypts and decrypts message bodies, serialised heads and quoted replies, with keys looked up
 * in KeyBundleManager and the cryptography done by EncryptManager. A body uses keys derived from
 * one chain step and the message factor, and its cipher then gets an HMAC and a signature;
 * decryption checks both before it touches the cipher. Heads and replies use the pair's head key
 * instead and consume no chain step. EncryptManager is called with velskMutex held, while
 * KeyBundleManager is called without it, so key lookups come before the lock in each function.
 */
#include "crypto/messagecrypt.h"

#include "core/texthelpers.h"

#include "crypto/EncryptManager.h"
#include "crypto/keybundle.h"
#include "crypto/velsk.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace Orvo {
namespace {

QString base64(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

// Names which of the pair's two chains supplies the key. An own message was encrypted from the
// send chain, so it can only be opened from that one.
enum class Chain { Send, Receive };

// Decrypted bytes are taken only as UTF-8 text (strictUtf8), which every sender's text
// is. Besides the padding, this is all that tells bytes taken apart under the wrong key
// from the real text: a body's HMAC is keyed by the message factor alone, so it passes
// whatever chain key was used, and about one wrong key in 256 leaves a valid padding.
// Noise that gets that far is UTF-8 only rarely (for one block about once in 6000; the
// longer, the rarer).
QString decryptBody(const QString &self, const QString &peer, const encryptHead &head,
                    const QByteArray &cipher, Chain chain, const QString &messageId) {
    // The steps run from signature to chain key, message keys, HMAC, decryption and text check,
    // and a failure at one of them ends the call before the next begins.
    const bool sent = chain == Chain::Send;
    // chechHeadSignature takes velskMutex itself and releases it on return, which is why it runs
    // before this function takes the lock.
    if (!chechHeadSignature(cipher, head.messageSignature)) {
        // The signature is a field of the decrypted head: only its length is logged, and the
        // message is named by its id.
        ORVO_LOG(DataEncrypt, Error,
                 QStringLiteral("chechHeadSignature failed. message:%1, cipherData:%2, "
                                "messageSignature length:%3")
                     .arg(messageId, base64(cipher))
                     .arg(head.messageSignature.size()));
        return QString();
    }

    KeyBundleManager *manager = KeyBundleManager::shareInstance();
    // The index and count from the head select the chain step that the sender used;
    // messageEncryption passes the same two values to sendChainKey.
    const QByteArray chainKey =
        sent ? manager->sendChainKey(self, peer, head.otkIndex, head.ratchetCount)
             : manager->receiveChainKey(self, peer, head.otkIndex, head.ratchetCount);
    if (chainKey.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("%1 faild, chain key empty. self:%2, other:%3, otkIndex: %4, "
                                "ratchetCount: %5")
                     .arg(sent ? QStringLiteral("messageSentDecryption")
                               : QStringLiteral("messageReceivedDecryption"))
                     .arg(self, peer)
                     .arg(head.otkIndex)
                     .arg(head.ratchetCount));
        return QString();
    }

    // Taken only now that the chain key has been fetched, and held until the function returns.
    CryptoLock lock(velskMutex);
    MessageKeys keys;
    const bool derived = EncryptManager::calculateMsgEncryptKey(chainKey, head.messageMF, keys.key,
                                                                keys.iv, keys.mac);
    if (!derived) {
        ORVO_LOG(SecretKey, Error, QStringLiteral("decrypt calculate keys failed!"));
        return QString();
    }

    // The HMAC covers the cipher rather than the plaintext, so an altered body is turned away
    // without being decrypted.
    QByteArray hmac;
    if (!EncryptManager::calculateHMAC(cipher, keys.mac, hmac)) {
        ORVO_LOG(DataEncrypt, Error,
                 sent ? QStringLiteral("decrypt calculate hmac failed! cipher data:%1")
                            .arg(base64(cipher))
                      : QStringLiteral("decrypt calculate hmac failed!"));
        return QString();
    }
    // Neither HMAC is logged: the computed one would authenticate whatever cipher a
    // forger sent.
    if (!constantTimeEquals(hmac, head.messageHMAC)) {
        ORVO_LOG(
            DataEncrypt, Error,
            QStringLiteral("%1 not match! calculateHMAC length:%2, messageHMAC length:%3")
                .arg(sent ? QStringLiteral("message sent hmac") : QStringLiteral("decrypt hmac"))
                .arg(hmac.size())
                .arg(head.messageHMAC.size()));
        return QString();
    }

    QByteArray plain;
    // An empty plaintext counts as a failure, because an empty string is how callers recognise
    // one.
    const bool decrypted =
        EncryptManager::decryptData_v_sm4(cipher, plain, keys.key, keys.iv) && !plain.isEmpty();
    const std::optional<QString> text = decrypted ? strictUtf8(plain) : std::nullopt;
    // The wipe stands before the branch so that it covers refused bytes as well as good ones. The
    // text has its own UTF-16 buffer and is not affected.
    wipeBytes(plain);
    if (!text) {
        ORVO_LOG(DataEncrypt, Error,
                 (sent ? QStringLiteral("message sent message decrypt failed! cipherData:%1")
                       : QStringLiteral("decrypt failed! cipherData:%1"))
                     .arg(base64(cipher)));
        return QString();
    }
    return *text;
}

// Steps of encryptWithChainKey; the caller holds velskMutex.
QByteArray encryptLocked(const QByteArray &chainKey, const QString &text, encryptHead &head,
                         const QString &logPrefix) {
    MessageKeys keys;
    // head.messageMF must be filled before this point. The same factor travels in the head, which
    // lets the receiver derive the same three keys from its chain key.
    if (!EncryptManager::calculateMsgEncryptKey(chainKey, head.messageMF, keys.key, keys.iv,
                                                keys.mac) ||
        !keys.complete()) {
        ORVO_LOG(SecretKey, Error, logPrefix + QStringLiteral("calculateMsgEncryptKey failed."));
        return QByteArray();
    }
    QByteArray plain = text.toUtf8();
    QByteArray cipher;
    const bool encrypted = EncryptManager::encryptData_v_sm4(plain, cipher, keys.key, keys.iv);
    // The UTF-8 copy is needed only for the call above, so it is wiped whether or not that call
    // succeeded.
    wipeBytes(plain);
    if (!encrypted || cipher.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error, logPrefix + QStringLiteral("encryptData_v_sm4 failed."));
        return QByteArray();
    }
    // Computed over the finished cipher, as decryptBody does, and written straight into the head.
    // A failure here or in the signature step therefore leaves the head partly filled, and only
    // the empty return value tells the caller not to use it.
    if (!EncryptManager::calculateHMAC(cipher, keys.mac, head.messageHMAC) ||
        head.messageHMAC.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error, logPrefix + QStringLiteral("calculateHMAC failed."));
        return QByteArray();
    }
    // The signature covers the cipher alone; the index, count and message factor in the head are
    // not part of it.
    if (!EncryptManager::calculateSignature(cipher, head.messageSignature) ||
        head.messageSignature.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error,
                 logPrefix +
                     QStringLiteral("calculateSignature failed.ba_cipher:%1").arg(base64(cipher)));
        return QByteArray();
    }
    return cipher;
}

} // namespace

// The caller supplies the message factor in the head beforehand; the index and ratchet count are
// neither read nor set here. Code that already holds velskMutex calls encryptLocked instead.
QByteArray encryptWithChainKey(const QByteArray &chainKey, const QString &text, encryptHead &head,
                               const QString &logPrefix) {
    CryptoLock lock(velskMutex);
    return encryptLocked(chainKey, text, head, logPrefix);
}

QByteArray messageEncryption(const QString &self, const QString &peer, const QString &text,
                             encryptHead &head) {
    KeyBundleManager *manager = KeyBundleManager::shareInstance();
    // Index and count go into the head before the key lookup because they are its arguments and
    // must also reach the receiver. nextRatchetCount uses up a step, so it is called just once per
    // message, and a retry after a failure encrypts under a new count.
    head.otkIndex = currentOneTimeIndex();
    head.ratchetCount = manager->nextRatchetCount(self, peer);
    const QByteArray chainKey = manager->sendChainKey(self, peer, head.otkIndex, head.ratchetCount);
    if (chainKey.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("messageEncryption faild, chain key empty. self:%1, other:%2, "
                                "otkIndex: %3, ratchetCount: %4")
                     .arg(self, peer)
                     .arg(head.otkIndex)
                     .arg(head.ratchetCount));
        return QByteArray();
    }
    // Covers both the message factor and the encryption, hence the call to encryptLocked below
    // rather than to encryptWithChainKey, which would take the mutex again.
    CryptoLock lock(velskMutex);
    // The time makes the seed differ when the same text is sent again: "ok" at 1000 ms gives
    // "ok1000", and one millisecond later "ok1001".
    const QString seed = text + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!EncryptManager::calculateMF(seed, head.messageMF) || head.messageMF.isEmpty()) {
        ORVO_LOG(SecretKey, Error, QStringLiteral("calculateMF failed."));
        return QByteArray();
    }
    const QByteArray cipher = encryptLocked(chainKey, text, head, QString());
    return cipher;
}

QString messageReceivedDecryption(const QString &self, const QString &peer, const encryptHead &head,
                                  const QByteArray &cipher, const QString &messageId) {
    return decryptBody(self, peer, head, cipher, Chain::Receive, messageId);
}

// For own messages written on another device: self and peer keep the order used for sending, and
// only the chain differs from the receiving case.
QString messageSentDecryption(const QString &self, const QString &peer, const encryptHead &head,
                              const QByteArray &cipher, const QString &messageId) {
    return decryptBody(self, peer, head, cipher, Chain::Send, messageId);
}

bool chechHeadSignature(const QByteArray &cipher, const QByteArray &signature) {
    CryptoLock lock(velskMutex);
    return EncryptManager::checkSignature(cipher, signature);
}

QByteArray messageHeadEncryption(const QString &self, const QString &peer, const QByteArray &head) {
    // The head key depends on the pair of names alone. It cannot depend on the one-time index or
    // the ratchet count, since the receiver learns those only by opening the head.
    const QByteArray key = KeyBundleManager::shareInstance()->headKey(self, peer);
    if (key.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("messageHeadEncryption get head failed. key empty"));
        return QByteArray();
    }
    CryptoLock lock(velskMutex);
    QByteArray cipher;
    const bool ok = EncryptManager::encryptHead_ECDH(head, cipher, key);
    if (!ok || cipher.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error, QStringLiteral("messageHeadEncryption encrypt head failed"));
        return QByteArray();
    }
    return cipher;
}

QByteArray messageHeadDecryption(const QString &self, const QString &peer,
                                 const QByteArray &encryptedHead) {
    const QByteArray key = KeyBundleManager::shareInstance()->headKey(self, peer);
    if (key.isEmpty()) {
        ORVO_LOG(None, Error, QStringLiteral("get head key failed"));
        return QByteArray();
    }
    CryptoLock lock(velskMutex);
    QByteArray plain;
    const bool ok = EncryptManager::decryptHead_ECDH(encryptedHead, plain, key);
    // A non-empty result is all that is checked here; parsing the record is left to the caller.
    if (!ok || plain.isEmpty()) {
        ORVO_LOG(None, Error, QStringLiteral("decrypt head failed."));
        return QByteArray();
    }
    return plain;
}

// Replies go through the head cipher, so quoting a message leaves the ratchet count unchanged and
// needs no head of its own.
QString messageReplyEncryption(const QString &self, const QString &peer, const QString &text) {
    const QByteArray key = KeyBundleManager::shareInstance()->headKey(self, peer);
    if (key.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("messageReplyEncryption faild, head key empty. self:%1, other:%2")
                     .arg(self, peer));
        return QString();
    }
    CryptoLock lock(velskMutex);
    QByteArray plain = text.toUtf8();
    QByteArray cipher;
    const bool ok = EncryptManager::encryptHead_ECDH(plain, cipher, key);
    wipeBytes(plain);
    if (!ok || cipher.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error,
                 QStringLiteral("messageReplyEncryption, encryptHead_ECDH failed."));
        return QString();
    }
    // Hex doubles the length, so a 48-byte cipher becomes 96 characters, and keeps the quote plain
    // ASCII text.
    return QString::fromLatin1(cipher.toHex());
}

QString messageReplyDecryption(const QString &self, const QString &peer, const QString &hexText) {
    // fromHex skips characters that are not hex digits, so malformed input is not refused at this
    // line; what remains must still decrypt and be UTF-8 text.
    const QByteArray cipher = QByteArray::fromHex(hexText.toLatin1());
    const QByteArray key = KeyBundleManager::shareInstance()->headKey(self, peer);
    if (key.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("messageReplyDecryption faild, head key empty. cipher:%1, self:%2, "
                                "other:%3")
                     .arg(base64(hexText.toLatin1()), self, peer));
        return QString();
    }
    CryptoLock lock(velskMutex);
    QByteArray plain;
    const bool ok = EncryptManager::decryptHead_ECDH(cipher, plain, key) && !plain.isEmpty();
    // The same text test as for bodies: bytes that decrypt without an error but are not valid
    // UTF-8 give the empty result.
    const std::optional<QString> text = ok ? strictUtf8(plain) : std::nullopt;
    wipeBytes(plain);
    if (!text) {
        ORVO_LOG(DataEncrypt, Error,
                 QStringLiteral("messageReplyDecryption, decryptHead_ECDH failed."));
        return QString();
    }
    return *text;
}

} // namespace Orvo
