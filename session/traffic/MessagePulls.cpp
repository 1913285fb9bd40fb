// Pulling messages from the server's copy of a session: the messages a gap in sequence
// numbers shows to be missing, and older history when the user scrolls to the top of a
// chat. Both need the peer's key bundle to decrypt what comes back, so without it the pull
// waits in the key-bundle queue. The answers are decoded on the pulled-history thread.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/SessionTextIqs.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/message/ReceivedVerdict.h"
#include "session/message/XmppMessageManager.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/SessionTraffic.h"
#include "session/sync/MarkVerdicts.h"
#include "session/traffic/ServerStatus.h"

#include <QDomDocument>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace Xmpp {
namespace {

constexpr int kOlderHistoryDelayMs = 500;
// The largest page asked below pages that stored nothing: a page of up to this many entries
// is decoded and stored at once when the block ends in it.
constexpr qint64 kLargestOlderPage = 400;
// How far below a chat's listed last number the sign-in goes on for a chat whose pulls stored
// nothing: a longer block of refused or destroyed entries (a flood of forged fillers) is
// left to the chat's own older history, when it is opened.
constexpr qint64 kSignInPassesAtMost = 2000;

QString sessionIdOf(const QString &peer) { return QStringLiteral("%1_%2").arg(selfName(), peer); }

// Where the numbers below a page that stored nothing begin: under its lowest entry, and under
// the lowest number it asked for (a service that serves no entry of some numbers, those
// deleted from the own copy, lists fewer than it was asked). A page larger than the usual
// one goes on under its lowest entry only: a service that serves a large page in part serves
// its newest entries, and the rest is still to be asked. An entry above the page's start
// moves nothing, so that each page below goes down.
qint64 bottomOfPage(quint64 start, qint64 length, quint64 lowest) {
    qint64 bottom = qint64(start) + length + 1;
    const bool larger = -length > kPulledHistoryPage;
    if (lowest > 0 && lowest <= start && (lowest < quint64(bottom) || larger))
        bottom = qint64(lowest);
    return bottom;
}

// The lowest and the highest number the entries of a pulled page carry; 0 and 0 when it
// holds none.
std::pair<quint64, quint64> entryRangeOf(const QString &result) {
    quint64 lowest = 0;
    quint64 highest = 0;
    const auto answer = protobuf::messageSync::chatSessionMessageResponseFrom(result.toLatin1());
    for (const auto &pulled : answer.msgs()) {
        if (pulled.seqno() == 0) continue;
        if (lowest == 0 || pulled.seqno() < lowest) lowest = pulled.seqno();
        highest = std::max<quint64>(highest, pulled.seqno());
    }
    return {lowest, highest};
}

// An older-history pull between its decision and its sending. A child of the manager, so
// an IQ still waiting when the manager goes is freed with it.
class ScheduledPull : public QObject {
public:
    ScheduledPull(QObject *parent, ChatMsgReqeustIq *iq) : QObject(parent), pull(iq) {}
    std::unique_ptr<ChatMsgReqeustIq> pull;
};

// Whether the chat holds a message with a sequence number.
bool holdsNumbered(const QString &peer) {
    const Peer *p = peerData()->peer(peer);
    const QString last = p ? p->lastMessage() : QString();
    return validString(last) && messageData()->latestMessageIncludeSeqNo(last, true);
}

// Whether a pulled entry is a message from another account as the service counts it: a
// message stanza from an address other than the own account's (in a group, the room's copy
// in another member's name), and not one the client reads as a control, which is no message
// to read.
bool othersMessage(const QString &content, const QString &self) {
    QDomDocument document;
    if (!document.setContent(content, true)) return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("message")) return false;
    const QString type = root.attribute(QStringLiteral("type"));
    if (type == QLatin1String("error")) return false;
    const QString from = root.attribute(QStringLiteral("from"));
    const QString node = from.section(QLatin1Char('@'), 0, 0);
    const QString resource = from.section(QLatin1Char('/'), 1);
    if (node == self || resource == self) return false;
    ChatMessage parsed;
    parsed.parse(root);
    return parsed.refused() || !parsed.isCtrlMessage();
}

// Whether a stanza is refused as a message of `chat` whatever the client holds: a message
// stanza of a chat type that carries a server receipt, one the verdict's reading of the
// message alone refuses (its parse, no properties of the service's, its chat type, a uid
// other than its id, its parties), or one it would keep in another chat. Asked of an entry
// read for the count alone, which no road judges then.
bool refusedAlone(const QString &content, const QString &chat) {
    QDomDocument document;
    if (!document.setContent(content, true)) return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("message") || !ChatMessage::isChatMessage(root))
        return false;
    if (!isReceivedChatStanza(root)) return true;
    ChatMessage parsed;
    parsed.parse(root);
    const ReceivedVerdict verdict = readReceivedMessage(parsed);
    return !verdict.taken() || verdict.chat != chat;
}

// The entries of a pulled page up to the session list's last number, which alone its count
// covers; those below `roadFrom` are read for the count alone.
QList<XmppManager::PulledEntry> pulledEntries(const QByteArray &result, quint64 last,
                                              quint64 roadFrom = 0) {
    QList<XmppManager::PulledEntry> entries;
    const auto answer = protobuf::messageSync::chatSessionMessageResponseFrom(result);
    if (!answer.has_result() || answer.result().return_code() != 0) return entries;
    for (const auto &pulled : answer.msgs()) {
        if (pulled.seqno() == 0 || pulled.seqno() > last || pulled.seqno() > quint64(INT_MAX))
            continue;
        XmppManager::PulledEntry entry;
        entry.seq = int(pulled.seqno());
        entry.status = int(pulled.status());
        entry.content = QString::fromUtf8(pulled.content().c_str());
        entry.countOnly = pulled.seqno() < roadFrom;
        entries.append(entry);
    }
    return entries;
}

// The answer with only the entries from `roadFrom` on that the chat holds no message under,
// written as it came.
QString notHeldOnly(const QByteArray &result, const QString &peer, quint64 roadFrom) {
    const auto answer = protobuf::messageSync::chatSessionMessageResponseFrom(result);
    wire::ChatSessionMessageGetResponse kept;
    *kept.mutable_result() = answer.result();
    Messages *messages = messageData();
    for (const auto &pulled : answer.msgs()) {
        if (pulled.seqno() < roadFrom) continue;
        if (pulled.seqno() > 0 && pulled.seqno() <= quint64(INT_MAX) &&
            messages->messageBySeqno(peer, int(pulled.seqno())))
            continue;
        *kept.add_msgs() = pulled;
    }
    // Written as read, also when the service left out a field its schema requires.
    const std::string bytes = kept.SerializePartialAsString();
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toBase64());
}

} // namespace

bool XmppManager::requestChatMsg(const QString &peer, quint64 start, qint64 length) {
    if (QThread::currentThread() != thread()) {
        // Asked from the loader of older history (a numbered tip it stored opens a gap): the
        // bounds, the key-bundle queue and the stream are this thread's. Dropped with the
        // manager.
        QMetaObject::invokeMethod(
            this, [this, peer, start, length] { (void)requestChatMsg(peer, start, length); },
            Qt::QueuedConnection);
        return true;
    }
    // Whatever a message, a list or a tip claims, the same gap is not asked for without end.
    if (!m_missingPulls.mayAsk(peer, start, length, getms())) return false;
    const QString sessionId = sessionIdOf(peer);
    if (hasKeyBundle(peer)) return execRequestChatMsg(sessionId, start, length);
    auto *entry = new QueryKeyBundleInfo(sessionId);
    entry->kind = QueryKeyBundleInfo::RequestChatMsg;
    entry->start = qint32(start);
    entry->count = qint32(length);
    insertInfoAfterKeyBundle(entry);
    queryKeyBundle(peer);
    return true;
}

bool XmppManager::execRequestChatMsg(const QString &sessionId, quint64 start, qint64 length) {
    auto *iq = new ChatMsgReqeustIq(
        QString::fromLatin1(protobuf::messageSync::sessionMessageSync(sessionId, start, length)));
    iq->setType(JxIq::Get);
    iq->setChatMsgRequestType(ChatMsgReqeustIq::PullNewer);
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onRequestChatMsgResult), 120, 3)
        .written;
}

bool XmppManager::fetchSessionOldHistoryMsg(const QString &peer, int seq, int count) {
    return startOlderPull(peer, seq, count, false);
}

bool XmppManager::startOlderPull(const QString &peer, int seq, int count, bool atOnce) {
    if (state() != 2) return false;
    Peer *p = peerData()->peer(peer);
    if (!p) return false;
    QMutexLocker lock(&p->mutex());
    // A chat that shows nothing numbered (nothing at all, or only what the service never
    // numbered) scrolls from where this sign-in's pulls found nothing stored: the entries
    // above were refused or destroyed, and what lies below is still to be reached.
    if (seq <= 0) seq = m_emptyOlderPages.nothingFrom(peer);
    if (seq < 2) return false;
    // Pages below the oldest shown message that stored nothing are not asked again: the
    // request goes on below them.
    const int start = m_emptyOlderPages.startFrom(peer, seq - 1);
    if (start < 1) return false;
    const int first = p->firstSeqNo();
    if (first > start) return false;
    if (p->isRequestOldHistory()) return false;
    const qint32 length = -std::min(count, start + 1 - first);
    // Nothing to ask for: no pull starts, so none must be waited for.
    if (length == 0) return false;
    // The same page is not asked for without end, whatever the chat shows.
    if (!m_olderPulls.mayAsk(peer, quint64(start), length, getms())) return false;
    p->setRequestOldHistory(true);

    const QString sessionId = sessionIdOf(peer);
    if (hasKeyBundle(peer)) {
        if (execFetchSessionOldHistoryMsg(sessionId, start, length, atOnce)) return true;
        p->setRequestOldHistory(false);
        return false;
    }
    auto *entry = new QueryKeyBundleInfo(sessionId);
    entry->kind = QueryKeyBundleInfo::FetchOldHistory;
    entry->start = start;
    entry->count = length;
    insertInfoAfterKeyBundle(entry);
    queryKeyBundle(peer);
    return true;
}

bool XmppManager::execFetchSessionOldHistoryMsg(const QString &sessionId, int start, int length,
                                                bool atOnce) {
    if (sessionId.isEmpty() || length == 0) return false;
    auto *iq = new ChatMsgReqeustIq(QString::fromLatin1(
        protobuf::messageSync::sessionMessageSync(sessionId, quint64(std::max(0, start)), length)));
    iq->setType(JxIq::Get);
    iq->setChatMsgRequestType(ChatMsgReqeustIq::PullOlder);
    auto *scheduled = new ScheduledPull(this, iq);
    // The pause spaces out the requests of a person scrolling; the page below one that stored
    // nothing is asked at once (still from the event loop, never inside the answer's call).
    QTimer::singleShot(atOnce ? 0 : kOlderHistoryDelayMs, scheduled, [this, scheduled] {
        // The engine owns the IQ from here on, also when it refuses it; a refusal or a
        // failed send comes back to the result handler, which ends the pull.
        (void)sendIq(m_iqManager, scheduled->pull.release(),
                     resultCallback(&XmppManager::onRequestChatMsgResult), 120, 3);
        scheduled->deleteLater();
    });
    return true;
}

void XmppManager::onRequestChatMsgResult(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<ChatMsgReqeustIq *>(stanza);
    if (!iq) {
        LOG_E(QStringLiteral("fetch session failed: not a pull"));
        return;
    }
    if (result == XmppResultSuccess || result == XmppResultFailure)
        (void)acknowledgeMessage(iq->id());
    // The pull as its request names it (an empty peer when the request cannot be read).
    const auto request =
        protobuf::tolerantFrom<wire::ChatSessionMessageGetRequest>(iq->payload().toLatin1());
    const QString peer = sessionIDToName(QString::fromStdString(request.sessionid()));
    const bool older = iq->chatMsgRequestType() == ChatMsgReqeustIq::PullOlder;
    const QString olderPeer = older ? peer : QString();
    if (result != XmppResultSuccess) {
        LOG_E(QStringLiteral("fetch session %1 failed(%2)").arg(iq->id()).arg(int(result)));
        if (older) endOlderHistoryPull(olderPeer);
        // The pulls below a chat's newest entry end here: the chat keeps its row.
        else if (!peer.isEmpty() && !holdsNumbered(peer)) newestPullsStoredNothing(peer);
        return;
    }
    // A chat's newest entry alone (a sign-in's first pull): its message asks for the page
    // before it once stored. An entry that stores nothing (refused, destroyed, a group's
    // event that tells no tip) would leave the chat empty with its history unasked: the page
    // before it is asked for then, and below each page that stores nothing the next
    // (pullBelowEmptyNewest), until one stores the chat's newest message it can take, which
    // its row shows as any other. A page back that leaves the chat holding nothing numbered
    // marks where nothing stored was found, from which the chat's older history goes on when
    // it is opened or scrolled (it shows nothing to scroll from).
    std::function<void()> handled;
    const quint64 start = request.messageseqno();
    const qint64 back = request.len();
    // The sign-in's pull again of entries the count covers, for the count alone: it leads
    // no chain of pulls below it.
    const auto listedOf = peer.isEmpty() ? m_listedUnread.end() : m_listedUnread.find(peer);
    const bool recount = !older && listedOf != m_listedUnread.end() &&
                         listedOf->recountLength != 0 && start == listedOf->recountStart &&
                         back == listedOf->recountLength;
    if (!older && !recount && back < 0 && start > 0 && start <= quint64(INT_MAX) &&
        !peer.isEmpty()) {
        // The service's time of a newest entry alone, for the row of a chat it leaves empty.
        quint64 newestTime = 0;
        if (back == -1) {
            const auto answer =
                protobuf::messageSync::chatSessionMessageResponseFrom(iq->result().toLatin1());
            if (answer.msgs_size() > 0) newestTime = answer.msgs(0).timestamp();
        }
        handled = [this, peer, start, back, newestTime, page = iq->result()] {
            if (holdsNumbered(peer)) {
                // What the pulls below the newest entry stored makes the chat's row.
                (void)m_emptyOlderPages.takeNewestTime(peer);
                return;
            }
            if (back == -1) m_emptyOlderPages.newestStoredNothing(peer, newestTime);
            const int from =
                int(std::max<qint64>(bottomOfPage(start, back, entryRangeOf(page).first), 1));
            m_emptyOlderPages.nothingFrom(peer, from);
            LOG_I(QStringLiteral("pull of %1 from %2 (%3) left the chat empty: older history "
                                 "goes on below %4")
                      .arg(peer)
                      .arg(start)
                      .arg(back)
                      .arg(from));
            if (!pullBelowEmptyNewest(peer, from, back)) newestPullsStoredNothing(peer);
        };
    }
    // Once the page is handled, what it did not bring among the entries the session list
    // counted lowers the chat's count.
    QString text = iq->result();
    if (listedOf != m_listedUnread.end()) {
        ListedUnread &listed = *listedOf;
        QList<PulledEntry> entries =
            pulledEntries(text.toLatin1(), listed.last, recount ? listed.recountRoadFrom : 0);
        // The sign-in's pull again of what the chat holds, for its count alone: the messages
        // held stay out of the road, so that it changes nothing of them, and so does what
        // lies below the held history.
        if (recount) {
            listed.recountLength = 0;
            text = notHeldOnly(text.toLatin1(), peer, listed.recountRoadFrom);
        }
        if (!entries.isEmpty()) {
            handled = [this, peer, entries = std::move(entries), then = std::move(handled)] {
                if (then) then();
                discountUnheldEntries(peer, entries);
            };
        }
    }
    // A group's page of missing history, once handled, has its pushes noted: the group's
    // record of roles and switches reaches down to it (older pages tell it where they are
    // stored).
    const Peer *pulledPeer = !older && !peer.isEmpty() ? peerData()->peer(peer) : nullptr;
    if (pulledPeer && pulledPeer->isGroup()) {
        const std::pair<quint64, quint64> range = entryRangeOf(text);
        const quint64 lowest = range.first;
        const quint64 highest = range.second;
        if (lowest > 0) {
            handled = [then = std::move(handled), peer, lowest, highest] {
                if (then) then();
                MarkVerdicts::pageRead(peer, lowest, highest);
            };
        }
    }
    // The page an answer that stores nothing goes on below (olderPageStoredNothing).
    if (older && !peer.isEmpty()) m_olderPagesAnswered.insert(peer, {start, request.len()});
    m_messageManager->handleProtoString(text, int(iq->chatMsgRequestType()), olderPeer,
                                        std::move(handled));
}

void XmppManager::olderPageStoredNothing(const QString &peer, quint64 lowest) {
    const OlderPage page = m_olderPagesAnswered.take(peer);
    endOlderHistoryPull(peer);
    if (page.length >= 0 || page.start < 1 || page.start > quint64(INT_MAX)) return;
    const qint64 bottom = bottomOfPage(page.start, page.length, lowest);
    const int start = int(page.start);
    const int next = int(std::max<qint64>(bottom - 1, 0));
    m_emptyOlderPages.storedNothing(peer, start, next);
    if (!holdsNumbered(peer)) m_emptyOlderPages.nothingFrom(peer, int(bottom));
    // A long block of destroyed or refused entries is passed in few requests: each page that
    // stores nothing doubles the next, up to a bound, and the next goes at once.
    const int count = int(std::min<qint64>(-page.length * 2, kLargestOlderPage));
    LOG_I(QStringLiteral("older history of %1 from %2 (%3) stored nothing: on from %4 (%5)")
              .arg(peer)
              .arg(start)
              .arg(page.length)
              .arg(next)
              .arg(count));
    (void)startOlderPull(peer, start + 1, count, true);
}

bool XmppManager::pullBelowEmptyNewest(const QString &peer, int from, qint64 back) {
    const Peer *p = peerData()->peer(peer);
    const int first = std::max(p ? p->firstSeqNo() : 0, 1);
    if (from <= first) return false;
    qint64 count = kPulledHistoryPage;
    if (back != -1) {
        // Past the page before the newest entry, only a chat of this sign-in's session list
        // goes on, so far below its listed last number at the most: an honest chat's pulls
        // store its newest message and never come here.
        const auto listed = m_listedLast.constFind(peer);
        if (listed == m_listedLast.constEnd()) return false;
        const qint64 passed = qint64(*listed) + 1 - from;
        if (passed >= kSignInPassesAtMost) {
            LOG_I(QStringLiteral("pulls of %1 passed %2 entries that stored nothing: the rest "
                                 "is left to its older history")
                      .arg(peer)
                      .arg(passed));
            return false;
        }
        // A long block of refused or destroyed entries is passed in few requests, as older
        // history passes one: each page that stores nothing doubles the next, up to a bound.
        count = std::min<qint64>(-back * 2, kLargestOlderPage);
    }
    const qint64 length = std::min<qint64>(count, from - first);
    return requestChatMsg(peer, quint64(from - 1), -length);
}

void XmppManager::newestPullsStoredNothing(const QString &peer) {
    // A chat the service holds history of keeps a row at its newest entry's time.
    if (const std::optional<quint64> time = m_emptyOlderPages.takeNewestTime(peer))
        emit chatHeldEmpty(peer, *time);
}

void XmppManager::endOlderHistoryPull(const QString &peer) {
    if (peer.isEmpty()) return;
    if (Peer *p = peerData()->peer(peer)) p->setRequestOldHistory(false);
}

} // namespace Xmpp

namespace Xmpp {

void XmppManager::discountPutAside(const QString &chat, int seqNo) {
    const auto found = m_listedUnread.find(chat);
    if (found == m_listedUnread.end() || seqNo <= 0 || quint64(seqNo) > found->last) return;
    // Only what the count took as held and someone else's; it is no longer held.
    if (!found->counts.value(seqNo, false) || found->unheld.contains(seqNo)) return;
    found->unheld.insert(seqNo);
    discountUnheldEntries(chat, {});
}

void XmppManager::discountUnheldEntries(const QString &chat, const QList<PulledEntry> &entries) {
    const auto found = m_listedUnread.find(chat);
    if (found == m_listedUnread.end()) return;
    ListedUnread &listed = *found;
    Messages *messages = messageData();
    const QString self = selfName();
    for (const PulledEntry &entry : entries) {
        if (entry.seq <= 0 || quint64(entry.seq) > listed.last) continue;
        // Gone on the service (destroyed, burnt, deleted): the list left it out already.
        const bool gone = entry.status == ServerStatus::Destroyed ||
                          entry.status == ServerStatus::AllDestroyed ||
                          entry.status == ServerStatus::Deleted;
        const Message *held = messages ? messages->messageBySeqno(chat, entry.seq) : nullptr;
        bool counts = false;
        if (held) {
            counts = !gone && held->dir() == Message::Recv && held->type() != Message::Tips;
            listed.unheld.remove(entry.seq);
        } else {
            counts = !gone && othersMessage(entry.content, self);
            // One read for the count alone is not held for want of a page that stores it,
            // unless the client refuses it whatever it holds.
            if (counts && (!entry.countOnly || refusedAlone(entry.content, chat)))
                listed.unheld.insert(entry.seq);
        }
        listed.counts.insert(entry.seq, counts);
    }
    Peer *peer = peerData()->peer(chat);
    if (!peer) return;
    const quint32 before = peer->unreadNumber();
    if (before < listed.standing) {
        m_listedUnread.erase(found);
        return;
    }
    for (const int seq : qAsConst(listed.unheld)) {
        if (listed.discounted.contains(seq)) continue;
        // Its place among the listed entries from the newest down: an entry not seen yet
        // counts as one the list counted.
        quint32 newer = 0;
        for (quint64 n = quint64(seq) + 1; n <= listed.last && newer < listed.counted; ++n)
            if (listed.counts.value(int(n), true)) ++newer;
        if (newer >= listed.counted) continue;
        listed.discounted.insert(seq);
        if (peer->unreadNumber() == 0) continue;
        peer->setUnreadNumber(peer->unreadNumber() - 1);
        if (listed.standing > 0) --listed.standing;
    }
    if (peer->unreadNumber() != before) {
        LOG_I(QStringLiteral("unread count of %1 lowered by %2: entries not held")
                  .arg(chat)
                  .arg(before - peer->unreadNumber()));
        emit peerUnreadUpdate(chat);
        emit updateDialog(chat);
    }
}

} // namespace Xmpp
