#pragma once

#include <QString>

namespace Xmpp {

class ChatMessage;

// The end-to-end decryption that reading a received encrypted chat message needs. The
// chat message asks for it while it parses, on the parsing thread (the message worker, the
// pulled-history thread or the main thread), so an implementation must be callable from
// any thread. Each operation reads what it needs of the message (encryption version,
// chat type, "with", from and to) and returns an empty text on every failure; it never
// logs a key, a field of a decrypted head or any decrypted text.
class MessageDecryption {
public:
    virtual ~MessageDecryption();

    // The plain text of the message's encrypted body. When the body's head could be read,
    // *attachmentHead receives the JSON of the head that later decrypts the message's
    // attachment file, also when the text itself then fails to decrypt.
    virtual QString decryptBody(const ChatMessage &message, const QString &body,
                                QString *attachmentHead) = 0;
    // The plain text of a quoted text received in an encrypted message.
    virtual QString decryptReplyBody(const ChatMessage &message, const QString &text) = 0;
    // The attachment-head JSON of the quoted message, from its received encrypted head.
    virtual QString decryptReplyHead(const ChatMessage &message, const QString &head) = 0;
};

// The registered decryption, or null: then every encrypted body reads as empty. Not owned;
// the provider outlives its registration. The setter returns the one it replaces.
MessageDecryption *messageDecryption();
MessageDecryption *setMessageDecryption(MessageDecryption *decryption);

} // namespace Xmpp
