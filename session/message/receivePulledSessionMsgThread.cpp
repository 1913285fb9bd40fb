#include "session/message/receivePulledSessionMsgThread.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/AckMessage.h"
#include "protocol/payloadMessageSync.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"
#include "session/message/MessageWorker.h"
#include "session/message/PulledHistorySink.h"
#include "session/message/ReceivedVerdict.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"
#include "session/sync/MarkVerdicts.h"
#include "session/sync/StanzaMessages.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "session/traffic/ServerStatus.h"
#include "storage/localdb.h"

#include <QDomDocument>

#include <memory>
#include <optional>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

// A chat message of missing history goes from here to the worker that reads messages, with
// the state the server gave it, as the manager would send it (so it is not copied on the
// manager's thread on the way); anything else, and an error, which may answer a message
// being sent, goes through the manager.
bool readAtOnce(const QDomElement &element) {
    return element.tagName() == QLatin1String("message") && isReceivedChatStanza(element);
}

} // namespace

receivePulledSessionMsgThread::receivePulledSessionMsgThread(QObject *parent) : QThread(parent) {
    // Both signals cross to the manager's thread.
    qRegisterMetaType<QDomElement *>("QDomElement*");
    qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
}

void receivePulledSessionMsgThread::run() {
    const Received received = receive();
    if (m_type != 2) return;
    // The page's pushes are noted: the group's record of roles and switches reaches down to
    // it, and the marks that waited for it are judged (or the page below asked for them).
    if (received.read && !m_group.group.isEmpty())
        MarkVerdicts::pageRead(m_group.group, received.lowest, received.highest);
    if (Peer *found = received.found) {
        found->setRequestOldHistory(false);
        emit historyMsgPulled(found);
        if (m_sink) m_sink->historyMsgPulled(found);
        return;
    }
    // An answer that stored nothing of the page (its entries destroyed, burnt or refused):
    // the manager goes on below the page or ends the pull, so the chat's flag stays set for
    // it, and the chat does not ask the same page again meanwhile.
    if (received.read && m_sink && !m_olderHistoryPeer.isEmpty()) {
        m_sink->olderPageStoredNothing(m_olderHistoryPeer, received.lowest);
        return;
    }
    // Nothing stored: the pull is over all the same, and the chat may ask again.
    Peers *peers = peerData();
    Peer *requested =
        peers && !m_olderHistoryPeer.isEmpty() ? peers->peer(m_olderHistoryPeer) : nullptr;
    if (requested) requested->setRequestOldHistory(false);
}

receivePulledSessionMsgThread::Received receivePulledSessionMsgThread::receive() {
    Received received;
    if (m_bytes.isEmpty()) return received;
    const auto answer = protobuf::messageSync::chatSessionMessageResponseFrom(m_bytes);
    if (!answer.has_result()) {
        LOG_E(QStringLiteral("fetch session failed. no result"));
        return received;
    }
    if (answer.result().return_code() != 0) {
        LOG_E(QStringLiteral("fetch session failed. result:%1").arg(answer.result().return_code()));
        return received;
    }
    if (m_type != 1 && m_type != 2) return received;
    received.read = true;
    // A stored page lands whole, in one database write: not one write per property of every
    // message, and no half page after a failure. (A page that only goes on to the manager
    // stores nothing here.)
    std::optional<Local::DB::MessageWriteBatch> batch;
    if (m_type == 2) batch.emplace();
    Peer *found = nullptr;
    for (const auto &pulled : answer.msgs()) {
        if (pulled.seqno() > 0 && (received.lowest == 0 || pulled.seqno() < received.lowest))
            received.lowest = pulled.seqno();
        received.highest = std::max<quint64>(received.highest, pulled.seqno());
        const std::string &content = pulled.content();
        QDomDocument document;
        const QString text = QString::fromUtf8(content.c_str()); // up to the first NUL
        if (!document.setContent(text, true)) continue;
        // The entry's uid, number and time are the service's; the stanza's are its sender's. A
        // chat message is held to them where it is read, once parsed (the worker, handler);
        // anything else before it goes on.
        const ServiceEntry entry = serviceEntryOf(pulled);
        const int status = int(pulled.status());
        QDomElement root = document.documentElement();
        if (m_type == 1 && m_reader && readAtOnce(root)) {
            root = QDomElement(); // the worker takes the document's only handle
            m_reader->handleOwnDocument(std::move(document), status, entry);
            continue;
        }
        if (m_type == 1 && !takeServiceEntry(root, entry)) continue;
        auto *element = new QDomElement(document.documentElement());
        // The element goes on without its document, which ends here first: had it ended after
        // the element crossed over, the other thread could take a handle to it (a conversion
        // of the element takes its owner document) as the last one here let go, and the
        // document was freed twice.
        document = QDomDocument();
        if (m_type == 1) {
            emit chatDomRequested(element, status);
            continue;
        }
        Message *stored = handler(element, status, entry);
        if (stored && !found) {
            Peers *peers = peerData();
            found = peers ? peers->peer(stored->with()) : nullptr;
        }
    }
    if (batch && !batch->commit()) {
        LOG_E(QStringLiteral("fetch session: the pulled page of %1 messages was not stored")
                  .arg(answer.msgs_size()));
        // Not a page that holds nothing: it is asked again, not passed over.
        received.read = false;
    }
    received.found = found;
    return received;
}

Message *receivePulledSessionMsgThread::handler(QDomElement *element, int status,
                                                const ServiceEntry &entry) {
    std::unique_ptr<QDomElement> own(element);
    if (!element || element->tagName() != QLatin1String("message")) return nullptr;
    if (!isReceivedChatStanza(*element)) {
        if (!takeServiceEntry(*element, entry)) return nullptr;
        // A group's event kept in its history comes back as its tip, at its place.
        if (Message *tip = XmppInfoSyncManager::tipOfPulledPush(*element, &m_group)) return tip;
        emit chatDomRequested(own.release(), status);
        return nullptr;
    }
    ChatMessage parsed;
    parsed.parse(*element);
    if (parsed.refused()) {
        parsed.logRefusal();
        return nullptr;
    }
    if (!saysItsEntry(parsed, entry)) {
        if (!takeServiceEntry(*element, entry)) return nullptr;
        parsed.parse(*element);
    }
    parsed.setServiceMark(entry.marker, entry.markPlace);
    if (parsed.isCtrlMessage()) {
        // A pulled screenshot notice becomes its tip only: it was confirmed when it was live.
        if (parsed.ctrlMsgType() == MValue::MsgTypeScreenshot)
            return XmppMessageManager::makeScreenshotTip(parsed, true);
        emit chatDomRequested(own.release(), status);
        return nullptr;
    }
    Messages *messages = messageData();
    Peers *peers = peerData();
    if (!messages || !peers) return nullptr;
    // The verdict of the live road, with the service's state and time of the entry: the
    // server keeps what was sent to this account as it came, and what was refused live is
    // refused here.
    ReceivedCase how;
    how.road = ReceivedRoad::Pulled;
    how.pulledStatus = status;
    how.entryTime = entry.timestamp;
    const ReceivedVerdict verdict = judgeReceived(parsed, how);
    if (m_sink)
        for (Message *aside : verdict.putAside)
            m_sink->copyPutAside(aside->with(), aside->uniqueId(), aside->src(), aside->seqNo());
    if (!verdict.taken()) return nullptr;
    const QString uid = parsed.uniqueId();
    const QString chat = verdict.chat;
    Message *message = verdict.held;
    const bool madeHere = !message;
    if (madeHere) {
        const QString key = messages->keyForNew(chat, uid);
        if (key.isEmpty()) {
            LOG_W(QStringLiteral("recv msg %1 of %2 is being stored already").arg(uid, chat));
            return nullptr;
        }
        message = new Message(key);
        (void)message->parse(&parsed);
    }
    if (!peers->hasValidPeer(message)) {
        LOG_W(QStringLiteral("recv msg %1 has no valid peer or from info").arg(uid));
        // Removing the keys of a message the registry holds would leave it dangling there:
        // only a message made here is dropped from the database and freed. (Asking the
        // registry again would not tell: parsing wrote the message through, so it would
        // load and register a copy.)
        if (madeHere) {
            (void)message->destroy();
            messages->releaseKey(message->uniqueId());
            delete message;
        }
        return nullptr;
    }
    if (isCustomerServerNumber(message->src())) {
        message->setSrc(customerServer());
        message->setWith(customerServer());
    }
    const bool fromSelf = message->src() == selfName();
    if (fromSelf) message->setDir(Message::Send);
    if (serverStatusRemoves(status, *message)) {
        // Burnt or destroyed remotely: not stored again. What is held of it hears its
        // state, so the views let it go.
        LOG_I(QStringLiteral("recv msg %1 was burnt or deleted on the server").arg(uid));
        if (madeHere) {
            (void)message->destroy();
            messages->releaseKey(message->uniqueId());
            delete message;
        } else if (m_sink) {
            m_sink->updateMsgStatusFromServer(status, message);
        }
        return nullptr;
    }
    if (m_sink) m_sink->updateMsgStatusFromServer(status, message);
    // Held to the rule of the live road: a plain member's attention mark only as the group
    // let members pin at its place.
    (void)judgeAttention(*message, madeHere, ReceivedRoad::Pulled);
    if (message->type() == Message::Text && !message->unreadable())
        (void)TopicServer::shareInstance()->checkAndAddValidTopic(message->content(), true);
    const QString with = message->with();
    messages->addMessage(with, message);
    messages->cacheMessage(with, message);
    if (m_sink) {
        // A message that could not be read was not delivered to its reader.
        if (message->chatType() == Message::SingleChat && !fromSelf && !message->unreadable())
            m_sink->userMessageRecv(with, message->uniqueId());
        if (message->attention()) m_sink->receiveAttentionMsg(with);
        if (message->AT()) m_sink->receiveAtMsg(with);
        const QString quoted = parsed.attachment().getReplyMsgUid();
        if (!quoted.isEmpty()) {
            const Message *q = messages->messageIn(with, quoted);
            if (q && q->dir() == Message::Send) m_sink->receiveReplayMsg(with);
        }
    }
    if (!cSecurityMode() && message->security()) return nullptr;
    return message;
}

} // namespace Xmpp
