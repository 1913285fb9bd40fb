// The receiving half of the session: every chat message the message manager hands over
// (live, or brought back by a pull) is confirmed to the server, checked against what is
// stored, held back while its chat has no key bundle, stored through the registry and
// announced. Also the sink through which the loader of older history reports.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/threadhandoff.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"
#include "session/message/PulledHistorySink.h"
#include "session/message/ReceivedVerdict.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/SessionTraffic.h"
#include "session/registry/TopicServer.h"
#include "session/traffic/DeliveryReceipts.h"
#include "session/traffic/ServerStatus.h"
#include "storage/localdb.h"

#include <optional>

namespace Xmpp {
namespace {

// Messages pulled when a held-back message's chat gets its key bundle, and how far a first
// message of a chat with nothing stored looks back.
constexpr qint32 kPullAfterBundle = 10;
constexpr qint64 kPullBackFromFirst = -kPulledHistoryPage;

// Through the installed receipts (tests record them there), else the manager's own receipt,
// which carries a call from the pulled-history thread over to its thread.
void sendDeliveryReceipt(const QString &with, const QString &uid) {
    if (DeliveryReceipts *receipts = deliveryReceipts()) {
        receipts->userMessageRecv(with, uid);
        return;
    }
    if (XmppManager *m = manager()) {
        (void)m->userMessageRecv(with, uid, XmppResultHandlerPtr());
        return;
    }
    LOG_W(QStringLiteral("delivery receipt not available: %1").arg(uid));
}

// The sequence number of the newest message of the chat that has one; 0 when none.
int localSeqNo(const QString &with) {
    const Peer *peer = peerData()->peer(with);
    if (!peer) return 0;
    const QString last = peer->lastMessage();
    if (!validString(last)) return 0;
    const Message *m = messageData()->latestMessageIncludeSeqNo(last, true);
    return m ? m->seqNo() : 0;
}

// Whether the message is linked into its chat's history already.
bool inHistory(const Message *message, const Peer *peer) {
    return validString(message->next()) || peer->lastMessage() == message->uniqueId();
}

// Drops a message that is not stored after all. Only an object made for this delivery is
// erased and freed: the registry's objects stay valid for its other users.
void discard(Message *message, bool madeHere) {
    if (!madeHere) return;
    (void)message->destroy();
    messageData()->releaseKey(message->uniqueId());
    delete message;
}

// Where the loader of older history reports, on its own thread: the state changes happen
// there, everything the user interface hears is carried to the manager's thread.
class HistorySink : public QObject, public PulledHistorySink {
public:
    explicit HistorySink(XmppManager *manager) : QObject(manager), m_manager(manager) {}

    void updateMsgStatusFromServer(int status, Message *message) override {
        m_manager->updateMsgStatusFromServer(status, message);
    }
    void userMessageRecv(const QString &with, const QString &uid) override {
        sendDeliveryReceipt(with, uid);
    }
    void receiveAttentionMsg(const QString &with) override {
        post([m = m_manager, with] { emit m->receiveAttentionMsg(with); });
    }
    void receiveAtMsg(const QString &with) override {
        post([m = m_manager, with] { emit m->receiveAtMsg(with); });
    }
    void receiveReplayMsg(const QString &with) override {
        post([m = m_manager, with] { emit m->receiveReplayMsg(with); });
    }
    void historyMsgPulled(Peer *peer) override {
        post([m = m_manager, peer] { emit m->historyMsgPulled(peer); });
    }
    void copyPutAside(const QString &chat, const QString &key, const QString &sender,
                      int seqNo) override {
        post([m = m_manager, chat, key, sender, seqNo] {
            m->discountPutAside(chat, seqNo);
            emit m->copyPutAside(chat, key, sender);
        });
    }
    void olderPageStoredNothing(const QString &peer, quint64 lowest) override {
        post([m = m_manager, peer, lowest] { m->olderPageStoredNothing(peer, lowest); });
    }

private:
    // At once on the manager's thread, else queued to it (dropped if the manager goes), its
    // crossing told to the thread sanitizer (core/threadhandoff.h).
    template <typename F>
    void post(F emission) {
        QMetaObject::invokeMethod(m_manager, ThreadHandOff::queuedCall(std::move(emission)),
                                  Qt::AutoConnection);
    }
    XmppManager *m_manager;
};

} // namespace

namespace {
QString untoldKey(const QString &chat, const QString &uid) {
    return chat + QLatin1Char('\n') + uid;
}
} // namespace

void XmppManager::connectReceiveRoad() {
    connect(m_messageManager, &XmppMessageManager::messageReceived, this,
            &XmppManager::onXmppMessageReceived);
    // Before the views hear a destroy (connected first, so called first).
    connect(
        this, &XmppManager::remoteDestroyReceived, this,
        [this](const QString &peer, const QStringList &ids) { leaveUntoldUncounted(peer, ids); },
        Qt::DirectConnection);
    connect(
        this, &XmppManager::peerRemoteDestroyReceived, this,
        [this](const QString &peer, const QString &, quint64) {
            QStringList ids;
            const QString prefix = untoldKey(peer, QString());
            for (const QString &key : qAsConst(m_listedUntold))
                if (key.startsWith(prefix)) ids << key.mid(prefix.size());
            leaveUntoldUncounted(peer, ids);
        },
        Qt::DirectConnection);
    auto *sink = new HistorySink(this);
    m_pulledHistorySink = sink;
    m_messageManager->setPulledHistorySink(sink);
    // Every road that meets a tip under a uid moves it through the registry, on its own thread:
    // the views hear it on theirs, before the message of the uid (told after it) comes.
    m_previousTipMoved = messageData()->setTipMovedListener(
        [this](const QString &chat, const QString &from, const QString &to) {
            emitOnOwnThread([this, chat, from, to] { emit tipMovedAside(chat, from, to); });
        });
}

void XmppManager::disconnectReceiveRoad() {
    messageData()->setTipMovedListener(std::move(m_previousTipMoved));
}

PulledHistorySink *XmppManager::pulledHistorySink() const { return m_pulledHistorySink; }

void XmppManager::onXmppMessageReceived(ChatMessage *message) {
    if (!message) return;
    const QString uid = message->uniqueId();
    LOG_I(QStringLiteral("message received: %1").arg(uid));
    // Confirmed before anything else: the server stops resending only on this receipt.
    acknowledgeAndConfirmMessage(uid, message->id());
    // The one verdict every road gives a stanza (ReceivedVerdict.h): a message its address
    // cannot have sent, a copy, one destroyed here, is neither stored nor shown nor answered,
    // and nothing it brings is taken.
    const ReceivedVerdict verdict = judgeReceived(*message, receivedCaseOf(*message));
    for (Message *aside : verdict.putAside) {
        discountPutAside(aside->with(), aside->seqNo());
        emit copyPutAside(aside->with(), aside->uniqueId(), aside->src());
    }
    if (!verdict.taken()) return;

    Messages *messages = messageData();
    Peers *peers = peerData();
    // A message is its chat and its uid: its sender chose the uid, so a message of another
    // chat that carries it is another message, which this one neither finds nor changes.
    const QString chat = verdict.chat;
    // The state a pull brought for this very stanza; -1 for a live one.
    const int waiting = message->pulledStatus();
    Message *known = verdict.held;
    if (known) {
        LOG_I(QStringLiteral("recv msg %1 has been cached, may be duplicate").arg(uid));
        Peer *peer = peers->peer(known->with());
        // Only the own account, or the group's room in the own name, echoes an own message.
        const bool fromSelf = verdict.parties.fromSelf;
        if (fromSelf && !peer) return;
        if (peer && inHistory(known, peer)) {
            if (fromSelf) {
                // The server's echo of an own message sent from some device.
                if (validString(message->timestamp())) known->setTimestamp(message->timestamp());
                if (const int seq = verdict.seqNo) known->setSeqNo(seq);
                known->setState(Message::Success);
            }
            // A second copy of a message already in its chat is neither counted nor
            // announced again; a state a pull brought for it is still applied.
            if (waiting >= 0) {
                // Told readable: the list counted it, and its going lowers the count.
                if (!serverStatusRemoves(waiting, *known))
                    m_listedUntold.remove(untoldKey(chat, known->wireUid()));
                leaveListedGoneUncounted(waiting, known);
                updateMsgStatusFromServer(waiting, known);
            }
            return;
        }
    }
    Message *stored = known;
    const bool madeHere = !stored;
    // A new message's properties go to the database in one write, not one write each, and
    // that write also links it into its chat once its bundle is there: a pull brings one
    // message after another, and a second write for each cost as much as the first.
    std::optional<Local::DB::MessageWriteBatch> batch;
    if (madeHere) {
        const QString key = messages->keyForNew(chat, uid);
        if (key.isEmpty()) {
            LOG_W(QStringLiteral("recv msg %1 of %2 is being stored already").arg(uid, chat));
            return;
        }
        stored = new Message(key);
        batch.emplace();
        (void)stored->parse(message);
    }
    const QString with = stored->with();
    if (hasKeyBundle(with)) {
        execReceiveChatMsg(stored, madeHere, batch ? &*batch : nullptr, waiting);
        return;
    }
    if (batch && !batch->commit()) LOG_W(QStringLiteral("recv msg %1 was not stored").arg(uid));
    batch.reset();
    // The message cannot be read without the bundle: it comes back with the pull that runs
    // once the bundle is there.
    if (peers->peer(with)) {
        auto *entry = new QueryKeyBundleInfo(QStringLiteral("%1_%2").arg(selfName(), with));
        entry->kind = QueryKeyBundleInfo::RequestChatMsg;
        entry->start = localSeqNo(with);
        entry->count = kPullAfterBundle;
        insertInfoAfterKeyBundle(entry);
        queryKeyBundle(with);
    }
    discard(stored, madeHere);
}

void XmppManager::leaveUntoldUncounted(const QString &chat, const QStringList &uids) {
    if (m_listedUntold.isEmpty()) return;
    for (const QString &uid : uids) {
        if (!m_listedUntold.remove(untoldKey(chat, uid))) continue;
        Message *held = messageData()->messageIn(chat, uid);
        if (held && held->dir() == Message::Recv) held->setReadState(Message::Read);
    }
}

void XmppManager::leaveKeptDestroyUncounted(const QString &peer, const QStringList &uids,
                                            const QString &who, quint64 time) {
    Messages *messages = messageData();
    const auto leave = [](Message *held) {
        if (held && held->dir() == Message::Recv && held->readState() == Message::Unread)
            held->setReadState(Message::Read);
    };
    if (!uids.isEmpty()) {
        for (const QString &uid : uids) leave(messages->messageIn(peer, uid));
        return;
    }
    // The whole chat's: the unread messages are the newest, and a read one from the other
    // side ends them (reading a chat reads all of it); the walk is bounded all the same.
    Peers *peers = peerData();
    const Peer *chat = peers ? peers->peer(peer) : nullptr;
    if (!chat) return;
    constexpr int kLookedAtMost = 2000;
    QString uid = chat->lastMessage();
    QSet<QString> seen;
    for (int i = 0; i < kLookedAtMost && validString(uid) && !seen.contains(uid); ++i) {
        seen.insert(uid);
        Message *m = messages->message(uid);
        if (!m) break;
        if (m->dir() == Message::Recv && m->readState() == Message::Read &&
            m->type() != Message::Tips)
            break;
        if (m->src() == who && m->timestampUint() <= time) leave(m);
        uid = m->prev();
    }
}

void XmppManager::leaveListedGoneUncounted(int status, Message *message) const {
    if (!message || message->dir() != Message::Recv || !serverStatusRemoves(status, *message))
        return;
    if (listCounted(message->with(), message->seqNo())) message->setReadState(Message::Read);
}

void XmppManager::execReceiveChatMsg(Message *message, bool madeHere,
                                     Local::DB::MessageWriteBatch *written, int pulledStatus) {
    if (!message) return;
    if (isCustomerServerNumber(message->src())) {
        message->setSrc(customerServer());
        message->setWith(customerServer());
    }
    const bool fromSelf = message->src() == selfName();
    if (fromSelf) {
        // An own message sent from another device.
        message->setDir(Message::Send);
        message->setState(Message::Success);
    }
    const QString uid = message->uniqueId();
    Messages *messages = messageData();
    Peers *peers = peerData();
    if (!peers->hasValidPeer(message)) {
        LOG_I(QStringLiteral("recv msg %1 has no valid peer or from info").arg(uid));
        discard(message, madeHere);
        return;
    }
    const QString with = message->with();
    const int local = localSeqNo(with);
    // A waiting state marks a message a pull brought back: it was counted and announced
    // when it arrived live, or belongs to history the user has not seen arrive.
    const int waiting = pulledStatus;
    const bool pulled = waiting >= 0;
    if (pulled && serverStatusRemoves(waiting, *message)) {
        // Burnt or destroyed remotely: a pull does not bring it back into its chat. What is
        // held of it hears its state, so the views let it go. (One not held was refused
        // by its verdict, and noted as destroyed there.)
        LOG_I(QStringLiteral("recv msg %1 was burnt or deleted on the server").arg(uid));
        if (!madeHere) {
            leaveListedGoneUncounted(waiting, message);
            updateMsgStatusFromServer(waiting, message);
        } else {
            messages->cacheDestoryed(message->with(), message->wireUid(), message->src(),
                                     message->seqNo());
        }
        discard(message, madeHere);
        return;
    }
    if (pulled) updateMsgStatusFromServer(waiting, message);
    // A message that asks for attention is pinned in its group: a plain member's only as the
    // group let members pin at its place, whichever road brought it.
    (void)judgeAttention(*message, madeHere, pulled ? ReceivedRoad::Pulled : ReceivedRoad::Live);
    if (message->type() == Message::Text && !message->unreadable())
        (void)TopicServer::shareInstance()->checkAndAddValidTopic(message->content(), true);
    {
        // Linked into its chat in one database write, before anyone hears of it.
        std::optional<Local::DB::MessageWriteBatch> own;
        if (!written) written = &own.emplace();
        messages->addMessage(with, message);
        messages->cacheMessage(with, message);
        if (!written->commit())
            LOG_W(QStringLiteral("recv msg %1 was not linked in store").arg(uid));
    }

    if (message->attention()) emit receiveAttentionMsg(with);
    if (message->AT()) emit receiveAtMsg(with);
    if (message->getReplyState()) {
        const Message *quoted = messages->messageIn(with, message->attachment().getReplyMsgUid());
        if (quoted && quoted->dir() == Message::Send) emit receiveReplayMsg(with);
    }

    const int seq = message->seqNo();
    if (seq > 0 && seq > local + 1) {
        LOG_W(QStringLiteral("new message received, request seq: %1, local seqno: %2")
                  .arg(seq)
                  .arg(local));
        if (local == 0) {
            (void)requestChatMsg(with, quint64(seq), kPullBackFromFirst);
        } else {
            const HistoryPull pull = missingHistoryPull(local, seq);
            (void)requestChatMsg(with, pull.start, pull.length);
        }
    }

    if (!fromSelf) {
        Peer *peer = peers->peer(with);
        // A live message the session list counted already (it was kept for the account
        // while it was away) is not counted again.
        if (!pulled && peer && !listCounted(with, seq)) {
            peer->increaseUnreadNumber();
            emit updateDialog(with);
        } else if (!pulled && peer) {
            m_listedUntold.insert(untoldKey(with, message->wireUid()));
        }
        // A message that could not be read was not delivered to its reader.
        if (message->chatType() == Message::SingleChat && !message->unreadable())
            sendDeliveryReceipt(with, uid);
    }
    // Outside security mode an encrypted message is stored and counted but not shown.
    if (cSecurityMode() || !message->security()) emit newMessageReceived(message);
    if (!pulled) emit onlineNewMessageReceived(message);
}

} // namespace Xmpp
