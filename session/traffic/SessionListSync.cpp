// The server's list of the account's sessions kept in step with the chats held here, the
// last step of the bootstrap after login: what is held of every chat goes to the server,
// and the sessions added, changed and deleted since come back. Missing messages are pulled,
// unread counts and first sequence numbers taken over, older local history trimmed, unseen
// pinned group messages preloaded and deleted chats removed; then the client goes online
// and into its groups.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/SessionIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/ReceivedVerdict.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/SessionTraffic.h"
#include "session/sync/SecurityModeSwitch.h"
#include "session/sync/StanzaMessages.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace Xmpp {
namespace {

using protobuf::messageSync::ChangedMessageSyncInfoData;

// The pull of a session whose local history is missing or too far behind: the newest
// message alone, counted back from the server's last number. The span is taken on unsigned
// 64-bit values, so the length is 0 only when the span is exactly 0.
qint64 newestOnly(quint64 last, quint64 first) {
    return -qint64(std::min<quint64>(1, last - first + 1));
}

// The server's last sequence number of a session: the session's own last number, 0 when it
// lists no last message. Never the number the listed stanza carries, nor that of a stored
// message of the uid or stanza id the entry names: its sender wrote all of them, and a
// number above the service's would clear the history as too far behind, one below it stop
// the pull short. (When the entries after the listed message are gone, the pull of the last
// number stores nothing and asks for the page before it.)
quint64 serverLastSeqNo(const wire::ChatSessionInfo &session) {
    return session.has_lastmessage() ? session.lastmessageseqno() : 0;
}

// The unseen pinned message the session list names for a group. The list gives its stanza
// alone, without the uid, number and time the service filed its entry under: a message made
// from it would be numbered and timed by what its sender wrote there. So only a message
// this chat holds already (read from an entry of the service's, and agreeing with the stanza
// in sender and number) is pinned from the list at once, when the group's list does not hold
// it, and the ones before it asked for. Any other, and a stanza the client does not take at
// all (one a member forged and a careless service kept, or no message), is read from the
// newest page of the group's pinned entries instead, below the session's own last number,
// whose entries carry the service's own fields: the bar shows the newest of them the client
// takes. After Sync Data that is how the bar is set.
void preloadPinned(const QString &peer, const wire::ChatSessionInfo &session) {
    if (!session.has_lasttopmessage()) return;
    GroupTopManager *top = GroupTopManager::shareInstance();
    // Only a message of this group: the bar never shows another chat's. Nothing made here
    // is kept or stored.
    StanzaMessageOptions options;
    options.chat = peer;
    options.writeThrough = false;
    const StanzaMessage pinned =
        storedMessageFromStanza(QString::fromStdString(session.lasttopmessage()), options);
    if (pinned && !pinned.created && pinned.message->topIsRead()) return;
    // Pinned as the live road pins: only a message held that concerns the user by what was
    // judged of it (a mark refused live is not there, whatever the list calls it).
    if (!pinned || pinned.created || !concernsUser(*pinned.message)) {
        const quint64 last = serverLastSeqNo(session);
        if (last > 0) top->preloadTopMsgsBelow(peer, last + 1);
        return;
    }
    (void)top->receiveListedTopMsg(peer, pinned.uid);
    top->preloadTopMsg(peer, pinned.uid);
}

// The newest local sequence number of the peer's chat; 0 when none is held.
qint64 localLastSeqNo(Peer *peer) {
    const QString last = peer->lastMessage();
    if (!validString(last)) return 0;
    const Message *m = messageData()->latestMessageIncludeSeqNo(last, true);
    return m ? m->seqNo() : 0;
}

// The unread messages from others the chat holds, looked for back along its history from
// the newest (at most `bound` messages looked at, up to `needed` found), and the lowest
// number of those looked at (0: none numbered). The walk loads every message it passes, and
// most chats are as they were at the last sign-in: what it found is kept, and taken again
// while no message of the chat has changed since (Messages::HeldLook).
struct HeldTail {
    quint32 unread = 0;
    int lowest = 0;
};
HeldTail heldTail(const Peer *peer, quint32 needed, int bound) {
    Messages *messages = messageData();
    const QString head = peer->lastMessage();
    if (const auto kept = messages->keptHeldLook(peer->name(), head, needed, bound))
        return HeldTail{kept->unread, kept->lowest};
    const quint64 changes = messages->heldChanges(peer->name());
    QString uid = head;
    QSet<QString> seen;
    HeldTail tail;
    for (int i = 0; i < bound && tail.unread < needed && validString(uid) && !seen.contains(uid);
         ++i) {
        seen.insert(uid);
        const Message *m = messages->message(uid);
        if (!m) break;
        if (m->dir() == Message::Recv && m->readState() == Message::Unread &&
            m->type() != Message::Tips)
            ++tail.unread;
        if (m->seqNo() > 0 && (tail.lowest == 0 || m->seqNo() < tail.lowest))
            tail.lowest = m->seqNo();
        uid = m->prev();
    }
    messages->keepHeldLook(
        peer->name(), Messages::HeldLook{head, needed, bound, tail.unread, tail.lowest}, changes);
    return tail;
}

} // namespace

bool XmppManager::fetchSessions() {
    const QString self = selfName();
    const QList<LocalServerSession *> locals = messageData()->lastLocalSessions();
    QList<ChangedMessageSyncInfoData> entries;
    for (const LocalServerSession *local : locals) {
        ChangedMessageSyncInfoData entry;
        entry.sessionId = QStringLiteral("%1_%2").arg(self, local->peerName());
        entry.firstSeqNo = quint64(qint64(local->firstSeqNo()));
        entry.lastSeqNo = quint64(qint64(local->lastSeqNo()));
        entry.unreadCount = local->unreadCount();
        entries.append(entry);
    }
    qDeleteAll(locals);

    auto *iq = new ChangedMessageSync();
    iq->setEle(ChangedMessageSync::eleName);
    iq->setXmlns(ChangedMessageSync::xlns);
    iq->setContent(
        QString::fromLatin1(protobuf::messageSync::changedMessageSyncRequest(entries, true, true)));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onFetchChangedSessionResult), 60, 3)
        .written;
}

void XmppManager::onFetchChangedSessionResult(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<ChangedMessageSync *>(stanza);
    if (!iq) {
        LOG_W(QStringLiteral("fetch changed session failed! resultIq null"));
        return;
    }
    if (result == XmppResultFailure) {
        LOG_W(QStringLiteral("%1 fetch changed session failed(%2)").arg(iq->id()).arg(int(result)));
        return;
    }
    if (result == XmppResultTimeout) {
        LOG_W(
            QStringLiteral("%1 fetch changed session timeout(%2)").arg(iq->id()).arg(int(result)));
        return;
    }
    const wire::ChangedMessageSyncResponse response =
        protobuf::messageSync::changedMessageSyncResponseFrom(iq->result().toLocal8Bit());
    if (!response.has_result()) {
        LOG_E(QStringLiteral("fetch changed session failed !res.has_result()"));
        return;
    }
    if (response.result().return_code() != 0) {
        LOG_E(QStringLiteral("fetch changed session failed."));
        return;
    }

    GroupTopManager::shareInstance()->clearAll();
    const QString self = selfName();
    Peers *peers = peerData();
    bool ownSession = false;

    for (const wire::ChatSessionInfo &session : response.addedsessionlist()) {
        const QString name = QString::fromStdString(session.peername());
        Peer *peer = peers->peer(name);
        if (!peer) continue;
        const quint64 last = serverLastSeqNo(session);
        m_listedLast.insert(name, last);
        if (session.unreadcount() > 0)
            m_listedUnread.insert(
                name, ListedUnread{last, session.unreadcount(), session.unreadcount(), {}, {}, {}});
        else m_listedUnread.remove(name);
        (void)requestChatMsg(name, last, newestOnly(last, session.firstmessageseqno()));
        if (last > 0)
            pullUnexplainedUnread(name, peer, 0, qint64(last), session.firstmessageseqno(),
                                  session.unreadcount());
        const quint32 unreadBefore = peer->unreadNumber();
        peer->setUnreadNumber(session.unreadcount());
        peer->setFirstSeqNo(int(session.firstmessageseqno()));
        if (!ownSession && peer->name() == self) ownSession = true;
        // Told as for an updated session: a chat listed before the session list came (a
        // bot, a channel) would show none of its unread messages until the next sign-in
        // lists it as updated, with nothing new in it.
        if (peer->unreadNumber() != unreadBefore) {
            emit peerUnreadUpdate(peer->name());
            emit updateDialog(peer->name());
        }
        preloadPinned(peer->name(), session);
    }

    for (const wire::ChatSessionInfo &session : response.updatedsessionlist()) {
        const QString name = QString::fromStdString(session.peername());
        Peer *peer = peers->peer(name);
        if (!peer) continue;
        const qint64 local = localLastSeqNo(peer);
        const qint64 last = qint64(serverLastSeqNo(session));
        m_listedLast.insert(name, quint64(last));
        if (session.unreadcount() > 0)
            m_listedUnread.insert(
                name, ListedUnread{
                          quint64(last), session.unreadcount(), session.unreadcount(), {}, {}, {}});
        else m_listedUnread.remove(name);
        const quint64 first = session.firstmessageseqno();
        if (local == 0 && last > 0) {
            (void)requestChatMsg(name, quint64(last), newestOnly(quint64(last), first));
            pullUnexplainedUnread(name, peer, 0, last, first, session.unreadcount());
        } else if (last > local && last - local > 1000) {
            // Too far behind to fill the gap: the local history starts again from the
            // newest message.
            clearPeerMsgsBeforeSeqno(peer->name(), int(local + 1));
            (void)requestChatMsg(name, quint64(last), newestOnly(quint64(last), first));
            pullUnexplainedUnread(name, peer, 0, last, first, session.unreadcount());
        } else if (last > local) {
            (void)requestChatMsg(name, quint64(last), local - last);
        }
        if (local > 0 && last >= local && last - local <= 1000)
            pullUnexplainedUnread(name, peer, local, last, first, session.unreadcount());
        const quint32 unreadBefore = peer->unreadNumber();
        peer->setUnreadNumber(session.unreadcount());
        peer->setFirstSeqNo(int(first));
        clearPeerMsgsBeforeSeqno(peer->name(), peer->firstSeqNo());
        if (!ownSession && peer->name() == self) ownSession = true;
        if (peer->unreadNumber() != unreadBefore) {
            emit peerUnreadUpdate(peer->name());
            emit updateDialog(peer->name());
        }
        preloadPinned(peer->name(), session);
    }

    for (const wire::ChatSessionRequest &session : response.deletedsessionlist()) {
        const QString name = sessionIDToName(QString::fromStdString(session.sessionid()));
        if (validString(name)) {
            emit deleteDialog(name);
            Peer *peer = peers->peer(name);
            if (!peer) continue;
            peer->setUnreadNumber(0);
            peer->setFirstSeqNo(0);
        }
        if (ownSession && name == self) ownSession = false;
    }

    User *own = peers->user(self);
    if (own && own->passcode()) {
        emit verifyPasscodeWhenFirstLogin();
        if (cSecurityMode()) {
            if (SecurityModeSwitch *modeSwitch = securityModeSwitch())
                modeSwitch->securityModeOper(false);
            else LOG_W(QStringLiteral("security mode switch not available"));
        }
    }

    if (!ownSession) {
        const QString login = loginusername();
        User *user = peers->user(login);
        if (!user) {
            User created(login);
            created.setType(User::Friend);
            user = peers->addUser(&created, true);
        }
        const QString lastId = user ? user->lastMessage() : QString();
        if (!validString(lastId) || !messageData()->message(lastId)) addOrvoCloudWelcomeMsg();
    }

    updateOrvoConnectState(OrvoConnectSessionsApplied);
    (void)online();
    (void)syncGroupInfoWithVersion(QString(), ~quint64(0));
    (void)joinAllGroups();
    (void)fetchGroupApplicationRecords();
}

void XmppManager::pullUnexplainedUnread(const QString &name, const Peer *peer, qint64 local,
                                        qint64 last, quint64 first, quint32 unread) {
    const auto listed = m_listedUnread.find(name);
    if (listed == m_listedUnread.end()) return;
    const qint64 lowest = std::max<qint64>(qint64(first), 1);
    quint64 start = 0;
    qint64 length = 0;
    quint64 roadFrom = 0;
    if (local > 0) {
        // What the pull of the gap may bring stands for as many counted messages as it has
        // entries.
        const quint64 behind = quint64(last - local);
        if (unread <= behind) return;
        const quint32 needed = unread - quint32(behind);
        const int bound = int(std::min<quint32>(2 * needed + 20, 400));
        const HeldTail tail = heldTail(peer, needed, bound);
        if (tail.unread >= needed) return;
        // The entries the held history spans, and below it as far as the count can reach:
        // an entry refused at an earlier sign-in may lie under the oldest message held (after
        // Sync Data the chat holds only what its pages stored above it).
        qint64 reach = bound;
        roadFrom = quint64(local) + 1;
        if (tail.lowest > 0 && tail.lowest < local) {
            reach = std::max<qint64>(reach, local - tail.lowest + 1);
            roadFrom = quint64(tail.lowest);
        }
        length = std::min<qint64>(std::min<qint64>(reach, local - lowest + 1), 400);
        start = quint64(local);
    } else {
        // The sign-in's pulls bring the newest entry and the page before it (a chat pulled
        // afresh, after Sync Data or a gap too long to fill): the entries the count covers
        // below them are pulled for the count alone.
        if (unread <= 1) return;
        length =
            std::min<qint64>(std::min<qint64>(2 * qint64(unread) + 20, 400), last - lowest + 1);
        if (length <= kPulledHistoryPage + 1) return;
        start = quint64(last);
        roadFrom = start + 1;
    }
    if (length <= 0) return;
    // The list counts more than the chat holds to read: those entries are pulled again, so
    // that those this client refused (kept by a service that relays what it should not)
    // leave the count. Only those not held within the held history's span go through the
    // receiving road again: a held message takes no state from this pull, and what lies
    // below the span (the whole chat, pulled afresh) is left to the pages that store it.
    if (!requestChatMsg(name, start, -length)) return;
    LOG_I(QStringLiteral("unread count of %1 above the unread messages held: entries from %2 "
                         "pulled again")
              .arg(name)
              .arg(start));
    listed->recountStart = start;
    listed->recountLength = -length;
    listed->recountRoadFrom = roadFrom;
}

} // namespace Xmpp
