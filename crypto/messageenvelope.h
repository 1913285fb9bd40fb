#pragma once

// The encrypted chat message as it travels: the body cipher, the head record encrypted
// under the head key, and the Base64 envelope around both; and the receive chain that
// takes such a body apart again, or sends an older message down the legacy path.

#include "crypto/messagecrypt.h"

#include <QString>

namespace Orvo {

struct encryptAttachmentHead;

// "message.prop.encryptVer" of the current format; any other value, none included, is the
// legacy format.
QString currentEncryptVersion();

// Which step of sealing a body failed.
enum class SealFailure {
    None,
    Cipher,     // the text could not be encrypted
    HeadRecord, // the head record could not be written
    HeadCipher, // the head could not be encrypted under the head key
};

// The body of an encrypted message (the envelope's Base64 text) for text between the
// pair; empty on failure, whose step *failure then names. The head, when asked for,
// receives the head that was sent.
QString sealMessage(const QString &self, const QString &peer, const QString &text,
                    encryptHead *sentHead = nullptr, SealFailure *failure = nullptr);
// The same for the body of an attachment message, under the attachment head's keys. The
// head travels under the head key of (headSelf, headPeer), by default the attachment
// head's own pair.
QString sealAttachmentMessage(const encryptAttachmentHead &attachmentHead, const QString &text,
                              encryptHead *sentHead = nullptr, SealFailure *failure = nullptr,
                              const QString &headSelf = QString(),
                              const QString &headPeer = QString());

struct OpenedMessage {
    QString text; // empty on failure
    bool ok = false;
    // True only for a body of the current format whose signature and HMAC were checked;
    // never for the legacy path.
    bool endToEnd = false;
    encryptHead head; // the head read from the envelope (current format)
    // The head was decrypted and read (current format), also when the text then failed.
    bool headRead = false;
};

// Reads the body of a received message. sentBySelf selects the own send chain (a message
// of the own account written on another device) instead of the receive chain. messageId
// names the message in the lines that report an incomplete head or a body that does not
// verify.
OpenedMessage openMessage(const QString &self, const QString &peer, bool sentBySelf,
                          const QString &encryptVersion, const QString &body,
                          const QString &messageId = QString());

// The quoted text of a reply ("message.prop.ref_body"), by the same version rule.
QString openReplyText(const QString &self, const QString &peer, const QString &encryptVersion,
                      const QString &text);

} // namespace Orvo
