#pragma once

// Remote destroy: the requests that remove messages from the other side's devices too (one
// message, several, the whole conversation with a user, messages in a group, all of the
// sender's messages in a group), the receipts a client sends once it carried one out, and
// the answer to the server's order to destroy a cipher text.

#include "session/message/ReceiptMessages.h"

namespace Xmpp {

class RemoteDestroyMessage : public CtrlMessage {
public:
    RemoteDestroyMessage(const QString &peer, const QString &messageId);
    explicit RemoteDestroyMessage(QSharedPointer<ChatMessage> received);
};

class BulkRemoteDestroyMessage : public CtrlMessage {
public:
    BulkRemoteDestroyMessage(const QString &peer, const QStringList &messageIds);
    explicit BulkRemoteDestroyMessage(QSharedPointer<ChatMessage> received);
};

class JidRemoteDestroyMessage : public CtrlMessage {
public:
    explicit JidRemoteDestroyMessage(const QString &peer);
    explicit JidRemoteDestroyMessage(QSharedPointer<ChatMessage> received);
    QString timestamp() const { return m_timestamp; }

private:
    QString m_timestamp;
};

// Travels with the same kind word as the one-to-one bulk destroy; its body names the group.
class GroupRemoteDestroyMessage : public GroupListReceiptMessage {
public:
    GroupRemoteDestroyMessage(const QString &group, const QStringList &messageIds);
    explicit GroupRemoteDestroyMessage(QSharedPointer<ChatMessage> received);
};

// Clean File in a group: the owner's or a manager's destroy of the group's file messages,
// whoever sent them. The group bulk destroy whose body also carries "cleanfiles": true, so that
// a member's client and the service tell it from a member's destroy of its own messages (a
// client that does not know the key reads it as that, and leaves the others' files alone).
class GroupCleanFilesMessage : public GroupRemoteDestroyMessage {
public:
    GroupCleanFilesMessage(const QString &group, const QStringList &messageIds);
    // Whether a group destroy's body is this form.
    static bool isCleanFilesBody(const QString &body);
};

class RoomRemoteDestroyMessage : public CtrlMessage {
public:
    explicit RoomRemoteDestroyMessage(const QString &group);
    explicit RoomRemoteDestroyMessage(QSharedPointer<ChatMessage> received);
};

class DestroyReceiptMessage : public CtrlMessage {
public:
    DestroyReceiptMessage(const QString &peer, const QString &messageId, const QString &receivedId);
};

class BulkDestroyReceiptsMessage : public CtrlMessage {
public:
    BulkDestroyReceiptsMessage(const QString &peer, const QStringList &messageIds,
                               const QString &receivedId);
    explicit BulkDestroyReceiptsMessage(QSharedPointer<ChatMessage> received);
};

class GroupDestroyReceiptMessage : public CtrlMessage {
public:
    GroupDestroyReceiptMessage(const QString &group, const QString &messageId,
                               const QString &receivedId);
};

class RoomDestroyReceiptMessage : public CtrlMessage {
public:
    RoomDestroyReceiptMessage(const QString &group, const QString &sender,
                              const QString &receivedId);
};

class JidDestroyReceiptsMessage : public CtrlMessage {
public:
    explicit JidDestroyReceiptsMessage(QSharedPointer<ChatMessage> received);
    QString timestamp() const { return m_timestamp; }

private:
    QString m_timestamp;
};

class GroupSomeoneDestroyReceiptMessage : public GroupListReceiptMessage {
public:
    explicit GroupSomeoneDestroyReceiptMessage(QSharedPointer<ChatMessage> received)
        : GroupListReceiptMessage(received) {}
};

class GroupAllDestroyReceiptMessage : public GroupListReceiptMessage {
public:
    explicit GroupAllDestroyReceiptMessage(QSharedPointer<ChatMessage> received)
        : GroupListReceiptMessage(received) {}
};

// The answer to a "ciphertext_destroy" order: not a CtrlMessage, as it concerns no
// message of a peer; it is sent without a result handler.
class CipherTextDestroyMessage : public ChatMessage {
public:
    explicit CipherTextDestroyMessage(QSharedPointer<ChatMessage> request);
};

} // namespace Xmpp
