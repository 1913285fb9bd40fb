/*
 * Builds the outgoing receipts and attention requests, and reads peer and message ids back out of
 * received ones. Each kind of receipt passes its message type to a shared base, one for a single
 * message at a user and one for a list in a group, and the base does the work. A received message
 * is read once, in the constructor, into m_peerName and m_messageIds.
 */
#include "session/message/ReceiptMessages.h"

#include "core/settings.h"
#include "protocol/JidNames.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

// The first two names serve both to write and to read the group list body, so changing one changes
// both directions. The last is only read.
const QString kMucRoom = QStringLiteral("mucroom");
const QString kMessageIdList = QStringLiteral("messageidlist");
const QString kMessageId = QStringLiteral("messageid");

// What goes out names each message by the uid its sender gave it, never by the key this
// client keeps it under (Message::uniqueId); the ids kept on the object stay the keys.
QStringList wireUids(const QStringList &keys) {
    // One uid comes out for each key, in the same order, duplicates included.
    QStringList out;
    out.reserve(keys.size());
    for (const QString &key : keys) out << Message::wireUidOf(key);
    return out;
}

} // namespace

SingleReceiptMessage::SingleReceiptMessage(const QString &kind, const QString &peer,
                                           const QString &messageId, bool assistantForm) {
    // The assistant account is addressed by its own JID form only when the peer is that
    // account: a user whose name merely contains its name is an ordinary user.
    const QString to = assistantForm && peer == customerServer()
                           ? Utils::pondraBareJid(peer, domain())
                           : bareJid(peer);
    PropertiesHold hold(this);
    setFrame(JxMessage::Chat, to, Message::wireUidOf(messageId), kind);
    setWith(to);
    // The lookup needs the key, not the wire uid. With no registry, or when the message is not
    // held, the receipt still goes out, only without a device set here.
    if (Messages *messages = messageData()) {
        if (Message *stored = messages->message(messageId)) setWithDevice(stored->sourceDevice());
    }
    m_peerName = peer;
    m_messageIds = QStringList{messageId};
}

SingleReceiptMessage::SingleReceiptMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    // Taken as it arrived, so this is the uid written on the wire, where the outgoing constructor
    // keeps this client's key. An empty body still gives a list of one empty id.
    m_messageIds = QStringList{body()};
    const QString sender = Utils::jidToName(from());
    // When account "a" reads a message of "b" on another device, the copy comes from "a" with "b"
    // in its "with", and the peer becomes "b". Taking the sender there would name the own account
    // as the peer.
    m_peerName = sender == selfName() ? Utils::jidToName(with()) : sender;
}

RecvReceiptMessage::RecvReceiptMessage(const QString &peer, const QString &messageId)
    : SingleReceiptMessage(MValue::MsgTypeRecvReceipt, peer, messageId, true) {}
RecvReceiptMessage::RecvReceiptMessage(QSharedPointer<ChatMessage> received)
    : SingleReceiptMessage(received) {}

ReadReceiptMessage::ReadReceiptMessage(const QString &peer, const QString &messageId)
    : SingleReceiptMessage(MValue::MsgTypeReadReceipt, peer, messageId, true) {}
ReadReceiptMessage::ReadReceiptMessage(QSharedPointer<ChatMessage> received)
    : SingleReceiptMessage(received) {}

// Passing false sends this one to the plain bare JID even when the peer is the assistant, unlike
// the delivery and read receipts.
BurnReceiptMessage::BurnReceiptMessage(const QString &peer, const QString &messageId)
    : SingleReceiptMessage(MValue::MsgTypeBurnReceipt, peer, messageId, false) {}
BurnReceiptMessage::BurnReceiptMessage(QSharedPointer<ChatMessage> received)
    : SingleReceiptMessage(received) {}

GroupListReceiptMessage::GroupListReceiptMessage(const QString &kind, const QString &group,
                                                 const QStringList &ids) {
    QJsonObject object;
    object.insert(kMessageIdList, QJsonArray::fromStringList(wireUids(ids)));
    object.insert(kMucRoom, group);
    // The frame goes to the status service and not to the group's address, so the body is what
    // tells which group is meant. One frame covers the whole list.
    setFrame(JxMessage::Chat, QStringLiteral("mucmessagestatus.") + domain(), compactJson(object),
             kind);
    m_peerName = group;
    m_messageIds = ids;
}

GroupListReceiptMessage::GroupListReceiptMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    const QJsonObject object = bodyObject();
    m_messageIds = stringList(object, kMessageIdList);
    // A missing or non-string group leaves the peer name empty, so a caller cannot count on having
    // one.
    m_peerName = object.value(kMucRoom).toString();
}

GroupReadReceiptMessage::GroupReadReceiptMessage(const QString &group, const QStringList &ids)
    : GroupListReceiptMessage(MValue::MsgTypeGroupReadReceipt, group, ids) {}
GroupReadReceiptMessage::GroupReadReceiptMessage(QSharedPointer<ChatMessage> received)
    : GroupListReceiptMessage(received) {}

GroupBurnReceiptMessage::GroupBurnReceiptMessage(const QString &group, const QStringList &ids)
    : GroupListReceiptMessage(MValue::MsgTypeGroupBurnReceipt, group, ids) {}
GroupBurnReceiptMessage::GroupBurnReceiptMessage(QSharedPointer<ChatMessage> received)
    : GroupListReceiptMessage(received) {}

// This request goes to the group's own address as a group chat message, not through the status
// service, and its body is the bare uid instead of JSON.
GroupAddMsgToAttentionMessage::GroupAddMsgToAttentionMessage(const QString &group,
                                                             const QString &messageId) {
    const QString to = groupJid(group);
    const QString uid = Message::wireUidOf(messageId);
    setFrame(JxMessage::GroupChat, to, uid, MValue::MsgTypeTranslateAttention);
    setWith(to);
    nameMessage(uid);
}

GroupOneReceiptMessage::GroupOneReceiptMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    // Without a valid body neither field is filled in here.
    if (!validString(body())) return;
    const QJsonObject object = bodyObject();
    // A body that lacks the id still gives a list of one empty string, so a list that is not empty
    // does not prove that a message was named.
    m_messageIds = QStringList{object.value(kMessageId).toString()};
    m_peerName = object.value(kMucRoom).toString();
}

} // namespace Xmpp
