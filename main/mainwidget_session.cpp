// The session's events that change what the user sees: delivery, read and burn receipts,
// messages burnt or deleted by order, a copy the store put aside, the refresh of one changed
// message item, the upload result of the collected debug logs, and the line of a new
// message's notification.
//
// A receipt or an order names a peer and message ids; it acts only on messages of that
// peer's chat, so an order of one chat can never reach another chat's message.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/LogsUploadOwner.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// Receives the log upload's result for the content while the content lives.
class ContentLogsOwner : public LogsUploadOwner {
public:
    explicit ContentLogsOwner(MainWidget *content) : _content(content) {}
    void onLogsSent(CloudFileResult result, QString path, CloudFileKey key,
                    QString storedKey) override {
        _content->onLogsSent(result, path, key, storedKey);
    }

private:
    MainWidget *_content;
};

// The peer's message of that uid, or null (also for another chat's message).
Xmpp::Message *peerMessage(const QString &peer, const QString &uid) {
    Xmpp::Message *message = Xmpp::messageData()->message(uid);
    return message && message->with() == peer ? message : nullptr;
}

// The messages of the uids that burn after reading: a burn receipt takes only those, an
// ordinary message stays whatever a receipt names.
QStringList burnable(const QString &peer, const QStringList &uids) {
    QStringList out;
    for (const QString &uid : uids) {
        const Xmpp::Message *message = peerMessage(peer, uid);
        if (message && message->burnType() == Xmpp::Message::BurnShould) out << uid;
    }
    return out;
}

} // namespace

void MainWidget::connectSending() {
    _logsOwner = std::make_unique<ContentLogsOwner>(this);
    _previousLogsOwner = setLogsUploadOwner(_logsOwner.get());
}

void MainWidget::disconnectSending() {
    if (logsUploadOwner() == _logsOwner.get()) setLogsUploadOwner(_previousLogsOwner);
}

void MainWidget::msgRecvReceiptReceived(QString peer, QString uid) {
    msgReceiptReceived(peer, uid, Xmpp::Message::peerReceived);
}

void MainWidget::msgReadReceiptReceived(QString peer, QString uid) {
    msgReceiptReceived(peer, uid, Xmpp::Message::peerRead);
}

void MainWidget::msgBurntReceiptReceived(QString peer, QStringList uids) {
    deletePeerMsgByUids(peer, burnable(peer, uids));
}

void MainWidget::msgGroupSomeReadReceiptReceived(QString group, QString uid) {
    msgReceiptReceived(group, uid, Xmpp::Message::groupSomeoneRead);
}

void MainWidget::msgGroupAllReadReceiptReceived(QString group, QString uid) {
    msgReceiptReceived(group, uid, Xmpp::Message::groupAllRead);
}

void MainWidget::msgGroupSomeBurntReceiptReceived(QString group, QString uid) {
    msgReceiptReceived(group, uid, Xmpp::Message::groupSomeoneBurnt);
}

void MainWidget::msgGroupAllBurntReceiptReceived(QString group, QString uid) {
    deletePeerMsgByUids(group, burnable(group, QStringList{uid}));
}

void MainWidget::onDeleteLocalMsgReceived(QString peer, QStringList uids) {
    deletePeerMsgByUids(peer, uids);
}

void MainWidget::msgReceiptReceived(QString peer, QString uid, Xmpp::Message::ReadStatus status) {
    Xmpp::Message *message = peerMessage(peer, uid);
    if (!message) {
        LOG_W(QStringLiteral("no valid message %1").arg(uid));
        return;
    }
    // A receipt proves that the server has the message.
    if (message->state() != Xmpp::Message::Success) message->setState(Xmpp::Message::Success);
    if (message->canUpdateReadState(status)) {
        message->setReadState(status);
        updateHistoryItem(peer, uid, false);
    }
    if (status == Xmpp::Message::peerRead) {
        message->setMediaIsRead(true);
        updateHistoryItem(peer, uid, false);
    }
}

void MainWidget::updateHistoryItem(QString peer, QString uid, bool resetTime) {
    HistoryItem *item = App::histItemById(peer, uid);
    if (!item) return;
    // Items compute their time text when painted: a new time needs no reset here.
    Q_UNUSED(resetTime);
    App::historyUnregItem(peer, item, false, true);
    History *history = item->history();
    if (!App::historyRegItem(peer, item)) {
        if (history) msgUpdated(history->peerName(), item);
        return;
    }
    // An older item of the uid stays registered: this one goes.
    const bool wasLast = history && history->getLastMsg() == item;
    item->destroy();
    if (wasLast && !history->getLastMsg()) checkPeerHistory(history->getPeer());
    _history->peerMessagesUpdated();
}

void MainWidget::deletePeerMsgByUids(QString peer, QStringList uids) {
    QVector<QString> removed;
    for (const QString &uid : uids) {
        if (!peerMessage(peer, uid)) continue;
        if (!uid.isEmpty()) removed.append(uid);
        HistoryItem *item = App::histItemById(peer, uid);
        if (item && item->type() == HistoryItemMessage) item->destroy();
    }
    // Never an empty list: the registry takes it for the whole history.
    if (!removed.isEmpty()) {
        Xmpp::Peer *shown = this->peer();
        if (shown && shown->name() == peer) itemResized(nullptr, false);
        Xmpp::messageData()->removePeerMessages(peer, removed);
    }
    if (History *history = App::history(peer)) {
        HistoryItem *last = history->getLastMsg();
        if (last && last->timeStamp() < history->getBoxReadBefore()) {
            history->setBoxReadBefore(last->timeStamp());
        }
    }
    _history->reloadLastMessage(peer);
}

void MainWidget::msgCopyPutAside(QString peer, QString key, QString sender) {
    // The store holds the copy no more; the key may already name the earlier message, whose
    // item stays.
    HistoryItem *item = App::histItemById(peer, key);
    const Xmpp::Message *shown = item ? item->message() : nullptr;
    if (shown && shown->src() == sender && item->type() == HistoryItemMessage) {
        item->destroy();
        Xmpp::Peer *open = this->peer();
        if (open && open->name() == peer) itemResized(nullptr, false);
        _history->reloadLastMessage(peer);
    }
    // A chat the copy alone brought (a Sync Data whose list named it first) holds nothing
    // now: its row goes, as a fresh start lists only chats with a last message.
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Peer *chat = peers ? peers->peer(peer) : nullptr;
    History *history = App::historyLoaded(peer);
    if (chat && !chat->isSelf() && chat->lastMessage().isEmpty() &&
        (!history || history->isEmpty())) {
        _dialogs->removeDialog(chat);
    }
}

void MainWidget::msgTipMovedAside(QString peer, QString from, QString to) {
    // The item of the old key shows an object the store keeps no more, while the key may
    // already name the message of the uid (here or in another chat): left, it would stand for
    // that message once it comes, and a page asked from it would read the message's chat.
    HistoryItem *item = App::histItemById(peer, from);
    const Xmpp::Message *shown = item ? item->message() : nullptr;
    Xmpp::Message *moved = to.isEmpty() ? nullptr : Xmpp::messageData()->message(to);
    if (item && shown && shown->type() != Xmpp::Message::Tips) {
        // The message of the uid came to the view before this notice and took the tip's
        // item away: the tip under its new key goes where its time puts it.
        History *history = item->history();
        if (history && moved && moved->with() == peer && !App::histItemById(peer, to))
            (void)history->addNewMessage(moved, NewMessageLast);
        _history->reloadLastMessage(peer);
        return;
    }
    if (!item) return;
    // The tip under its new key takes the old item's very place (and its part as the chat's
    // last message): the store kept its place in the chain.
    History *history = item->history();
    if (history && moved && moved->with() == peer && !App::histItemById(peer, to)) {
        HistoryItem *now = history->addToHistory(moved);
        if (HistoryBlock *block = now ? item->block() : nullptr) {
            now = history->addNewInTheMiddle(now, history->blockss().indexOf(block),
                                             block->items.indexOf(item));
        }
        if (now) App::itemReplaced(item, now);
    }
    item->destroy();
    Xmpp::Peer *open = this->peer();
    if (open && open->name() == peer) itemResized(nullptr, false);
    _history->reloadLastMessage(peer);
}

void MainWidget::onLogsSent(CloudFileResult result, QString, CloudFileKey key, QString fid) {
    if (result != CloudFileSucceed) return;
    // Only a plain file name inside the logs folder: a key with a path cannot reach another
    // file.
    const QString name = key.second;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        LOG_W(QStringLiteral("Logs: refused to delete an archive outside the logs folder"));
    } else {
        QFile::remove(QDir(cWorkingDir() + QStringLiteral("DebugLogs")).filePath(name));
    }
    cloudFile::CloudFileTransmitterFactory *factory = cloudFile::cloudFileTransmitterFactory();
    const QString url = factory ? factory->urlFromKey(fid, 3).toDisplayString() : QString();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->logsCollectionReport(key.first, url);
    }
}

QString MainWidget::newMessageNotifyLine(const QString &chat, const QString &senderName) {
    if (Xmpp::Peer::checkNameIsUser(chat)) {
        return QStringLiteral("%1 %2").arg(senderName, lang(lng_in_single_msg_recv));
    }
    if (Xmpp::Peer::checkNameIsGroup(chat)) {
        return QStringLiteral("%1 %2").arg(senderName, lang(lng_in_group_msg_recv));
    }
    return QString();
}
