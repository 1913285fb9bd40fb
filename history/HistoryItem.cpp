#include "history/HistoryItem.h"

#include "app/ItemRegistry.h"
#include "history/History.h"
#include "session/message/ClientIdentity.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QUuid>

#include <utility>

namespace {

HistoryItemFactory *gFactory = nullptr;

// A fresh client id; a random UUID of our own while no identity is installed, so two service
// items never share the empty key.
QString freshUuid() {
    const QString uid = Xmpp::clientMsgUniqueId();
    return uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uid;
}

} // namespace

HistoryItem::HistoryItem(History *history, HistoryBlock *block, Xmpp::Message *message)
    : _message(message), _history(history), _block(block) {
    if (message) {
        _from = Xmpp::peerData()->peer(message->src());
        _uuid = message->uniqueId();
        setDate(QDateTime::fromMSecsSinceEpoch(qint64(message->timestamp().toULongLong())));
    }
}

HistoryItem::HistoryItem(History *history, HistoryBlock *block, const QString &messageUid,
                         const QDateTime &date, const QString &fromName)
    : _history(history), _block(block) {
    if (!fromName.isEmpty()) _from = Xmpp::peerData()->user(fromName);
    if (!messageUid.isEmpty()) _message = Xmpp::messageData()->message(messageUid);
    _uuid = _message ? _message->uniqueId() : freshUuid();
    setDate(date);
}

HistoryItem::~HistoryItem() {
    if (_block) detach();
    if (_history) {
        // Only the registered item of its uuid unregisters: a duplicate that lost to it must
        // not clear the references, which name the survivor by the same uuid.
        const QString peer = _history->peerName();
        if (App::histItemById(peer, _uuid) == this) App::historyUnregItem(peer, this, true, true);
        if (_history->_lastMsg == this) _history->_lastMsg = nullptr;
        if (_history->_showFrom == this) _history->_showFrom = nullptr;
        if (_history->_unreadBar == this) _history->_unreadBar = nullptr;
    }
}

void HistoryItem::setDate(const QDateTime &date) {
    _date = date;
    _timeStamp = date.toMSecsSinceEpoch();
}

void HistoryItem::detach() {
    HistoryBlock *block = std::exchange(_block, nullptr);
    if (!block) return;
    const int index = block->items.indexOf(this);
    if (index >= 0) {
        block->items.remove(index);
        for (int i = index; i < block->items.size(); ++i) {
            block->items[i]->setY(block->items[i]->y() - height());
        }
        block->height -= height();
        if (History *history = block->history()) {
            history->_height -= height();
            const int blockIndex = history->_blocks.indexOf(block);
            for (int i = blockIndex + 1; i < history->_blocks.size(); ++i) {
                history->_blocks[i]->y -= height();
            }
            if (block->items.isEmpty() && blockIndex >= 0) {
                history->_blocks.removeAt(blockIndex);
                delete block;
            }
        }
    }
    App::historyItemDetached(this);
}

bool HistoryItem::out() const { return _message && _message->dir() == Xmpp::Message::Send; }

bool HistoryItem::unread() const {
    if (type() == HistoryItemMessage && _history && _timeStamp < _history->getBoxReadBefore()) {
        return false;
    }
    return !_message || _message->readState() == Xmpp::Message::Unread;
}

void HistoryBlock::clear(bool leaveItems) {
    const QVector<HistoryItem *> list = std::exchange(items, {});
    for (HistoryItem *item : list) {
        item->detachFast();
        if (!leaveItems) delete item;
    }
}

int HistoryBlock::geomResize(int width, int *ytransform, HistoryItem *resizedItem) {
    int total = 0;
    bool transformed = !ytransform;
    for (HistoryItem *item : qAsConst(items)) {
        const int oldTop = item->y(), oldHeight = item->height();
        const bool inside =
            !transformed && *ytransform >= oldTop && *ytransform < oldTop + oldHeight;
        if (inside) *ytransform -= oldTop;
        item->setY(total);
        total += (resizedItem && resizedItem != item) ? oldHeight : item->resize(width);
        if (inside) {
            *ytransform += item->y();
            transformed = true;
        }
    }
    height = total;
    return height;
}

HistoryItemFactory::~HistoryItemFactory() = default;

HistoryItemFactory *historyItemFactory() { return gFactory; }

HistoryItemFactory *setHistoryItemFactory(HistoryItemFactory *factory) {
    return std::exchange(gFactory, factory);
}

HistoryItem *regItem(const QString &peerName, HistoryItem *item, bool returnExisting) {
    if (peerName.isEmpty() || !item) return nullptr;
    if (HistoryItem *kept = App::historyRegItem(peerName, item)) {
        if (kept != item) {
            // The loser is not registered: its destructor leaves the survivor alone.
            delete item;
            return returnExisting ? kept : nullptr;
        }
    }
    item->initDimensions();
    return item;
}

HistoryItem *createDayServiceMsg(History *history, HistoryBlock *block, const QDateTime &date) {
    HistoryItemFactory *factory = historyItemFactory();
    if (!factory || !history) return nullptr;
    return regItem(history->peerName(), factory->createDate(history, block, date), false);
}
