#include "session/sync/StanzaMessages.h"

#include "core/logs.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"
#include "session/registry/Messages.h"

#include <QDomDocument>

namespace Xmpp {
namespace {

// A message made from a read wire message; null when the stanza names none.
std::unique_ptr<Message> makeMessage(ChatMessage &wire, bool writeThrough, bool renameAssistant) {
    const QString uid = wire.uniqueId();
    if (uid.isEmpty()) return nullptr;
    auto message = std::make_unique<Message>(uid);
    message->setAutoSave(writeThrough);
    (void)message->parse(&wire);
    if (renameAssistant && isCustomerServerNumber(message->src())) {
        const QString assistant = customerServer();
        message->setSrc(assistant);
        message->setWith(assistant);
    }
    if (message->src() == selfName()) {
        message->setDir(Message::Send);
        message->setState(Message::Success);
    }
    return message;
}

// The server hands back what it was sent as it came: a message its address could not have
// sent is refused here as it would have been live.
bool takenFrom(const ChatMessage &wire) {
    const char *refusal = messageParties(wire).refusal;
    if (!refusal) return true;
    logChatRefusal(wire.chatType(), wire.uniqueId(), refusal, wire.from());
    return false;
}

// Hands a message made here to its keeper. The registry ignores a message it cannot file
// (no peer, or a chat that may not be shown); such a message is freed here and the
// registry's own copy of the id, if it has one, stands in for it.
void keepMade(StanzaMessage &out, std::unique_ptr<Message> made, StanzaMessageOptions::Keep keep) {
    Messages *messages = messageData();
    Message *message = made.get();
    switch (keep) {
    case StanzaMessageOptions::Keep::Caller:
        out.message = message;
        out.owned = std::move(made);
        return;
    case StanzaMessageOptions::Keep::Cache: messages->addMessage(message->with(), message); break;
    case StanzaMessageOptions::Keep::Attention:
        messages->cacheAttentionMessage(message->with(), message);
        break;
    }
    Message *held = messages->message(out.uid);
    if (held == message) (void)made.release();
    out.message = held;
}

} // namespace

StanzaMessage storedMessageFromStanza(const QString &xml, const StanzaMessageOptions &options) {
    StanzaMessage out;
    QDomDocument document;
    if (!document.setContent(xml, true)) return out;
    const QDomElement element = document.documentElement();
    out.stanzaId = ChatMessage::getMessageUUID(element);
    Messages *messages = messageData();

    Message *found = nullptr;
    if (options.lookup == StanzaMessageOptions::Lookup::StanzaId) {
        found = messages->message(out.stanzaId);
        if (found) out.uid = out.stanzaId;
    }
    if (!found) {
        ChatMessage wire;
        wire.parse(element);
        const QString uid = wire.uniqueId();
        if (uid.isEmpty() || !takenFrom(wire)) return out;
        out.uid = uid;
        if (options.lookup == StanzaMessageOptions::Lookup::UniqueId) {
            found = messages->message(out.uid);
            // Its sender chose the uid: a stored message of another chat is another message.
            if (found && found->with() != storedChatOf(wire)) {
                LOG_W(QStringLiteral("stanza message %1 refused: the uid is a message of another "
                                     "chat")
                          .arg(uid));
                out.uid.clear();
                return out;
            }
        }
        if (!found) {
            std::unique_ptr<Message> made =
                makeMessage(wire, options.writeThrough, options.renameAssistant);
            if (!made) return out;
            out.created = true;
            keepMade(out, std::move(made), options.keep);
            return out;
        }
    }
    out.message = found;
    if (options.keep == StanzaMessageOptions::Keep::Cache)
        messages->addMessage(found->with(), found);
    return out;
}

Message *newStoredMessage(const QDomElement &element) {
    ChatMessage wire;
    wire.parse(element);
    if (!takenFrom(wire)) return nullptr;
    return makeMessage(wire, true, false).release();
}

} // namespace Xmpp
