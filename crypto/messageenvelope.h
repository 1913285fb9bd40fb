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

// The body of an encrypted message (the envelope's Base64 text) for text between the
// pair; empty on failure. The head, when asked for, receives the head that was sent.
QString sealMessage(const QString &self, const QString &peer, const QString &text,
                    encryptHead *sentHead = nullptr);
// The same for the body of an attachment message, under the attachment head's keys.
QString sealAttachmentMessage(const encryptAttachmentHead &attachmentHead, const QString &text,
                              encryptHead *sentHead = nullptr);

struct OpenedMessage {
    QString text; // empty on failure
    bool ok = false;
    // True only for a body of the current format whose signature and HMAC were checked;
    // never for the legacy path.
    bool endToEnd = false;
    encryptHead head; // the head read from the envelope (current format)
};

// Reads the body of a received message. sentBySelf selects the own send chain (a message
// of the own account written on another device) instead of the receive chain.
OpenedMessage openMessage(const QString &self, const QString &peer, bool sentBySelf,
                          const QString &encryptVersion, const QString &body);

// The quoted text of a reply ("message.prop.ref_body"), by the same version rule.
QString openReplyText(const QString &self, const QString &peer, const QString &encryptVersion,
                      const QString &text);

} // namespace Orvo
