// The chat screen in step with the conversation while a chat is open: the size of the scroll
// area, the to-end button, new and pulled messages, a history read or cleared elsewhere, and
// messages destroyed by their sender's order (by uid, or all of a user's up to a time) with the
// refill of a history that lost every loaded message.

#include "chat/ChatScreenView.h"
#include "chat/HistoryWidget.h"
#include "chat/MessageActionsHost.h"
#include "history/AttentionPanel.h"

#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/PinnerWidget.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QSet>
#include <QSharedPointer>
#include <QTimer>

#include <limits>

namespace {

constexpr quint64 kEveryTime = std::numeric_limits<quint64>::max();

// How many stored messages of a chat one turn of the window's thread looks at while it
// removes a sender's messages of the chat (bench_session_destroys times one slice).
constexpr int kRemovalSlice = 500;

// A stored message's time as the unsigned 64-bit number its decimal text is; a text that is
// not one reads as 0, noted in the log by the message's uid alone.
quint64 destroyTimestamp(const Xmpp::Message *message) {
    bool ok = false;
    const quint64 value = message->timestamp().toULongLong(&ok);
    if (!ok) {
        LOG_W(QStringLiteral("Remote destroy: message %1 has no numeric timestamp")
                  .arg(message->uniqueId()));
        return 0;
    }
    return value;
}

} // namespace

// The content lays the open chat out again when it shows that peer.
void HistoryWidget::contentResized(const QString &peerName) {
    MessageActionsHost *host = Chat::messageActionsHost();
    Xmpp::Peer *shown = host ? host->contentPeer() : nullptr;
    if (shown && shown->name() == peerName) {
        host->contentItemResized(nullptr, false);
    }
}

void HistoryWidget::updateScrollerSize() {
    if (!_history) {
        return;
    }
    int h = height(), top = 0;
    if (_pinner) {
        h -= _pinner->height();
        top = _pinner->height();
    }
    if (!_field.isHidden()) {
        h -= _field.height();
    }
    if (replyBarWanted()) {
        h = int(h - st::replyHeight);
    }
    h = qMax(h, 0);
    const bool wasAtBottom = _scroll.scrollTop() + 1 > _scroll.scrollTopMax();
    const bool widthChanged = _scroll.width() != width();
    if (widthChanged || _scroll.height() != h || _scroll.y() != top) {
        _scroll.resize(width(), h);
        _scroll.move(0, top);
        _toEnd.move((width() - _toEnd.width()) / 2,
                    _scroll.y() + _scroll.height() - _toEnd.height() - st::historyToEndSkip);
        if (_list) {
            const qint64 distance = qint64(_scroll.scrollHeight()) - _scroll.scrollTop();
            listResized(widthChanged, wasAtBottom, distance);
        }
    }
    if (_attention && !_attention->isHidden()) {
        _attention->setGeometry(_scroll.geometry());
    }
    _mentions.setBoundings(QRect(_scroll.x(), _scroll.y(), _scroll.width(),
                                 _field.y() + _field.actionButtonOffset() - _scroll.y()));
}

void HistoryWidget::updateToEndVisibility() {
    const bool wanted = !_showAnimation.animating() && _history && listIsActive() &&
                        (!_history->loadedAtBottom() || _replyReturn ||
                         _scroll.scrollTop() + int(st::wndMinHeight) < _scroll.scrollTopMax());
    if (wanted && _toEnd.isHidden()) {
        _toEnd.show();
    } else if (!wanted && !_toEnd.isHidden()) {
        _toEnd.hide();
    }
}

void HistoryWidget::onHistoryToEnd() {
    if (_list) {
        _list->fastShowAtEnd();
    }
}

void HistoryWidget::fastShowAtEnd(History *) { onHistoryToEnd(); }

void HistoryWidget::historyToDown(History *history) {
    if (!history) {
        return;
    }
    history->setLastScrollTop(std::numeric_limits<int>::max());
    if (history == _history) {
        _scroll.scrollToY(_scroll.scrollTopMax());
    }
}

void HistoryWidget::newUnreadMsg(History *history, HistoryItem *) {
    if (!history) {
        return;
    }
    const bool open = history == _history;
    const bool atEnd = open && _scroll.scrollTop() + 1 > _scroll.scrollTopMax();
    ChatScreenView *view = Chat::chatScreenView();
    if (view && view->historyIsActive()) {
        if (open) {
            historyWasRead(true);
            if (atEnd) {
                if (HistoryUnreadBar *bar = history->getUnreadBar()) {
                    bar->destroy();
                }
            }
            return;
        }
    } else if (open && atEnd) {
        if (HistoryUnreadBar *bar = history->getUnreadBar()) {
            bar->destroy();
        }
    }
    Xmpp::Peer *peer = Xmpp::peerData()->peer(history->peerName());
    history->setUnreadCount(peer ? int(peer->unreadNumber()) : 0, true);
}

void HistoryWidget::historyWasRead(bool force) {
    if (!_history) {
        return;
    }
    if (ChatScreenView *view = Chat::chatScreenView()) {
        view->readServerHistory(_history, force);
    }
    if (_list) {
        _list->cleanUnread();
    }
}

void HistoryWidget::historyCleared(History *history) {
    if (history && history == _history && _list) {
        _list->dragActionCancel();
    }
}

void HistoryWidget::contactsReceived() {
    if (_history) {
        updateControlsVisibility();
    }
}

void HistoryWidget::windowShown() { resizeEvent(nullptr); }

void HistoryWidget::onHistoryMsgPulled(Xmpp::Peer *peer) {
    if (!peer) {
        return;
    }
    // The next older page is read from the store again, where the pulled messages now are.
    if (History *history = App::history(peer->name())) {
        history->refreshTopMsg();
    }
    if (_peer && _peer->name() == peer->name() && _list) {
        _list->onScrollerScrolled();
    }
}

void HistoryWidget::onListEscapePressed() {
    if (_selectedCount && _list) {
        onClearSelected();
    } else {
        onCancel();
    }
}

void HistoryWidget::repairReadMark(const QString &peerName) {
    History *history = App::history(peerName);
    if (!history) {
        return;
    }
    if (HistoryItem *last = history->getLastMsg()) {
        if (last->timeStamp() < history->getBoxReadBefore()) {
            history->setBoxReadBefore(last->timeStamp());
        }
    }
}

void HistoryWidget::msgRemoteDestroyReceived(QString peer, QStringList uids) {
    QVector<QString> noted;
    for (const QString &uid : qAsConst(uids)) {
        if (uid.isEmpty()) {
            continue;
        }
        noted.append(uid);
        HistoryItem *item = App::histItemById(peer, uid);
        const bool shown = item && item->type() == HistoryItemMessage && item->block();
        if (!shown) {
            // An item in the list counts itself as it goes; an unread message not shown
            // lowers the chat's count here.
            if (History *history = App::history(peer)) {
                history->unreadMessageGone(Xmpp::messageData()->messageIn(peer, uid));
            }
        }
        if (item && item->type() == HistoryItemMessage) {
            item->destroy();
        }
    }
    // An empty list would remove the whole stored chat: only named messages go.
    if (!noted.isEmpty()) {
        contentResized(peer);
        Xmpp::messageData()->removePeerMessages(peer, noted);
    }
    repairReadMark(peer);
    reloadLastMessage(peer);
}

void HistoryWidget::peerRemoteDestroyReceived(QString peer, QString user, qulonglong timestamp) {
    if (Xmpp::Peer::checkNameIsUser(peer)) {
        // The unread messages going that the list does not show lower the chat's count (an
        // item in the list counts itself as it goes).
        if (History *history = App::history(peer)) {
            Xmpp::Messages *messages = Xmpp::messageData();
            for (const QString &uid : messages->unreadMessageIds(peer, 0)) {
                const Xmpp::Message *message = messages->messageIn(peer, uid);
                const HistoryItem *item = App::histItemById(peer, uid);
                if (!message || message->src() != user || (item && item->block()) ||
                    destroyTimestamp(message) > timestamp)
                    continue;
                history->unreadMessageGone(message);
            }
        }
        if (App::historyLoaded(peer)) {
            const QVector<HistoryItem *> items = App::histItemsByFrom(peer, user);
            for (HistoryItem *item : items) {
                const Xmpp::Message *message = item->message();
                if (message && destroyTimestamp(message) > timestamp) {
                    continue;
                }
                item->destroy();
            }
        }
        contentResized(peer);
        // The store removes what is older than its limit: one more, so that a message of
        // exactly that time goes from the store as its item went from the screen.
        const Xmpp::Peer *chat = Xmpp::peerData()->peer(peer);
        removeSenderMessages(peer, user, timestamp == kEveryTime ? kEveryTime : timestamp + 1,
                             chat ? chat->lastMessage() : QString(),
                             QSharedPointer<QSet<QString>>::create());
    } else if (Xmpp::Peer::checkNameIsGroup(peer)) {
        onDeleteHistoryByGroupMembers(peer, {user});
    }
    repairReadMark(peer);
    reloadLastMessage(peer);
}

void HistoryWidget::removeSenderMessages(const QString &peer, const QString &user, quint64 before,
                                         const QString &from, QSharedPointer<QSet<QString>> seen) {
    const QString uid =
        Xmpp::messageData()->removeSenderSlice(peer, user, before, from, kRemovalSlice, seen.get());
    if (uid.isEmpty()) {
        repairReadMark(peer);
        reloadLastMessage(peer);
        return;
    }
    QTimer::singleShot(0, this, [this, peer, user, before, uid, seen] {
        removeSenderMessages(peer, user, before, uid, seen);
    });
}

void HistoryWidget::reloadLastMessage(const QString &peerName) {
    History *history = App::historyLoaded(peerName);
    if (!history || !history->isEmpty()) {
        return;
    }
    Xmpp::Peer *peer = Xmpp::peerData()->peer(peerName);
    if (!peer) {
        return;
    }
    const QString uid = peer->lastMessage();
    if (uid.isEmpty() || (!cSecurityMode() && !peer->isCustomerServer())) {
        return;
    }
    if (history->getTextCachedFor()) {
        history->setTextCachedFor(nullptr);
    }
    Xmpp::Message *message = Xmpp::messageData()->message(uid);
    if (!message) {
        return;
    }
    Histories *all = App::histories();
    if (HistoryItem *item = all ? all->addNewMessage(message, NewMessageLast) : nullptr) {
        peerMessagesUpdated(item->history()->peerName());
    }
}
