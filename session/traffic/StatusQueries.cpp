// Asking the server for the state of messages the client holds: the delivery and read
// state of the own messages in view, and which members of a group read a group message.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/SessionTextIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/ops/GroupMessageStatusIq.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

namespace Xmpp {
namespace {

// The message list asks while it paints, so the same window comes many times a second;
// one request per window and 50 ms is enough. Used on the user-interface thread only.
constexpr uint64 kRepeatWindowMs = 50;

struct LastStatusQuery {
    QString peer;
    QString olderUid;
    QString newerUid;
    uint64 at = 0;
    bool any = false;
};

LastStatusQuery &lastStatusQuery() {
    static LastStatusQuery last;
    return last;
}

QStringList membersOnly(const QStringList &names, const QStringList &members) {
    QStringList kept;
    for (const QString &name : names)
        if (members.contains(name)) kept.append(name);
    return kept;
}

} // namespace

bool XmppManager::requestChatMsgStatus(Peer *peer, const QString &olderUid,
                                       const QString &newerUid) {
    if (!peer || state() != 2) return false;
    const QString name = peer->name();
    LastStatusQuery &last = lastStatusQuery();
    const uint64 now = getms(true);
    if (last.any && last.peer == name && last.olderUid == olderUid && last.newerUid == newerUid &&
        now - last.at < kRepeatWindowMs)
        return true;
    last = LastStatusQuery{name, olderUid, newerUid, now, true};
    if (!peer->isUser() && !peer->isGroup()) return false;

    // Only messages that got no server state since the session list was fetched.
    const quint64 since = quint64(m_sessionFetchTime.toMSecsSinceEpoch());
    Messages *messages = messageData();
    const Message *newest = messages->findUnRequestStatusAfter(name, newerUid, olderUid, since);
    if (!newest) return true;
    const quint64 lastSeq = newest->seqNo() > 0 ? quint64(newest->seqNo()) : 0;
    const Message *oldest = messages->findUnRequestStatusBefore(name, olderUid, newerUid, since);
    if (!oldest) return true;
    const quint64 firstSeq = oldest->seqNo() > 0 ? quint64(oldest->seqNo()) : 0;

    auto *iq =
        new ChatMsgStatusReqeustIq(QString::fromLatin1(protobuf::messageSync::messageStatusRequest(
            QStringLiteral("%1_%2").arg(selfName(), name), firstSeq, lastSeq)));
    iq->setType(JxIq::Get);
    iq->setPeerName(name);
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onRequestChatStatusMsgResult), 10,
                  6)
        .written;
}

void XmppManager::onRequestChatStatusMsgResult(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<ChatMsgStatusReqeustIq *>(stanza);
    if (!iq) {
        LOG_E(QStringLiteral("fetch message statues failed: not a status query"));
        return;
    }
    if (result == XmppResultSuccess || result == XmppResultFailure)
        (void)acknowledgeMessage(iq->id());
    if (result != XmppResultSuccess) {
        LOG_E(QStringLiteral("fetch session %1 failed(%2)").arg(iq->id()).arg(int(result)));
        return;
    }
    const auto response =
        protobuf::messageSync::messageStatusResponseFrom(iq->result().toLocal8Bit());
    LOG_I(QStringLiteral("onRequestChatStatusMsgResult"));
    if (!response.has_result()) {
        LOG_E(QStringLiteral("fetch message statues failed. no result"));
        return;
    }
    if (response.result().return_code() != 0) {
        LOG_E(QStringLiteral("fetch message statues failed. result:%1")
                  .arg(response.result().return_code()));
        return;
    }
    // The ids are the entries' own, which their senders wrote: each names a message of the
    // chat asked about, never one another chat holds under the same uid. Within the chat
    // two entries may share an id (another member's copy of it): each state goes to the
    // message of its entry's number only, so a destroyed copy never takes the message it
    // copies with it.
    const QString chat = iq->peerName();
    Messages *messages = messageData();
    for (const auto &status : response.msgs()) {
        const QString uid = QString::fromStdString(status.id());
        // Destroyed here already: an ordinary destroy, not a fault.
        if (messages->destoryed(chat, uid)) {
            LOG_I(QStringLiteral("message %1 has been deleted").arg(uid));
            continue;
        }
        Message *message = messages->messageIn(chat, uid);
        if (!message) continue;
        if (!message->isEntryNumbered(status.seqno())) {
            LOG_W(QStringLiteral("state of entry %1 of %2 left alone: message %3 is entry %4")
                      .arg(quint64(status.seqno()))
                      .arg(chat, uid)
                      .arg(message->seqNo()));
            continue;
        }
        updateMsgStatusFromServer(int(status.status()), message);
    }
}

QString XmppManager::fetchGroupMessageStatus(const QString &groupName, const QString &messageId) {
    if (state() != 2 || !validString(selfName()) || groupName.isEmpty() || messageId.isEmpty())
        return QString();
    auto *iq = new GroupMessageStatusIq(groupName, messageId);
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onGroupMessageStatusFetched), 10, 1)
        .idIfWritten();
}

void XmppManager::onGroupMessageStatusFetched(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<GroupMessageStatusIq *>(stanza);
    if (!iq) return;
    if (result != XmppResultSuccess) {
        LOG_W(
            QStringLiteral("group histories fetched %1 failed(%2)").arg(iq->id()).arg(int(result)));
        return;
    }
    const QString groupName = iq->groupName();
    const Message *message = messageData()->message(iq->messageId());
    const int burnType = message && message->with() == groupName ? int(message->burnType()) : 0;
    const Group *group = peerData()->group(groupName);
    if (!group) return;
    const QStringList members = group->members();
    emit groupMessageStatusFetched(iq->id(), groupName, burnType,
                                   membersOnly(iq->unreadMembers(), members),
                                   membersOnly(iq->readMembers(), members));
}

} // namespace Xmpp
