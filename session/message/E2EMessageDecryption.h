#pragma once

// The end-to-end decryption of received chat messages over the key store: bodies, quoted
// texts and quoted heads, with the key pair named by the message's own fields. Stateless
// and callable from any thread (the key state it reaches guards itself). The session layer
// installs one at start with setMessageDecryption.

#include "session/message/MessageDecryption.h"

namespace Xmpp {

class E2EMessageDecryption : public MessageDecryption {
public:
    QString decryptBody(const ChatMessage &message, const QString &body,
                        QString *attachmentHead) override;
    QString decryptReplyBody(const ChatMessage &message, const QString &text) override;
    QString decryptReplyHead(const ChatMessage &message, const QString &head) override;
};

// The quoted message's head as it travels in "message.prop.ref_original_msg_head": the
// serialised head record of the quoted attachment head (one-time index, ratchet count,
// message factor) encrypted as bytes under the (self, other) head key, in lower-case hex.
// Empty when the head key is missing or the JSON holds no head.
QString sealReplyHead(const QString &self, const QString &other, const QString &attachmentHeadJson);

} // namespace Xmpp
