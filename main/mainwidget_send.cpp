// Outgoing text messages and read reporting: one text built, stored, handed to the session and
// shown; the read reports of a chat with the ids already on their way kept aside, so that no
// message is reported twice while its report runs; the played or opened media reported one
// by one; and the result of a sent message, with the filing into its cloud category.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/HistoryListContent.h"
#include "history/HistoryTexts.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/MessageFactory.h"
#include "session/peer/Bot.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/Topic.h"
#include "session/registry/TopicServer.h"
#include "ui/text/textsending.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTimer>

#include <memory>

namespace {

using ReadHandler = void (MainWidget::*)(Xmpp::XmppResult, QString, QString);

} // namespace

// Builds, stores and hands on one message and returns its uid. A uid means that the message exists
// in the chat, not that it was delivered: failures are told through chatMessageSent. An empty
// string means that nothing was created. A replyToUid that finds no stored message sends the text
// without a quote.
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

    if (quoted) message->quote(*quoted);
    if (!atNames.isEmpty()) message->setAtNames(atNames);

    // Registered before sending, because sendMessage may fail inside the call and run
    // chatMessageSent, which looks the message up by uid and drops the result when it finds none.
    messages->addMessage(history->getPeer()->name(), message);
    messages->cacheMessage(peerName, message);
    sendMessage(history, message, attention);
    // Added after the send, so a message that failed inside the call already has its Error state
    // when its item is made.
    history->addNewMessage(message, NewMessageUnread);
    (void)TopicServer::shareInstance()->checkAndAddValidTopic(message->content(), true);
    return message->uniqueId();
}

namespace {

// Parts of a composed text are at most this many characters long.
constexpr int kTextPartLimit = 4096;

// The messages chosen for forwarding into this chat follow what was sent (through the chat
// screen's content, which the message list's Return reaches the same way).
void finishForwardingInto(History *history, bool attention) {
    if (HistoryListContent *content = historyListContent()) {
        content->finishForwarding(history, false, attention);
    }
}

} // namespace

// Sends a whole composed text as one or more messages through the overload above. True means that
// at least one was created, and on that answer resendFailedMsg withdraws the failed message. The
// read report and the jump to the end come before the checks, so they also happen in a chat that
// then refuses the text.
bool MainWidget::sendTextMessage(History *history, const QString &text, const QString &replyTo,
                                 const QStringList &atNames, bool attention) {
    if (!history) return false;
    // A chat that is sent into counts as read on the server up to its last message.
    readServerHistory(history, false);
    _history->fastShowAtEnd();
    Xmpp::Peer *peer = history->getPeer();
    if (!peer || !_history->canSendMessages(peer)) return false;
    if (peer->isGroup() && peer->asGroup()->voiceState()) return false;

    saveRecentHashtags(text);
    const QString peerName = peer->name();
    bool sent = false;
    // A pure topic bypasses the split, whatever its length, and goes out trimmed with one space
    // after it.
    if (Xmpp::Topic::checkIsPureTopic(text)) {
        sent = !sendTextMessage(peerName, text.trimmed() + QLatin1Char(' '), replyTo, atNames,
                                attention)
                    .isEmpty();
    } else {
        QList<EntityInText> leftEntities;
        QString left =
            prepareTextWithEntities(text, leftEntities, itemTextOptions(history, nullptr).flags);
        QString part;
        QList<EntityInText> partEntities;
        // Each round moves the next part out of left until nothing remains: 10000 characters make
        // at least three parts, as two hold at most 8192. Every part carries the same quote and
        // mentions. A part that is empty after trimming is skipped, so a text of blanks sends
        // nothing and leaves sent false.
        while (textSplit(part, partEntities, left, leftEntities, kTextPartLimit)) {
            trimTextWithEntities(part, partEntities);
            if (part.isEmpty()) continue;
            if (!sendTextMessage(peerName, part, replyTo, atNames, attention).isEmpty()) {
                sent = true;
            }
        }
    }
    // Reached even when no text went out, so messages chosen for forwarding do not depend on a
    // text beside them.
    finishForwardingInto(history, attention);
    return sent;
}

// Describes a peer as the JSON text of a card message. cardPeer must not be null; sendCardMessage
// checks it first. When a failed card is resent, cardPeerOf finds the peer by the "name" entry, so
// stored cards depend on that key. A peer of none of the four kinds leaves card_type empty.
QString MainWidget::cardContent(Xmpp::Peer *cardPeer) {
    QString kind;
    QString nickname = cardPeer->displayName();
    if (cardPeer->isUser()) {
        kind = QStringLiteral("single");
        nickname = cardPeer->asUser()->dispalyRealName();
    } else if (cardPeer->isGroup()) {
        kind = QStringLiteral("group");
    } else if (cardPeer->isChannel()) {
        kind = QStringLiteral("channel");
    } else if (cardPeer->isBot()) {
        kind = QStringLiteral("bot");
    }
    const QJsonObject card{
        {QStringLiteral("card_type"), kind},
        {QStringLiteral("name"), cardPeer->name()},
        {QStringLiteral("orvoid"), cardPeer->orvoId()},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("photo_thumb_url"), cardPeer->avatar()},
    };
    return QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact));
}

// Takes the same course as a composed text: read report, jump to the end, checks, then creation,
// storing and sending. True means that the card message was created and stored, even when
// sendMessage failed it at once.
bool MainWidget::sendCardMessage(History *history, Xmpp::Peer *cardPeer, bool attention) {
    if (!history) return false;
    // A chat that is sent into counts as read on the server up to its last message.
    readServerHistory(history, false);
    _history->fastShowAtEnd();
    Xmpp::Peer *peer = history->getPeer();
    if (!peer || !cardPeer || !_history->canSendMessages(peer)) return false;
    if (peer->isGroup() && peer->asGroup()->voiceState()) return false;
    if (cardPeer->isBot() && !cardPeer->asBot()->isPublic()) {
        LOG_W(QStringLiteral("cant send card. bot is not public."));
        return false;
    }

    std::unique_ptr<Xmpp::MessageFactory> factory(
        Xmpp::MessageFactory::factoryByType(Xmpp::Message::Card));
    if (!factory) return false;
    factory->setAttention(attention);
    factory->setContent(cardContent(cardPeer));
    factory->setWith(peer->name());
    Xmpp::Message *message = factory->create();
    if (!message) return false;

    Xmpp::Messages *messages = Xmpp::messageData();
    messages->addMessage(peer->name(), message);
    messages->cacheMessage(peer->name(), message);
    // The factory set the attention marks.
    sendMessage(history, message, false);
    history->addNewMessage(message, NewMessageUnread);
    finishForwardingInto(history, false);
    return true;
}

// Shared last step of texts, cards and resent shares. It returns no result: the outcome reaches
// chatMessageSent, at once or later, or the uid is held for the key bundle. The message must
// already be in messageData, where chatMessageSent looks it up.
void MainWidget::sendMessage(History *history, Xmpp::Message *message, bool attention) {
    if (!history || !message) return;
    const QString peerName = history->peerName();
    Xmpp::Peer *peer = history->getPeer();
    // Set before assemble() below, so that the wire message is built from the final flags.
    if (peer && (peer->isCustomerServer() || peer->isChannel() || peer->isBot())) {
        message->setSecurity(false);
    }
    // A false attention leaves existing marks alone instead of clearing them, which is why
    // sendCardMessage can pass false after its factory has set them.
    if (attention) {
        message->setAttention(true);
        message->setAttentioner(Xmpp::selfName() + QLatin1Char('@') + Xmpp::server().xmppDomain);
    }
    message->setTopIsRead(true);
    const QString uid = message->uniqueId();
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) {
        chatMessageSent(Xmpp::XmppResultFailure, uid);
        return;
    }
    if (!manager->hasKeyBundle(peerName)) {
        // The chat screen holds it until the bundle's answer sends or fails it.
        if (!_history->insertMsgUidToSendAfterKeyBundle(peerName, uid)) {
            chatMessageSent(Xmpp::XmppResultTimeout, uid);
            return;
        }
        // The query goes out only once the uid is held, so that its answer finds the message to
        // send or fail.
        manager->queryKeyBundle(peerName);
        return;
    }
    Xmpp::ChatMessage *wire = message->assemble();
    if (!wire) {
        chatMessageSent(Xmpp::XmppResultTimeout, uid);
        return;
    }
    // The engine owns the message now. A first write that failed is shown failed at once; the
    // engine's own later result still reaches the handler.
    if (!manager->sendChatMessage(peerName, wire, resultCallback(&MainWidget::chatMessageSent))) {
        chatMessageSent(Xmpp::XmppResultTimeout, uid);
    }
}

// Takes results from sendMessage itself and from the engine, so one uid can come twice. A Timeout
// sets Error and a later Success still turns it to Success; after a Success, a later failure does
// not bring Error back. Every result but Success counts as a failure.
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
    // A negative category means that this uid has nothing to file.
    const qint64 category = App::cateogryOfUidToStoreOrvoCloud(uid, true);
    if (category < 0) return;
    // Read now and captured by value, so the delayed call needs no message pointer.
    const int seqNo = message->seqNo();
    ++_categoryFilings;
    // The counter rises before the wait and falls when the timer fires. With this as its context,
    // the timer does not fire once the widget is destroyed. The manager is fetched anew inside, as
    // it may have changed or gone during the delay.
    QTimer::singleShot(kCategoryFilingDelayMs, this, [this, category, seqNo] {
        --_categoryFilings;
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->setOrvoCloudCategoryMsg((unsigned long long)category, {seqNo}, -1);
        }
    });
}

// Reports the unread messages up to the timestamp, except those already on their way. With a, b
// and c unread and a pending, b and c join the pending list and go out; a repeated call before
// their answers finds nothing fresh. Ids leave the list through readRequestDone.
void MainWidget::sendReadRequest(QString peerName, quint64 upToTimestamp) {
    const QStringList ids = Xmpp::messageData()->unreadMessageIds(peerName, upToTimestamp);
    QStringList fresh;
    {
        QMutexLocker lock(&_readRequestsMutex);
        QStringList &pending = _readRequests[peerName];
        // Check and append share one lock; otherwise two calls could both miss an id and report it
        // twice.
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

// Marks the message read before its id leaves the pending list: the other way round, a
// sendReadRequest in between could find it unread and not pending, and report it again. A failed
// id is released too, so a later request can try it once more.
void MainWidget::historyWasRead(Xmpp::XmppResult result, QString peerName, QString uid) {
    if (result == Xmpp::XmppResultSuccess) Xmpp::messageData()->messageRead(peerName, uid);
    readRequestDone(peerName, uid);
}

// Ids reported by mediaMarkRead come here without having been listed by it; removeAll then simply
// finds nothing.
void MainWidget::readRequestDone(QString peerName, QString uid) {
    QMutexLocker lock(&_readRequestsMutex);
    _readRequests[peerName].removeAll(uid);
}

// Returns a copy taken under the lock, so the caller can walk it while reports settle. Unlike
// operator[], value() adds no entry for an unknown chat.
QStringList MainWidget::pendingReadRequests(const QString &peerName) {
    QMutexLocker lock(&_readRequestsMutex);
    return _readRequests.value(peerName);
}

// Works on the keys alone; the bool is not used. Outgoing items and media no longer unread are
// skipped. An item is marked before its report goes out, and one without a message is marked but
// not reported.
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

// One audio can stand in several items, and all those listed for it are passed on. constFind adds
// no entry for an audio that has none.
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
