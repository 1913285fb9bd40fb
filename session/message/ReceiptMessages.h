#pragma once

// The receipt and attention control messages: delivery, read and burn receipts of one
// message at a user, read and burn receipts of group messages (through the group
// message-status service), the request to put a group message on the group's attention
// list, and the received-only reports that one or all members read or burnt a message.

#include "session/message/CtrlMessage.h"

namespace Xmpp {

// Common form of the one-to-one receipts: the body is the acknowledged message id.
class SingleReceiptMessage : public CtrlMessage {
protected:
    // Outgoing: `assistantForm` lets the assistant account be addressed by its own JID.
    SingleReceiptMessage(const QString &kind, const QString &peer, const QString &messageId,
                         bool assistantForm);
    // Incoming: the peer is the sender, or for a copy from another own device, "with".
    explicit SingleReceiptMessage(QSharedPointer<ChatMessage> received);
};

class RecvReceiptMessage : public SingleReceiptMessage {
public:
    RecvReceiptMessage(const QString &peer, const QString &messageId);
    explicit RecvReceiptMessage(QSharedPointer<ChatMessage> received);
};

class ReadReceiptMessage : public SingleReceiptMessage {
public:
    ReadReceiptMessage(const QString &peer, const QString &messageId);
    explicit ReadReceiptMessage(QSharedPointer<ChatMessage> received);
};

class BurnReceiptMessage : public SingleReceiptMessage {
public:
    BurnReceiptMessage(const QString &peer, const QString &messageId);
    explicit BurnReceiptMessage(QSharedPointer<ChatMessage> received);
};

// Group receipts carry {"messageidlist": ids, "mucroom": group}.
class GroupListReceiptMessage : public CtrlMessage {
protected:
    GroupListReceiptMessage(const QString &kind, const QString &group, const QStringList &ids);
    explicit GroupListReceiptMessage(QSharedPointer<ChatMessage> received);
};

class GroupReadReceiptMessage : public GroupListReceiptMessage {
public:
    GroupReadReceiptMessage(const QString &group, const QStringList &messageIds);
    explicit GroupReadReceiptMessage(QSharedPointer<ChatMessage> received);
};

class GroupBurnReceiptMessage : public GroupListReceiptMessage {
public:
    GroupBurnReceiptMessage(const QString &group, const QStringList &messageIds);
    explicit GroupBurnReceiptMessage(QSharedPointer<ChatMessage> received);
};

class GroupAddMsgToAttentionMessage : public CtrlMessage {
public:
    GroupAddMsgToAttentionMessage(const QString &group, const QString &messageId);
};

// Received-only reports about one group message: {"messageid": id, "mucroom": group}.
class GroupOneReceiptMessage : public CtrlMessage {
public:
    explicit GroupOneReceiptMessage(QSharedPointer<ChatMessage> received);
};

class GroupSomeoneReadReceiptMessage : public GroupOneReceiptMessage {
public:
    using GroupOneReceiptMessage::GroupOneReceiptMessage;
};
class GroupAllReadReceiptMessage : public GroupOneReceiptMessage {
public:
    using GroupOneReceiptMessage::GroupOneReceiptMessage;
};
class GroupSomeoneBurnReceiptMessage : public GroupOneReceiptMessage {
public:
    using GroupOneReceiptMessage::GroupOneReceiptMessage;
};
class GroupAllBurnReceiptMessage : public GroupOneReceiptMessage {
public:
    using GroupOneReceiptMessage::GroupOneReceiptMessage;
};

} // namespace Xmpp
