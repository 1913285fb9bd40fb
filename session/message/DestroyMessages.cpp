/*
 * Builds remote destroy requests and their receipts, and reads the received ones back into a peer
 * or group name, a member name and message ids. Outgoing stanzas are addressed to a destroy
 * service instead of the chat itself, so the chat is named again in "with", in the body or in
 * both. Single-message forms carry the id as plain text or as one JSON field, bulk forms as a JSON
 * list, and whole-conversation or whole-room forms carry no ids.
 */
#include "session/message/DestroyMessages.h"

#include "core/settings.h"
#include "protocol/JidNames.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

// These keys are both written and read here, so a changed spelling would stop the received
// constructors from finding the ids or the group.
const QString kIdListKey = QStringLiteral("destroy_msgs_id_list_key");
const QString kMucRoom = QStringLiteral("mucroom");
const QString kCleanFiles = QStringLiteral("cleanfiles");

} // namespace

namespace {

QString peerService(const QString &peer, const QString &domain) {
    return peer + QStringLiteral("@remotedestroy.") + domain;
}

// One address serves all groups, unlike peerService, which puts the user's name in front; the
// stanza therefore has to name its group elsewhere.
QString groupService(const QString &domain) { return QStringLiteral("gremotedestroy.") + domain; }

// What goes out names each message by the uid its sender gave it, never by the key this
// client keeps it under (Message::uniqueId); the ids kept on the object stay the keys.
QJsonObject idList(const QStringList &ids) {
    QStringList uids;
    uids.reserve(ids.size());
    for (const QString &id : ids) uids << Message::wireUidOf(id);
    QJsonObject object;
    object.insert(kIdListKey, QJsonArray::fromStringList(uids));
    return object;
}

} // namespace

RemoteDestroyMessage::RemoteDestroyMessage(const QString &peer, const QString &messageId) {
    // The uid goes into the body and the id property, while m_messageIds keeps the local key so
    // that an outcome can be matched to the stored message.
    const QString uid = Message::wireUidOf(messageId);
    setFrame(JxMessage::Chat, peerService(peer, domain()), uid, MValue::MsgTypeRemoteDestroy);
    nameMessage(uid);
    setWith(bareJid(peer));
    m_peerName = peer;
    m_messageIds = QStringList{messageId};
}

RemoteDestroyMessage::RemoteDestroyMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    m_messageIds = QStringList{body()};
    const QString sender = Utils::jidToName(from());
    // A request from the own account's other device carries the own name in `from`, so the chat is
    // then taken from "with". For own account u1, a sender u1 with "with" naming u2 gives peer u2;
    // a sender u2 gives u2 directly.
    m_peerName = sender == selfName() ? Utils::jidToName(with()) : sender;
}

BulkRemoteDestroyMessage::BulkRemoteDestroyMessage(const QString &peer, const QStringList &ids) {
    setFrame(JxMessage::Chat, peerService(peer, domain()), compactJson(idList(ids)),
             MValue::MsgTypeBulkRemoteDestroy);
    setWith(bareJid(peer));
    m_peerName = peer;
    m_messageIds = ids;
}

BulkRemoteDestroyMessage::BulkRemoteDestroyMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    // An empty body ends here, leaving both the ids and the peer name empty.
    if (!validString(body())) return;
    m_messageIds = stringList(bodyObject(), kIdListKey);
    m_peerName = Utils::jidToName(from());
}

JidRemoteDestroyMessage::JidRemoteDestroyMessage(const QString &peer) {
    // The body holds the requester's own bare address, not the peer's; the received constructor
    // reads the name from there.
    setFrame(JxMessage::Chat, peerService(peer, domain()), bareJid(selfName()),
             MValue::MsgTypeJidRemoteDestroy);
    setWith(bareJid(peer));
    m_peerName = peer;
}

JidRemoteDestroyMessage::JidRemoteDestroyMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    m_peerName = Utils::jidToName(body());
    // Qualified because this class's own timestamp() returns m_timestamp, which is still empty at
    // this point.
    m_timestamp = ChatMessage::timestamp();
}

GroupRemoteDestroyMessage::GroupRemoteDestroyMessage(const QString &group, const QStringList &ids)
    : GroupListReceiptMessage(MValue::MsgTypeBulkRemoteDestroy, group, ids) {
    // Set after the base constructor has run, so that the destroy service's address is the one
    // that stands.
    setTo(groupService(domain()));
    setWith(groupJid(group));
}

GroupRemoteDestroyMessage::GroupRemoteDestroyMessage(QSharedPointer<ChatMessage> received)
    : GroupListReceiptMessage(received) {}

GroupCleanFilesMessage::GroupCleanFilesMessage(const QString &group, const QStringList &ids)
    : GroupRemoteDestroyMessage(group, ids) {
    // The flag is added to the body the base already built, so its other keys stay in place and
    // the text is written anew.
    QJsonObject object = bodyObject();
    object.insert(kCleanFiles, true);
    setBody(compactJson(object));
}

bool GroupCleanFilesMessage::isCleanFilesBody(const QString &body) {
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    // Only a JSON true counts: "true" as text, 1, a missing key or a body that does not parse all
    // give false.
    return object.value(kCleanFiles) == QJsonValue(true);
}

RoomRemoteDestroyMessage::RoomRemoteDestroyMessage(const QString &group) {
    QJsonObject object;
    object.insert(kMucRoom, group);
    setFrame(JxMessage::Chat, groupService(domain()), compactJson(object),
             MValue::MsgTypeRoomRemoteDestroy);
    setWith(groupJid(group));
    m_peerName = group;
}

RoomRemoteDestroyMessage::RoomRemoteDestroyMessage(QSharedPointer<ChatMessage> received)
    : CtrlMessage(received) {
    // The group comes from the body, and is empty if the key is missing; the member whose messages
    // are meant comes from the sender's address.
    m_peerName = bodyObject().value(kMucRoom).toString();
    m_userName = Utils::groupUserJidToUserName(from());
}

DestroyReceiptMessage::DestroyReceiptMessage(const QString &peer, const QString &messageId,
                                             const QString &receivedId) {
    const QString uid = Message::wireUidOf(messageId);
    setFrame(JxMessage::Chat, peerService(peer, domain()), uid, MValue::MsgTypeDestroyReceipt);
    nameMessage(uid);
    setWith(bareJid(peer));
    setReceivedId(receivedId);
    m_peerName = peer;
    m_messageIds = QStringList{messageId};
}

BulkDestroyReceiptsMessage::BulkDestroyReceiptsMessage(const QString &peer, const QStringList &ids,
                                                       const QString &receivedId) {
    setFrame(JxMessage::Chat, peerService(peer, domain()), compactJson(idList(ids)),
             MValue::MsgTypeBulkDestroyReceipt);
    setWith(bareJid(peer));
    setReceivedId(receivedId);
    m_peerName = peer;
    m_messageIds = ids;
}

BulkDestroyReceiptsMessage::BulkDestroyReceiptsMessage(QSharedPointer<ChatMessage> received) {
    if (!received) return;
    const QString text = received->body();
    if (validString(text)) {
        // The base was default-constructed, so nothing of `received` has been copied. Its text is
        // put in place only for bodyObject to parse and is cleared again afterwards; the ids and
        // the peer name are what remains of it.
        setBody(text);
        m_messageIds = stringList(bodyObject(), kIdListKey);
        setBody(QString());
    }
    m_peerName = Utils::jidToName(received->from());
}

GroupDestroyReceiptMessage::GroupDestroyReceiptMessage(const QString &group,
                                                       const QString &messageId,
                                                       const QString &receivedId) {
    QJsonObject object;
    const QString uid = Message::wireUidOf(messageId);
    // For message m7 in group g1 the body reads {"messageid":"m7","mucroom":"g1"}, the uid
    // standing in for the local key.
    object.insert(QStringLiteral("messageid"), uid);
    object.insert(kMucRoom, group);
    setFrame(JxMessage::Chat, groupService(domain()), compactJson(object),
             MValue::MsgTypeGroupDestroyReceipt);
    nameMessage(uid);
    setReceivedId(receivedId);
    m_peerName = group;
    m_messageIds = QStringList{messageId};
}

RoomDestroyReceiptMessage::RoomDestroyReceiptMessage(const QString &group, const QString &sender,
                                                     const QString &receivedId) {
    QJsonObject object;
    object.insert(kMucRoom, group);
    // Names the member whose messages were destroyed, as the receipt covers all of them and lists
    // no ids.
    object.insert(QStringLiteral("sender"), sender);
    setFrame(JxMessage::Chat, groupService(domain()), compactJson(object),
             MValue::MsgTypeRoomDestroyReceipt);
    setReceivedId(receivedId);
    m_peerName = group;
    m_userName = sender;
}

JidDestroyReceiptsMessage::JidDestroyReceiptsMessage(QSharedPointer<ChatMessage> received) {
    if (!received) return;
    // As in the received request, the name is read from the address in the body, not from the
    // stanza's sender.
    m_peerName = Utils::jidToName(received->body());
    m_timestamp = received->timestamp();
}

CipherTextDestroyMessage::CipherTextDestroyMessage(QSharedPointer<ChatMessage> request) {
    JxMessage::setType(JxMessage::Normal);
    setFrom(CtrlMessage::bareJid(selfName()));
    // The answer goes back to whoever sent the order, with the order's id as its body; without a
    // request both stay unset.
    if (request) {
        setTo(request->from());
        setBody(request->uniqueId());
    }
    // This class does not pass through CtrlMessage's constructor, so it has to set the control
    // type itself, apart from the stanza type above.
    setType(MValue::TypeCtrl);
    setCtrlMsgType(MValue::MsgTypeCipherTextDestroyReceipt);
    setTimestamp(QString::number(QDateTime::currentMSecsSinceEpoch()));
}

} // namespace Xmpp
