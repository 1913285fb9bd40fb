#include "session/sync/StanzaMessages.h"

#include "core/logs.h"
#include "protocol/xmppHeader.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"
#include "session/message/PulledHistorySink.h"
#include "session/message/ReceivedVerdict.h"
#include "session/message/XmppProperties.h"
#include "session/message/XmppProperty.h"
#include "session/registry/Messages.h"
#include "xmpp/JxChildren.h"
#include "xmpp/JxMessage.h"

#include <QDomDocument>

namespace Xmpp {
namespace {

// A message made from a read wire message under the key given; null when the stanza names
// none.
std::unique_ptr<Message> makeMessage(ChatMessage &wire, const QString &key, bool writeThrough,
                                     bool renameAssistant) {
    if (key.isEmpty() || wire.uniqueId().isEmpty()) return nullptr;
    auto message = std::make_unique<Message>(key);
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
    Message *held = messages->message(message->uniqueId());
    if (held == message) (void)made.release();
    out.message = held;
}

// The verdict of a listed stanza; settling, the copies it puts aside are told to their
// views as a pull's are.
ReceivedVerdict judgeListed(const ChatMessage &wire, const QString &chat, bool settles) {
    ReceivedCase how;
    how.road = ReceivedRoad::Listed;
    how.listedChat = chat;
    how.settles = settles;
    // The time the service filed the entry at: the page's own (takeServiceEntry wrote it
    // into the stanza), else the one the service stamped into the stanza it kept.
    how.entryTime = wire.timestamp().toULongLong();
    ReceivedVerdict verdict = judgeReceived(wire, how);
    if (!verdict.putAside.isEmpty()) {
        XmppManager *m = manager();
        PulledHistorySink *sink = m ? m->pulledHistorySink() : nullptr;
        for (Message *aside : verdict.putAside)
            if (sink)
                sink->copyPutAside(aside->with(), aside->uniqueId(), aside->src(), aside->seqNo());
    }
    return verdict;
}

} // namespace

void settleListedCopies(const QDomElement &element, const QString &chat) {
    if (!isReceivedChatStanza(element)) return;
    ChatMessage wire;
    wire.parse(element);
    (void)judgeListed(wire, chat, true);
}

StanzaMessage storedMessageFromStanza(const QString &xml, const StanzaMessageOptions &options) {
    QDomDocument document;
    if (!document.setContent(xml, true)) return StanzaMessage();
    return storedMessageFromElement(document.documentElement(), options);
}

StanzaMessage storedMessageFromElement(const QDomElement &element,
                                       const StanzaMessageOptions &options) {
    StanzaMessage out;
    out.stanzaId = ChatMessage::getMessageUUID(element);
    Messages *messages = messageData();
    // The live road's verdict, as a listed stanza takes it: a stanza that is no chat
    // message, or that the live road refuses, makes nothing here either.
    if (!isReceivedChatStanza(element)) return out;
    ChatMessage wire;
    wire.parse(element);
    wire.setServiceMark(options.marker, options.markPlace);
    const bool keptSomewhere =
        options.writeThrough || options.keep != StanzaMessageOptions::Keep::Caller;
    const ReceivedVerdict verdict =
        judgeListed(wire, options.chat, options.settle && keptSomewhere);
    if (!verdict.taken()) return out;
    const QString chat = verdict.chat;
    const QString uid = wire.uniqueId();
    Message *found = verdict.held;
    if (!found) {
        // Only a message that reaches storage needs a key of its own: one kept by the caller
        // and never written can take the uid, whatever holds it.
        const QString key = keptSomewhere ? messages->keyForNew(chat, uid) : uid;
        // Empty: made under it meanwhile by another road.
        found = key.isEmpty() ? messages->messageIn(chat, uid) : nullptr;
        if (!found) {
            std::unique_ptr<Message> made =
                makeMessage(wire, key, options.writeThrough, options.renameAssistant);
            if (!made) return out;
            // Marked only as its sender might mark it: a mark refused leaves a plain message,
            // which no attention chain keeps.
            const bool marked = judgeAttention(*made, true, ReceivedRoad::Listed);
            StanzaMessageOptions::Keep keep = options.keep;
            if (keep == StanzaMessageOptions::Keep::Attention && (!marked || !made->attention()))
                keep = StanzaMessageOptions::Keep::Cache;
            out.uid = key;
            out.created = true;
            keepMade(out, std::move(made), keep);
            return out;
        }
    }
    out.uid = found->uniqueId();
    out.message = found;
    if (options.keep == StanzaMessageOptions::Keep::Cache)
        messages->addMessage(found->with(), found);
    return out;
}

bool takeServiceEntry(QDomElement &stanza, const ServiceEntry &entry) {
    namespace MKey = Constants::Message::Key;
    // Found as the stanza is read: the one element in the service's namespace; a second one
    // (or a repeated name, below) makes the stanza refused by its reader anyway.
    const JxChild found =
        jxSingleChild(stanza, QStringLiteral("properties"), XmppProperties::xmlns());
    if (found.repeated) return false;
    QDomElement props = found.element;
    if (props.isNull()) return true;
    QString uid;
    QString seqNo;
    QString time;
    int seqNos = 0;
    int times = 0;
    QList<QDomElement> stamped;
    for (QDomElement child = props.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        XmppProperty property;
        if (!property.parse(child)) continue;
        const QString name = property.propertyName();
        if (name == MKey::ID) {
            uid = property.propertyValue();
        } else if (name == MKey::SeqNo) {
            seqNo = property.propertyValue();
            ++seqNos;
            stamped.append(child);
        } else if (name == MKey::Timestamp) {
            time = property.propertyValue();
            ++times;
            if (entry.timestamp > 0) stamped.append(child);
        }
    }
    const QString from = stanza.attribute(QStringLiteral("from"));
    if (!entry.uid.isEmpty() && !uid.isEmpty() && uid != entry.uid) {
        LOG_W(QStringLiteral("listed message %1 from %2 refused: the service filed it under "
                             "another uid")
                  .arg(uid, from));
        return false;
    }
    if (!seqNo.isEmpty() && seqNo != QString::number(entry.seqNo)) {
        LOG_W(QStringLiteral("listed message %1 from %2 refused: it carries a number other "
                             "than its entry's %3")
                  .arg(uid, from)
                  .arg(entry.seqNo));
        return false;
    }
    // An honest stanza says what its entry says once each: it stays as it is.
    const QString entrySeqNo = entry.seqNo > 0 ? QString::number(entry.seqNo) : QString();
    const bool seqNoAgrees = entry.seqNo == 0 ? seqNos == 0 : seqNos == 1 && seqNo == entrySeqNo;
    const bool timeAgrees =
        entry.timestamp == 0 || (times == 1 && time == QString::number(entry.timestamp));
    if (seqNoAgrees && timeAgrees) return true;
    for (QDomElement &child : stamped) props.removeChild(child);
    QDomDocument document = stanza.ownerDocument();
    const QString ns = props.namespaceURI();
    const auto add = [&](const QString &name, quint64 value) {
        QDomElement property = document.createElementNS(ns, QStringLiteral("property"));
        QDomElement n = document.createElementNS(ns, QStringLiteral("name"));
        n.appendChild(document.createTextNode(name));
        QDomElement v = document.createElementNS(ns, QStringLiteral("value"));
        v.setAttribute(QStringLiteral("type"), QStringLiteral("string"));
        v.appendChild(document.createTextNode(QString::number(value)));
        property.appendChild(n);
        property.appendChild(v);
        props.appendChild(property);
    };
    if (entry.seqNo > 0) add(MKey::SeqNo, entry.seqNo);
    if (entry.timestamp > 0) add(MKey::Timestamp, entry.timestamp);
    return true;
}

bool saysItsEntry(const ChatMessage &parsed, const ServiceEntry &entry) {
    return (entry.uid.isEmpty() || parsed.uniqueId() == entry.uid) &&
           (entry.seqNo == 0 ? parsed.seqNo().isNull()
                             : parsed.seqNo() == QString::number(entry.seqNo)) &&
           (entry.timestamp == 0 || parsed.timestamp() == QString::number(entry.timestamp));
}

Message *newStoredMessage(const QDomElement &element) {
    if (!isReceivedChatStanza(element)) return nullptr;
    ChatMessage wire;
    wire.parse(element);
    ReceivedCase how;
    how.road = ReceivedRoad::Listed;
    const ReceivedVerdict verdict = judgeReceived(wire, how);
    if (!verdict.taken() || verdict.held) return nullptr;
    const QString key = messageData()->keyForNew(verdict.chat, wire.uniqueId());
    std::unique_ptr<Message> made = makeMessage(wire, key, true, false);
    if (made) (void)judgeAttention(*made, true, ReceivedRoad::Listed);
    return made.release();
}

} // namespace Xmpp
