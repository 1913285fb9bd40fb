#pragma once

// What the dispatch of received control and system messages tells the session manager and
// asks of it: the notifications of receipts, destroys, calls, attention and log collection,
// the destroy receipts it sends back, and the server receipt that confirms each control
// stanza. The session manager provides it; until then dispatched messages go nowhere.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Xmpp {

class Message;

class ControlMessageSink {
public:
    virtual ~ControlMessageSink() = default;

    virtual void recvReceiptReceived(const QString &peer, const QString &messageId) = 0;
    virtual void readReceiptReceived(const QString &peer, const QString &messageId) = 0;
    virtual void burnReceiptReceived(const QString &peer, const QStringList &messageIds) = 0;
    virtual void groupSomeoneReadReceiptReceived(const QString &group, const QString &id) = 0;
    virtual void groupAllReadReceiptReceived(const QString &group, const QString &id) = 0;
    virtual void groupSomeoneBurntReceiptReceived(const QString &group, const QString &id) = 0;
    virtual void groupAllBurntReceiptReceived(const QString &group, const QString &id) = 0;
    virtual void remoteDestroyReceived(const QString &peer, const QStringList &messageIds) = 0;
    virtual void peerRemoteDestroyReceived(const QString &peer, const QString &who,
                                           quint64 time) = 0;
    // A peer's destroy kept for this account while it was signed out, told before the
    // destroy itself: the ids it names, or (none) every message of `who` up to `time`. The
    // session list of this sign-in was made after it and left those messages out.
    virtual void destroyKeptWhileAway(const QString &peer, const QStringList &messageIds,
                                      const QString &who, quint64 time) = 0;
    virtual void incomingVoipCall(const QString &peer, const QString &callId,
                                  const QString &subject, const QString &caller,
                                  const QList<QVariant> &callees, bool video, bool conference) = 0;
    virtual void incomingVoipKick(const QString &peer, const QString &callId, const QString &caller,
                                  const QList<QVariant> &callees) = 0;
    virtual void incomingVoipAudioCtrl(const QString &peer, const QString &callId,
                                       const QString &caller, const QList<QVariant> &callees,
                                       bool flag) = 0;
    virtual void incomingVoipVideoCtrl(const QString &peer, const QString &callId,
                                       const QString &caller, const QList<QVariant> &callees,
                                       bool flag) = 0;
    virtual void translateAttention(const QString &from, const QString &body) = 0;
    // A tip made here (null when the registry refused a duplicate).
    virtual void newMessageReceived(Message *message) = 0;
    virtual void logsCollectionCmdReceived(const QString &collectId, const QString &startTime,
                                           const QString &endTime) = 0;

    // Send the destroy receipts answering the request with stanza id `stanzaId`.
    virtual void messageDestroyed(const QString &peer, const QStringList &messageIds,
                                  const QString &stanzaId) = 0;
    virtual void peerDestroyed(const QString &peer, const QString &user,
                               const QString &stanzaId) = 0;
    // Sends the client's server receipt for the stanza.
    virtual void acknowledgeAndConfirmMessage(const QString &uniqueId, const QString &stanzaId) = 0;
};

} // namespace Xmpp
