#pragma once

// The end-to-end decryption a received chat message reaches while it parses, played by a
// table: a body, quoted text or quoted head "decrypts" to the text the test set for it, and
// to an empty text when it has none (as a real failure does). Every call is recorded with
// the message fields the real decryption selects its keys by.

#include "session/message/ChatMessage.h"
#include "session/message/MessageDecryption.h"
#include "support/fakes/ScopedInstall.h"

#include <QHash>
#include <QStringList>

namespace TestSupport {

class FakeMessageDecryption : public Xmpp::MessageDecryption {
public:
    QString decryptBody(const Xmpp::ChatMessage &message, const QString &body,
                        QString *attachmentHead) override {
        record(QStringLiteral("body"), message, body);
        if (!headOfBody.isNull()) *attachmentHead = headOfBody;
        return bodies.value(body, otherwise);
    }
    QString decryptReplyBody(const Xmpp::ChatMessage &message, const QString &text) override {
        record(QStringLiteral("replyBody"), message, text);
        return replies.value(text);
    }
    QString decryptReplyHead(const Xmpp::ChatMessage &message, const QString &head) override {
        record(QStringLiteral("replyHead"), message, head);
        return replyHeads.value(head);
    }

    // Ciphertext -> plain text of each operation.
    QHash<QString, QString> bodies;
    QHash<QString, QString> replies;
    QHash<QString, QString> replyHeads;
    // What a body without an entry in the table decrypts to (null: nothing, a failure).
    QString otherwise;
    // The attachment head that every body decryption hands back (null: none).
    QString headOfBody;
    // "operation input (version, chat type, with)" of each call, in order.
    QStringList calls;

private:
    void record(const QString &operation, const Xmpp::ChatMessage &message, const QString &input) {
        calls << QStringLiteral("%1 %2 (%3, %4, %5)")
                     .arg(operation, input, message.encrypyVer(), message.chatType(),
                          message.with());
    }
};

using ScopedMessageDecryption = ScopedInstall<Xmpp::MessageDecryption, &Xmpp::setMessageDecryption>;

} // namespace TestSupport
