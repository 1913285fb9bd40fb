#pragma once

// Attachment heads and the encryption of attachment files.
//
// An attachment's file and its message body are encrypted under the keys of one attachment
// head (one-time index, ratchet count, message factor), which the receiver rebuilds from
// the message head. File format: the plaintext in 512-byte blocks, each encrypted alone
// with SM4-CBC and PKCS#7 padding under the message key and IV key (528 bytes for a full
// block), written one after another with no header.

#include "crypto/messagecrypt.h"

#include <QByteArray>
#include <QString>

namespace Orvo {

struct encryptAttachmentHead {
    bool isSent = false; // sent by the signed-in user
    QString self;        // the pair: (own name, peer name), or (group, group)
    QString other;
    qint32 otkIndex = 0;
    qint32 ratchetCount = 0;
    QByteArray messageMF;

    // One compact JSON object, keys sorted: isSent, messageMF (Base64), other, otkIndex,
    // ratchetCount, self.
    QString dumpToJson() const;
    // Sets every field from its key; a missing or mistyped key gives the empty value.
    void loadFromJson(const QString &json);
};

// Fills the head's one-time index, next ratchet count and a new message factor from text
// and the current time. isSent, self and other are left to the caller.
bool attachmentEncryptHead(const QString &self, const QString &peer, const QString &text,
                           encryptAttachmentHead &head);

// Encrypts the body of an attachment message under the attachment head's keys (always the
// send chain) and fills head.
QByteArray attchementEncryption(const encryptAttachmentHead &attachmentHead, const QString &text,
                                encryptHead &head);

// Encrypts a file under the keys of the head JSON. The output goes to the first free name
// of cipherPath, cipherPath + "1", cipherPath + "2", ... (stored back into cipherPath).
// Returns the plaintext bytes encrypted; 0 on failure (and for an empty file).
qint64 fileEncryption(const QString &plainPath, QString &cipherPath, const QString &headJson);

// Decrypts a file under the keys of the head JSON (send chain when isSent, else receive).
// The output goes to the first free name of plainPath, plainPath + "1", plainPath + "12",
// ... (stored back into plainPath), through a temporary file renamed only on success: a
// failure leaves no partial plaintext. Returns the plaintext bytes written, 0 on failure.
qint64 fileDecryption(const QString &cipherPath, QString &plainPath, const QString &headJson);

} // namespace Orvo
