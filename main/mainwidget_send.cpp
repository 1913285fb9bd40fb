// Outgoing text messages and read reporting: one text built, stored, handed to the session and
// shown; the read reports of a chat with the ids already on their way kept aside, so that no
// message is reported twice while its report runs; the played or opened media reported one
// by one; and the result of a sent message, with the filing into its cloud category.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "core/logs.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/MessageFactory.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"

#include <QMutexLocker>
#include <QTimer>

#include <memory>

namespace {

using ReadHandler = void (MainWidget::*)(Xmpp::XmppResult, QString, QString);

// What a reply quotes of a message: a file message its attachment as sent in a body, any
// other its text.
QString quotedContent(const Xmpp::Message *quoted) {
    return quoted->hasAttchment() ? quoted->attachment().dumpToBody() : quoted->content();
}

} // namespace

QString MainWidget::sendTextMessage(QString peerName, const QString &text, QString replyToUid,
                                    QStringList atNames, bool attention) {
    if (!validString(peerName)) return QString();
    History *history = App::history(peerName);
    if (!history || !history->getPeer()) return QString();
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *quoted = replyToUid.isEmpty() ? nullptr : messages->message(replyToUid);

    std::unique_ptr<Xmpp::MessageFactory> factory(
        Xmpp::MessageFactory::factoryByType(Xmpp::Message::Text));
    if (!factory) return QString();
    factory->setContent(text);
    factory->setWith(peerName);
    factory->setAttention(attention);
    Xmpp::Message *message = factory->create();
    if (!message) return QString();

    if (quoted) {
        message->setReplyState(true);
        message->setReplyInfo(quotedContent(quoted), quoted->type(),
                              quoted->src() + QLatin1Char('@') + Xmpp::server().xmppDomain,
                              quoted->uniqueId(), quoted->attachment().encryptHead());
    }
    if (!atNames.isEmpty()) message->setAtNames(atNames);

    messages->addMessage(history->getPeer()->name(), message);
    messages->cacheMessage(peerName, message);
    sendMessage(history, message, attention);
    history->addNewMessage(message, NewMessageUnread);
    (void)TopicServer::shareInstance()->checkAndAddValidTopic(message->content(), true);
    return message->uniqueId();
}

void MainWidget::sendMessage(History *history, Xmpp::Message *message, bool attention) {
    if (!history || !message) return;
    const QString peerName = history->peerName();
    Xmpp::Peer *peer = history->getPeer();
    if (peer && (peer->isCustomerServer() || peer->isChannel() || peer->isBot())) {
        message->setSecurity(false);
    }
    if (attention) {
        message->setAttention(true);
        message->setAttentioner(Xmpp::selfName() + QLatin1Char('@') + Xmpp::server().xmppDomain);
    }
    message->setTopIsRead(true);
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) {
        chatMessageSent(Xmpp::XmppResultFailure, message->uniqueId());
        return;
    }
    if (!manager->hasKeyBundle(peerName)) {
        QStringList &waiting = _waitingForBundle[peerName];
        if (!waiting.contains(message->uniqueId())) waiting.append(message->uniqueId());
        manager->queryKeyBundle(peerName);
        return;
    }
    Xmpp::ChatMessage *wire = message->assemble();
    if (!wire) {
        chatMessageSent(Xmpp::XmppResultTimeout, message->uniqueId());
        return;
    }
    // The engine owns the message now; its final result reaches the handler either way.
    (void)manager->sendChatMessage(peerName, wire, resultCallback(&MainWidget::chatMessageSent));
}

void MainWidget::onPeerBundleKeyQueried(bool ok, QString peerName) {
    const QStringList waiting = _waitingForBundle.take(peerName);
    History *history = waiting.isEmpty() ? nullptr : App::historyLoaded(peerName);
    for (const QString &uid : waiting) {
        Xmpp::Message *message = Xmpp::messageData()->message(uid);
        if (!message) continue;
        if (ok && history) {
            sendMessage(history, message, message->attention());
        } else {
            chatMessageSent(Xmpp::XmppResultTimeout, uid);
        }
    }
}

void MainWidget::chatMessageSent(Xmpp::XmppResult result, QString uid) {
    Xmpp::Message *message = Xmpp::messageData()->message(uid);
    if (!message) {
        LOG_W(QStringLiteral("message %1 not exist").arg(uid));
        return;
    }
    const QString peer = message->with();
    Xmpp::messageData()->addMessage(peer, message);
    if (result == Xmpp::XmppResultSuccess) {
        message->setState(Xmpp::Message::Success);
        if (message->canUpdateReadState(Xmpp::Message::Sent)) {
            message->setReadState(Xmpp::Message::Sent);
        }
    } else if (message->state() != Xmpp::Message::Success) {
        message->setState(Xmpp::Message::Error);
        App::removeUidToStoreOrvoCloud(uid);
    }
    updateHistoryItem(peer, uid, true);
    if (message->state() != Xmpp::Message::Success) return;
    const qint64 category = App::cateogryOfUidToStoreOrvoCloud(uid, true);
    if (category < 0) return;
    const int seqNo = message->seqNo();
    ++_categoryFilings;
    QTimer::singleShot(kCategoryFilingDelayMs, this, [this, category, seqNo] {
        --_categoryFilings;
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->setOrvoCloudCategoryMsg((unsigned long long)category, {seqNo}, -1);
        }
    });
}

void MainWidget::sendReadRequest(QString peerName, quint64 upToTimestamp) {
    const QStringList ids = Xmpp::messageData()->unreadMessageIds(peerName, upToTimestamp);
    QStringList fresh;
    {
        QMutexLocker lock(&_readRequestsMutex);
        QStringList &pending = _readRequests[peerName];
        for (const QString &id : ids) {
            if (pending.contains(id)) continue;
            pending.append(id);
            fresh.append(id);
        }
    }
    // Unlocked: the session may settle ids inside the call, and their handler locks again.
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (fresh.isEmpty() || !manager) return;
    const auto handler = resultCallback(ReadHandler(&MainWidget::historyWasRead));
    if (Xmpp::Peer::checkNameIsUser(peerName)) {
        manager->userMessagesRead(peerName, fresh, handler);
    } else if (Xmpp::Peer::checkNameIsGroup(peerName)) {
        (void)manager->groupMessagesRead(peerName, fresh, handler, false);
    }
}

void MainWidget::historyWasRead(Xmpp::XmppResult result, QString peerName, QString uid) {
    if (result == Xmpp::XmppResultSuccess) Xmpp::messageData()->messageRead(peerName, uid);
    readRequestDone(peerName, uid);
}

void MainWidget::readRequestDone(QString peerName, QString uid) {
    QMutexLocker lock(&_readRequestsMutex);
    _readRequests[peerName].removeAll(uid);
}

QStringList MainWidget::pendingReadRequests(const QString &peerName) {
    QMutexLocker lock(&_readRequestsMutex);
    return _readRequests.value(peerName);
}

void MainWidget::mediaMarkRead(const QMap<HistoryItem *, bool> &items) {
    for (auto i = items.cbegin(), e = items.cend(); i != e; ++i) {
        HistoryItem *item = i.key();
        if (item->out() || !item->isMediaUnread()) continue;
        item->markMediaRead();
        if (!item->message()) continue;
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->singleMessageRead(
                item->message()->uniqueId(),
                resultCallback(ReadHandler(&MainWidget::historyWasRead)));
        }
    }
}

void MainWidget::audioMarkRead(AudioData *audio) {
    const auto found = App::audioItems()->constFind(audio);
    if (found != App::audioItems()->cend()) mediaMarkRead(found.value());
}

void MainWidget::videoMarkRead(VideoData *video) {
    const auto found = App::videoItems()->constFind(video);
    if (found != App::videoItems()->cend()) mediaMarkRead(found.value());
}

void MainWidget::documentMarkRead(DocumentData *document) {
    const auto found = App::documentItems()->constFind(document);
    if (found != App::documentItems()->cend()) mediaMarkRead(found.value());
}
