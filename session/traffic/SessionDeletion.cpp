// Keeping the server's view of the chats in step with what the user does here: deleting
// sessions and messages, clearing unread counts, the server receipt for stanzas taken in,
// the local removal of a chat's older messages, and the server's pushes about sessions.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/AckMessage.h"
#include "protocol/PresencePushTarget.h"
#include "protocol/SessionTextIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/XmppMessageManager.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/traffic/IqReply.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QSet>

#include <limits>

namespace Xmpp {
namespace {

QString sessionIdOf(const QString &peer) { return QStringLiteral("%1_%2").arg(selfName(), peer); }

// What the presence manager's session pushes reach: the manager's slots. The pushes of
// subsystems that have not joined the manager yet are logged and dropped.
class SessionPushTarget : public QObject, public PresencePushTarget {
public:
    explicit SessionPushTarget(XmppManager *manager) : QObject(manager), m_manager(manager) {}

    void onCleanSessionUnreadPresence(const QString &sessionId) override {
        m_manager->onCleanSessionUnreadPresence(sessionId);
    }
    void onDeleteSessionPresence(const QString &sessionId) override {
        m_manager->onDeleteSessionPresence(sessionId);
    }
    void onDeleteSessionMsgsPresence(const QString &sessionId,
                                     const QVector<quint64> &seqNos) override {
        m_manager->onDeleteSessionMsgsPresence(sessionId, seqNos);
    }
    void onDeleteAllMessage() override { m_manager->onDeleteAllMessage(); }
    QString sessionIdToName(const QString &sessionId) const override {
        return sessionIDToName(sessionId);
    }
    void addChannleToSubscribe(const QString &) override { missing("channel subscription"); }
    bool syncChannelInfoWithVersion(quint64 version) override {
        return m_manager->syncChannelInfoWithVersion(version);
    }
    void groupAttentionMsgsSetByPresence(const QString &group, const QList<quint64> &seqNos,
                                         bool isAttention) override {
        emit m_manager->groupAttentionMsgsSetByPresence(group, seqNos, isAttention);
    }
    void groupTopMsgsConfrimByPresence(const QString &group,
                                       const QList<quint64> &seqNos) override {
        emit m_manager->groupTopMsgsConfrimByPresence(group, seqNos);
    }

private:
    static void missing(const char *what) {
        LOG_W(QStringLiteral("session push not handled: %1").arg(QLatin1String(what)));
    }
    XmppManager *m_manager;
};

// The peer a session push is about; empty when the id names none.
QString pushPeer(const QString &sessionId) { return sessionIDToName(sessionId); }

} // namespace

void XmppManager::installSessionPushes() {
    m_presenceManager->setPushTarget(new SessionPushTarget(this));
}

bool XmppManager::acknowledgeMessage(const QString &stanzaId) {
    auto *ack = new AckMessage;
    ack->setAckId(stanzaId);
    return m_messageManager->sendAckMessage(ack);
}

void XmppManager::acknowledgeAndConfirmMessage(const QString &, const QString &stanzaId) {
    (void)acknowledgeMessage(stanzaId);
}

bool XmppManager::deleteSession(const QString &peer) {
    auto *iq = new DeleteSessionIq(
        QString::fromLatin1(protobuf::messageSync::sessionDelete(sessionIdOf(peer))));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onDeleteSessionResult), 10, 6)
        .written;
}

bool XmppManager::deleteSessionMsgs(const QString &peer, const QList<int> &seqNos) {
    QList<quint64> positive;
    for (int n : seqNos)
        if (n > 0) positive.append(quint64(n));
    auto *iq = new DeleteSessionMsgsIq(
        QString::fromLatin1(protobuf::messageSync::sessionMsgsDelete(sessionIdOf(peer), positive)),
        peer);
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onDeleteSessionMsgsResult), 10, 60)
        .written;
}

bool XmppManager::cleanSessionUnread(const QString &peer) {
    if (state() != 2) return false;
    // The server keeps no unread count for these chats.
    if (peer == customerServer() || peer == selfName()) return true;
    auto *iq = new CleanSessionUnreadIq(
        QString::fromLatin1(protobuf::messageSync::sessionCleanUnread(sessionIdOf(peer))));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onCleanSessionUnreadResult), 10, 60)
        .written;
}

namespace {

// The common head of the three result slots: the server receipt for an answer (also an
// error), none for a time-out; false with the log line for a failure or time-out.
bool deletionAnswered(XmppManager *manager, XmppResult result, JxStanza *stanza, const char *what) {
    if (!stanza) return false;
    if (result == XmppResultSuccess || result == XmppResultFailure)
        (void)manager->acknowledgeMessage(stanza->id());
    if (result == XmppResultSuccess) return true;
    LOG_W(QString::fromLatin1(what).arg(stanza->id()).arg(int(result)));
    return false;
}

} // namespace

void XmppManager::onDeleteSessionResult(XmppResult result, JxStanza *stanza) {
    const bool answered = deletionAnswered(this, result, stanza, "delete session %1 failed(%2)");
    auto *iq = dynamic_cast<DeleteSessionIq *>(stanza);
    if (!iq) return;
    if (answered) LOG_I(QStringLiteral("onDeleteSessionResult"));
    wire::ChatSessionDeleteResponse response;
    const IqReply reply = readIqReply(result, stanza, ReplyTexts(), &response);
    if (reply.ok()) return;
    // The chat is gone here already: the user learns that the server still has it.
    wire::ChatSessionDeleteRequest request;
    const QByteArray asked = QByteArray::fromBase64(iq->payload().toLatin1());
    const QString peer = request.ParseFromArray(asked.constData(), asked.size())
                             ? pushPeer(QString::fromStdString(request.sessionid()))
                             : QString();
    if (answered)
        LOG_W(QStringLiteral("delete session %1 refused(%2)").arg(reply.id).arg(reply.code));
    emit deleteSessionFailed(peer, reply.text);
}

void XmppManager::onDeleteSessionMsgsResult(XmppResult result, JxStanza *stanza) {
    const bool answered =
        deletionAnswered(this, result, stanza, "delete session msgs %1 failed(%2)");
    auto *iq = dynamic_cast<DeleteSessionMsgsIq *>(stanza);
    if (!iq) return;
    if (answered) LOG_I(QStringLiteral("onDeleteSessionMsgsResult"));
    wire::ChatMessageDeleteResponse response;
    const IqReply reply = readIqReply(result, stanza, ReplyTexts(), &response);
    if (!reply.ok()) {
        // The messages are gone here already: the user learns that the server keeps them.
        if (answered)
            LOG_W(
                QStringLiteral("delete session msgs %1 refused(%2)").arg(reply.id).arg(reply.code));
        emit deleteSessionMsgsFailed(iq->peerName(), reply.text);
        return;
    }
    // Files deleted from the personal cloud folder free its space.
    if (iq->peerName() == selfName()) (void)queryOrvoCloudCapacity();
}

void XmppManager::onCleanSessionUnreadResult(XmppResult result, JxStanza *stanza) {
    if (!deletionAnswered(this, result, stanza, "clean session unread %1 failed(%2)")) return;
    LOG_I(QStringLiteral("onCleanSessionUnreadResult"));
}

void XmppManager::clearPeerMsgsBeforeSeqno(const QString &peer, int seqNo) {
    if (!peerData()->peer(peer)) {
        LOG_E(QStringLiteral("no any valid peer named, src messages to be removed"));
        return;
    }
    // Only what the service numbered below the cut goes: no service number lies below 1,
    // and a message without one (a tip, one never sent) is no entry of the service's.
    if (seqNo <= 1) return;
    Messages *messages = messageData();
    const QString kept =
        Local::DB::messageValueForKey(
            QString::fromLatin1(Local::DB::Key::MessageSeqnoKey).arg(peer).arg(seqNo))
            .toString();
    // The walk starts at the message of that very number, not at one a stale key names.
    if (kept.isEmpty() || !Message::holdsNumber(kept, peer, seqNo)) return;
    // The walk follows the stored links, so messages not loaded are found too; a loop in
    // the links ends it at the first repeated id. The chain is in time order, and a time
    // says nothing of a number: each message is judged by its own.
    QStringList collected;
    QSet<QString> seen{kept};
    QString uid = messages->messagePreByID(kept);
    while (!uid.isEmpty()) {
        if (seen.contains(uid)) {
            LOG_I(
                QStringLiteral("clearPeerMsgsBeforeSeqno %1, already had  %2").arg(seqNo).arg(uid));
            break;
        }
        seen.insert(uid);
        const quint64 number = messages->messageSeqNoByID(uid);
        if (number > 0 && number < quint64(seqNo)) {
            LOG_I(QStringLiteral("clearPeerMsgsBeforeSeqno %1, %2 messages to be removed")
                      .arg(seqNo)
                      .arg(uid));
            collected.append(uid);
        }
        uid = messages->messagePreByID(uid);
    }
    if (collected.isEmpty()) return;
    emit deleteLocalMsgReceived(peer, collected);
    for (const QString &id : qAsConst(collected)) messages->removeMessageByUid(peer, id);
}

void XmppManager::onDeleteSessionPresence(const QString &sessionId) {
    const QString peer = pushPeer(sessionId);
    if (!peer.isEmpty()) emit deleteSessionReceived(peer);
}

void XmppManager::onCleanSessionUnreadPresence(const QString &sessionId) {
    const QString peer = pushPeer(sessionId);
    if (peer.isEmpty()) return;
    if (Peer *p = peerData()->peer(peer)) {
        p->setUnreadNumber(0);
        emit updateDialog(peer);
    }
    emit cleanSessionUnreadReceived(peer);
}

void XmppManager::onDeleteSessionMsgsPresence(const QString &sessionId,
                                              const QVector<quint64> &seqNos) {
    if (seqNos.isEmpty()) return;
    const QString peer = pushPeer(sessionId);
    if (peer.isEmpty()) return;
    Messages *messages = messageData();
    QStringList uids;
    bool hadFile = false;
    for (quint64 n : seqNos) {
        // Local numbers are 32-bit: a larger one names no local message, and cutting it
        // would name another.
        if (n > quint64(std::numeric_limits<int>::max())) continue;
        Message *m = messages->messageBySeqno(peer, int(n));
        if (!m) continue;
        uids.append(m->uniqueId());
        hadFile = hadFile || m->hasAttchment();
    }
    if (!uids.isEmpty()) emit deleteLocalMsgReceived(peer, uids);
    if (hadFile && peer == selfName()) (void)queryOrvoCloudCapacity();
}

void XmppManager::onDeleteAllMessage() {
    Peers *peers = peerData();
    const QString self = selfName();
    for (const QString &name : peers->contacts())
        if (name != self) emit deleteSessionReceived(name);
    for (const QString &name : peers->joinedGroups()) emit deleteSessionReceived(name);
    for (const QString &name : peers->subsribedChannels()) emit deleteSessionReceived(name);
    for (const QString &name : peers->subsribedBots()) emit deleteSessionReceived(name);
}

} // namespace Xmpp
