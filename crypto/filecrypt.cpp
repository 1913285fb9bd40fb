/*
 * Encrypts and decrypts attachment files and message bodies under keys that both sides can derive
 * again from an attachment head. attachmentEncryptHead makes the head, its JSON form carries it to
 * the file functions, and these fetch a chain key from KeyBundleManager, turn it into message keys
 * with deriveKeys and work through the file piece by piece. Output goes through QSaveFile, so the
 * target name appears only after commit. Calls into EncryptManager are made under velskMutex,
 * which is taken anew for each piece.
 */
#include "crypto/filecrypt.h"

#include "crypto/EncryptManager.h"
#include "crypto/keybundle.h"
#include "crypto/velsk.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace Orvo {
namespace {

constexpr int kPlainBlock = 512;
constexpr int kCipherBlock = 528;
constexpr int kTries = 3;

// Fills keys from a chain key and a message factor. A derivation that reports success but leaves
// keys incomplete counts as failed, so the callers need only the one test.
bool deriveKeys(const QByteArray &chainKey, const QByteArray &factor, MessageKeys &keys) {
    CryptoLock lock(velskMutex);
    const bool ok =
        EncryptManager::calculateMsgEncryptKey(chainKey, factor, keys.key, keys.iv, keys.mac);
    return ok && keys.complete();
}

// The plaintext that one cipher piece of the format can hold: a piece of n bytes carries
// n - 16 to n - 1 bytes, and never more than one 512-byte block.
bool fitsPiece(int cipherSize, int plainSize) {
    // A full piece of 528 bytes must give exactly 512, as 528 - 16 and the block limit meet there.
    // A last piece of 496 bytes may give 480 to 495.
    return plainSize >= cipherSize - 16 && plainSize <= std::min(cipherSize - 1, kPlainBlock);
}

} // namespace

QString encryptAttachmentHead::dumpToJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("isSent"), isSent);
    // The factor is raw bytes, which a JSON string can't hold as they are; Base64 keeps it in
    // Latin-1.
    o.insert(QStringLiteral("messageMF"), QString::fromLatin1(messageMF.toBase64()));
    o.insert(QStringLiteral("other"), other);
    o.insert(QStringLiteral("otkIndex"), otkIndex);
    o.insert(QStringLiteral("ratchetCount"), ratchetCount);
    o.insert(QStringLiteral("self"), self);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void encryptAttachmentHead::loadFromJson(const QString &json) {
    // Text that does not parse gives an empty object, so every field falls back to its empty value
    // and nothing of an earlier head remains.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    isSent = o.value(QStringLiteral("isSent")).toBool();
    messageMF = QByteArray::fromBase64(o.value(QStringLiteral("messageMF")).toString().toLatin1());
    other = o.value(QStringLiteral("other")).toString();
    otkIndex = o.value(QStringLiteral("otkIndex")).toInt();
    ratchetCount = o.value(QStringLiteral("ratchetCount")).toInt();
    self = o.value(QStringLiteral("self")).toString();
}

bool attachmentEncryptHead(const QString &self, const QString &peer, const QString &text,
                           encryptAttachmentHead &head) {
    head.otkIndex = currentOneTimeIndex();
    // This uses up a count for the pair even when the factor below fails; the next head then
    // simply has a higher one. It is fetched before velskMutex is taken, so the manager's lock is
    // not waited for under it.
    head.ratchetCount = KeyBundleManager::shareInstance()->nextRatchetCount(self, peer);
    CryptoLock lock(velskMutex);
    // The time in milliseconds makes the same text give a different seed at another moment.
    const QString seed = text + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!EncryptManager::calculateMF(seed, head.messageMF) || head.messageMF.isEmpty()) {
        ORVO_LOG(SecretKey, Error, QStringLiteral("calculate attachment head MF failed"));
        return false;
    }
    return true;
}

QByteArray attchementEncryption(const encryptAttachmentHead &attachmentHead, const QString &text,
                                encryptHead &head) {
    // The head is filled before the chain key is looked up, so it holds these three values even
    // when an empty array is returned.
    head.otkIndex = attachmentHead.otkIndex;
    head.ratchetCount = attachmentHead.ratchetCount;
    head.messageMF = attachmentHead.messageMF;
    const QByteArray chainKey = KeyBundleManager::shareInstance()->sendChainKey(
        attachmentHead.self, attachmentHead.other, attachmentHead.otkIndex,
        attachmentHead.ratchetCount);
    if (chainKey.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("messageEncryption faild, chain key empty. self:%1, other:%2, "
                                "otkIndex: %3, ratchetCount: %4")
                     .arg(attachmentHead.self, attachmentHead.other)
                     .arg(attachmentHead.otkIndex)
                     .arg(attachmentHead.ratchetCount));
        return QByteArray();
    }
    const QByteArray cipher =
        encryptWithChainKey(chainKey, text, head, QStringLiteral("encrypt attchement "));
    return cipher;
}

qint64 fileEncryption(const QString &plainPath, QString &cipherPath, const QString &headJson) {
    encryptAttachmentHead head;
    head.loadFromJson(headJson);
    // The file's sender encrypts, so this is the send chain whatever isSent says; fileDecryption
    // has to choose by isSent.
    const QByteArray chainKey = KeyBundleManager::shareInstance()->sendChainKey(
        head.self, head.other, head.otkIndex, head.ratchetCount);
    if (chainKey.isEmpty()) {
        ORVO_LOG(SecretKey, Error,
                 QStringLiteral("file encrypt faild, chain key empty. self:%1, other:%2, otk:%3, "
                                "ratchet:%4")
                     .arg(head.self, head.other)
                     .arg(head.otkIndex)
                     .arg(head.ratchetCount));
        return 0;
    }
    MessageKeys keys;
    if (!deriveKeys(chainKey, head.messageMF, keys)) {
        ORVO_LOG(SecretKey, Error, QStringLiteral("file encrypt calculateMsgEncryptKey failed."));
        return 0;
    }

    QFile input(plainPath);
    if (!input.open(QIODevice::ReadOnly)) {
        ORVO_LOG(None, Info, QStringLiteral("file encrypt falied: !plainFile.open"));
        return 0;
    }
    // The caller's path is replaced before the output is opened, so it may differ from the one
    // passed in even when 0 is returned.
    cipherPath = freeEncryptionPath(cipherPath);
    QSaveFile output(cipherPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ORVO_LOG(None, Info, QStringLiteral("encryption file falied: !cipherFile.open"));
        return 0;
    }

    qint64 count = 0;
    // A file of 1000 bytes is read as 512 and 488 bytes and written as 528 and 496, 1024 in all,
    // while count ends at 1000. An exact multiple of 512 gets no extra piece.
    while (!input.atEnd()) {
        QByteArray block = input.read(kPlainBlock);
        if (block.isEmpty()) break;
        QByteArray cipher;
        bool ok = false;
        {
            // Held for one block only, tries included, so other users of the mutex get their turn
            // during a long file.
            CryptoLock lock(velskMutex);
            for (int attempt = 0; attempt < kTries && !ok; ++attempt)
                ok = EncryptManager::encryptData_v_sm4(block, cipher, keys.key, keys.iv) &&
                     !cipher.isEmpty();
        }
        // Taken before the wipe, so that count does not depend on what wipeBytes leaves of block.
        const int plainSize = block.size();
        wipeBytes(block);
        if (!ok || output.write(cipher) != cipher.size()) {
            ORVO_LOG(None, Error, QStringLiteral("file encrypt failed."));
            output.cancelWriting();
            return 0;
        }
        count += plainSize;
    }
    // A read error ends the loop just as the end of the file does. It is told apart here, before
    // commit would give a shortened file its final name.
    if (input.error() != QFileDevice::NoError || !output.commit()) {
        ORVO_LOG(None, Error, QStringLiteral("file encrypt failed."));
        return 0;
    }
    return count;
}

qint64 fileDecryption(const QString &cipherPath, QString &plainPath, const QString &headJson) {
    encryptAttachmentHead head;
    head.loadFromJson(headJson);
    KeyBundleManager *manager = KeyBundleManager::shareInstance();
    // A file the signed-in user sent was encrypted under the send chain, so reading it back needs
    // that chain again; a peer's file needs the receive chain for the same pair, index and count.
    const QByteArray chainKey =
        head.isSent
            ? manager->sendChainKey(head.self, head.other, head.otkIndex, head.ratchetCount)
            : manager->receiveChainKey(head.self, head.other, head.otkIndex, head.ratchetCount);
    if (chainKey.isEmpty()) {
        ORVO_LOG(SecretKey, Error, QStringLiteral("file decrypt faild, chain key empty."));
        return 0;
    }
    MessageKeys keys;
    if (!deriveKeys(chainKey, head.messageMF, keys)) {
        ORVO_LOG(SecretKey, Error, QStringLiteral("file decrypt calculateMsgEncryptKey failed."));
        return 0;
    }

    QFile input(cipherPath);
    if (!input.open(QIODevice::ReadOnly)) return 0;
    plainPath = freeDecryptionPath(plainPath);
    QSaveFile output(plainPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ORVO_LOG(None, Error,
                 QStringLiteral("file decrypt falied: !plainFile.open %1").arg(plainPath));
        return 0;
    }

    qint64 count = 0;
    while (!input.atEnd()) {
        // The pieces have no header or length, so their borders come from the size alone: each is
        // 528 bytes and only the last may be shorter.
        const QByteArray piece = input.read(kCipherBlock);
        if (piece.isEmpty()) break;
        QByteArray plain;
        bool ok = false;
        {
            CryptoLock lock(velskMutex);
            // An empty result counts as a failed try: fileEncryption writes no piece for an empty
            // block.
            for (int attempt = 0; attempt < kTries && !ok; ++attempt)
                ok = EncryptManager::decryptData_v_sm4(piece, plain, keys.key, keys.iv) &&
                     !plain.isEmpty();
        }
        if (!ok) {
            ORVO_LOG(None, Error, QStringLiteral("file decrypt failed 3 times."));
            output.cancelWriting();
            return 0;
        }
        // A wrong key or a damaged piece mostly still "decrypts": its padding gives it away.
        if (!fitsPiece(piece.size(), plain.size())) {
            wipeBytes(plain);
            ORVO_LOG(None, Error,
                     QStringLiteral("file decrypt failed: a block does not fit the format."));
            output.cancelWriting();
            return 0;
        }
        // The result is kept aside so that the plaintext is wiped on both paths before a failed
        // write returns.
        const bool written = output.write(plain) == plain.size();
        count += plain.size();
        wipeBytes(plain);
        if (!written) {
            ORVO_LOG(None, Error, QStringLiteral("file decrypt failed."));
            output.cancelWriting();
            return 0;
        }
    }
    // As in fileEncryption, a read error must be caught before commit. An empty input passes,
    // commits an empty file and returns 0.
    if (input.error() != QFileDevice::NoError || !output.commit()) {
        ORVO_LOG(None, Error, QStringLiteral("file decrypt failed."));
        return 0;
    }
    return count;
}

} // namespace Orvo
