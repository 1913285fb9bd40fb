#include "history/History.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "core/logs.h"
#include "core/types.h"
#include "history/HistoryHost.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <utility>

History::History(Histories *histories, const QString &peerName)
    : _histories(histories), _peerName(peerName), _lastItemTextCache(st::dlgRichMinWidth) {
    _peer = Xmpp::peerData()->peer(peerName);
    if (_peer) {
        _mute = !_peer->pushState();
        setUnreadCount(int(_peer->unreadNumber()), true);
    }
}

History::~History() {
    clear(false);
    // The registry's detached items of this history would outlive it and reach back into it
    // when freed later: they go with it.
    if (const App::HistoryItemsByUuid *items = App::fetchMsgsData(_peerName, false)) {
        QVector<HistoryItem *> own;
        for (HistoryItem *item : *items) {
            if (item->history() == this) own.append(item);
        }
        qDeleteAll(own);
    }
}

void History::setUnreadCount(int count, bool updateCounter) {
    if (!_peer || count == _unreadCount) return;
    if (count == 1 || count == 0) {
        if (count == 0) {
            _showFrom = nullptr;
        } else if (_newLoaded) {
            _showFrom = lastImportantMessage();
        }
        const QString uid = msgUidForRead();
        if (!uid.isEmpty()) {
            if (HistoryItem *read = App::histItemById(_peerName, uid)) {
                _boxReadBefore = qMax(_boxReadBefore, read->timeStamp());
            }
        }
    }
    if (_histories) {
        _histories->unreadTotal += count - _unreadCount;
        if (_mute) _histories->unreadMutedTotal += count - _unreadCount;
    }
    _unreadCount = count;
    if (updateCounter) {
        if (HistoryHost *host = historyHost()) host->updateCounter();
    }
    // The unread bar's own count joins with the bar item.
}

QString History::msgUidForRead() const {
    QString uid;
    if (_lastMsg && _lastMsg->type() == HistoryItemMessage) uid = _lastMsg->uuid();
    if (_newLoaded) {
        uid.clear();
        for (int b = _blocks.size() - 1; b >= 0 && uid.isEmpty(); --b) {
            const QVector<HistoryItem *> &items = _blocks[b]->items;
            for (int i = items.size() - 1; i >= 0; --i) {
                if (items[i]->type() == HistoryItemMessage) {
                    uid = items[i]->uuid();
                    break;
                }
            }
        }
    }
    return uid;
}

HistoryItem *History::lastImportantMessage() const {
    for (int b = _blocks.size() - 1; b >= 0; --b) {
        const QVector<HistoryItem *> &items = _blocks[b]->items;
        for (int i = items.size() - 1; i >= 0; --i) {
            const int type = items[i]->type();
            if (type == HistoryItemMessage || type == HistoryItemTips) return items[i];
        }
    }
    return nullptr;
}

void History::dlgUpdatedIfShown() {
    if (_dialogs.isEmpty()) return;
    if (HistoryHost *host = historyHost()) host->dlgUpdated(this);
}

void History::setMute(bool mute) {
    if (_mute == mute) return;
    if (_histories) _histories->unreadMutedTotal += mute ? _unreadCount : -_unreadCount;
    _mute = mute;
    if (HistoryHost *host = historyHost()) host->updateCounter();
    dlgUpdatedIfShown();
}

void History::setLastMessage(HistoryItem *item, bool force) {
    if (!item) {
        _lastMsg = nullptr;
    } else if (force || !_lastMsg || item->timeStamp() > _lastMsg->timeStamp()) {
        _lastMsg = item;
        setPosInDialogsDate(item->date(), false);
    }
    dlgUpdatedIfShown();
}

void History::itemReplaced(HistoryItem *old, HistoryItem *now) {
    if (_lastMsg == old) _lastMsg = now;
}

void History::setPosInDialogsDate(const QDateTime &date, bool force) {
    if (force || _lastMsgDate.isNull() || _lastMsgDate < date || _dialogs.isEmpty()) {
        _lastMsgDate = date;
        int topOrder = 0;
        if (_peer) {
            topOrder = _peer->isSelf() ? 0xFFFF : Xmpp::peerData()->getDialogTopOrder(_peerName);
        }
        _posInDialogs = dialogPosFromDate(_lastMsgDate, topOrder);
    }
    if (HistoryHost *host = historyHost()) host->createDialog(this);
}

void History::notifyOverview(int kind) {
    if (HistoryHost *host = historyHost()) host->mediaOverviewUpdated(_peerName, kind);
}

void History::addToOverview(HistoryItem *item, MediaOverviewType kind) {
    if (kind < 0 || kind >= OverviewCount || _overviewIds[kind].contains(item->uuid())) return;
    _overview[kind].append(item->uuid());
    _overviewIds[kind].insert(item->uuid());
    if (_overviewCount[kind] > 0) ++_overviewCount[kind];
    notifyOverview(kind);
}

bool History::addToOverviewFront(HistoryItem *item, MediaOverviewType kind) {
    if (kind < 0 || kind >= OverviewCount || _overviewIds[kind].contains(item->uuid())) {
        return false;
    }
    _overview[kind].prepend(item->uuid());
    _overviewIds[kind].insert(item->uuid());
    return true;
}

void History::eraseFromOverview(MediaOverviewType kind, const QString &uid) {
    if (kind < 0 || kind >= OverviewCount || !_overviewIds[kind].remove(uid)) return;
    _overview[kind].removeOne(uid);
    if (_overviewCount[kind] > 0 && --_overviewCount[kind] == 0) _overviewCount[kind] = -1;
    notifyOverview(kind);
}

HistoryItem *History::addNewMessage(Xmpp::Message *message, NewMessageType type) {
    if (!message) return nullptr;
    if (type == NewMessageExisting) return addToHistory(message);
    if (!_newLoaded) {
        HistoryItem *item = addToHistory(message);
        if (item) {
            setLastMessage(item, false);
            if (type == NewMessageUnread) newItemAdded(item);
        }
        return item;
    }
    HistoryItem *replaced = App::histItemById(_peerName, message->uniqueId());
    if (replaced) {
        if (replaced->block() && replaced->block()->history() == this) return replaced;
        if (replaced->block()) replaced->detach();
        App::historyUnregItem(_peerName, replaced, true, true);
    }
    HistoryBlock *block = _blocks.isEmpty() ? nullptr : _blocks.last();
    const bool newBlock = !block;
    if (newBlock) block = new HistoryBlock(this);
    HistoryItem *item = createItem(block, message);
    if (replaced) {
        // The new item takes the old one's place: its holders are told, then it is freed, so
        // it neither leaks nor stays behind a pointer.
        if (item) App::itemReplaced(replaced, item);
        delete replaced;
    }
    return addNewItem(block, newBlock, item, type == NewMessageUnread);
}

HistoryItem *History::createItem(HistoryBlock *block, Xmpp::Message *message) {
    if (!message || !_peer) return nullptr;
    if (HistoryItem *present = App::histItemById(_peerName, message->uniqueId())) {
        if (block) {
            if (present->block()) present->detach();
            present->attach(block);
        }
        if (message->isMediaMessage()) {
            present->updateMedia(message, !block);
            present->initDimensions();
        }
        return present;
    }
    HistoryItemFactory *factory = historyItemFactory();
    if (!factory) return nullptr;
    HistoryItem *item = message->type() == Xmpp::Message::Tips
                            ? factory->createTips(this, block, message)
                            : factory->createMessage(this, block, message);
    return regItem(_peerName, item, false);
}

HistoryItem *History::addNewItem(HistoryBlock *block, bool newBlock, HistoryItem *item,
                                 bool newMsg) {
    if (!item) {
        if (newBlock) delete block;
        return nullptr;
    }
    if (newBlock) {
        createInitialDateBlock(item->date());
        block->y = _height;
        _blocks.append(block);
    } else if (!block->items.isEmpty() &&
               block->items.last()->date().date() != item->date().date()) {
        if (HistoryItem *day = createDayServiceMsg(this, block, item->date())) {
            day->attach(block);
            day->setY(block->height);
            block->items.append(day);
            if (_width) {
                const int dh = day->resize(_width);
                block->height += dh;
                _height += dh;
            }
        }
    }
    item->attach(block);
    block->items.append(item);
    setLastMessage(item, false);
    item->setY(block->height);
    if (_width) {
        const int dh = item->resize(_width);
        block->height += dh;
        _height += dh;
    }
    if (newMsg) newItemAdded(item);
    if (HistoryMedia *media = item->getMedia(true)) {
        MediaOverviewType kind = mediaToOverviewType(media->type());
        if (kind == OverviewFiles && media->songDocument()) kind = OverviewSongs;
        if (kind != OverviewCount) addToOverview(item, kind);
    }
    if (item->hasTextLinks()) addToOverview(item, OverviewLinks);
    return item;
}

void History::destroyUnreadBar() {
    if (HistoryItem *bar = std::exchange(_unreadBar, nullptr)) delete bar;
}

void History::newItemAdded(HistoryItem *item) {
    App::checkImageCacheSize();
    if (item->out()) {
        destroyUnreadBar();
    } else if (item->unread()) {
        if (HistoryHost *host = historyHost()) host->newUnreadMsg(this, item);
    } else {
        LOG_I(QStringLiteral("not handle unread events with new item already read"));
    }
}

void History::createInitialDateBlock(const QDateTime &date) {
    auto *block = new HistoryBlock(this);
    HistoryItem *day = createDayServiceMsg(this, block, date);
    if (!day) {
        delete block;
        return;
    }
    day->attach(block);
    block->items.append(day);
    if (_width) {
        block->height = day->resize(_width);
        _height += block->height;
        for (HistoryBlock *other : qAsConst(_blocks)) other->y += block->height;
    }
    _blocks.prepend(block);
}

int History::geomResize(int width, int *ytransform, HistoryItem *resizedItem) {
    if (width != _width) resizedItem = nullptr;
    if (width == _width && !resizedItem) return _height;
    int total = 0;
    bool transformed = !ytransform;
    for (HistoryBlock *block : qAsConst(_blocks)) {
        const int oldTop = block->y, oldHeight = block->height;
        const bool inside =
            !transformed && *ytransform >= oldTop && *ytransform < oldTop + oldHeight;
        if (inside) *ytransform -= oldTop;
        block->y = total;
        total += block->geomResize(width, inside ? ytransform : nullptr, resizedItem);
        if (inside) {
            *ytransform += block->y;
            transformed = true;
        }
    }
    _width = width;
    _height = total;
    return _height;
}

void History::clear(bool leaveItems) {
    destroyUnreadBar();
    _showFrom = nullptr;
    if (!leaveItems) setLastMessage(nullptr, false);
    for (int kind = 0; kind < OverviewCount; ++kind) {
        if (_overview[kind].isEmpty() && _overviewIds[kind].isEmpty()) continue;
        if (!leaveItems) _overviewCount[kind] = -1;
        _overview[kind].clear();
        _overviewIds[kind].clear();
        if (!App::quiting()) notifyOverview(kind);
    }
    const QList<HistoryBlock *> blocks = std::exchange(_blocks, {});
    for (HistoryBlock *block : blocks) {
        block->clear(leaveItems);
        delete block;
    }
    if (!leaveItems) setUnreadCount(0, true);
    _height = 0;
    _oldLoaded = false;
    if (leaveItems) {
        if (HistoryHost *host = historyHost()) host->historyCleared(this);
    }
}

Histories::~Histories() {
    clear();
    unreadTotal = 0;
    unreadMutedTotal = 0;
    incomingCall = false;
}

History *Histories::find(const QString &peer) { return _map.value(peer); }

History *Histories::findOrInsert(const QString &peer, int unreadCount) {
    History *&history = _map[peer];
    if (!history) {
        history = new History(this, peer);
        history->setUnreadCount(unreadCount, false);
    }
    return history;
}

void Histories::remove(const QString &peer) {
    const auto found = _map.find(peer);
    if (found == _map.end()) return;
    History *history = found.value();
    _map.erase(found);
    delete history;
}

void Histories::clear() {
    App::historyClearMsgs();
    const QHash<QString, History *> map = std::exchange(_map, {});
    for (History *history : map) delete history;
    App::historyClearItems();
}

void Histories::touchHistory(const QString &peer) {
    findOrInsert(peer, 0)->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(unixtime()), true);
}

void Histories::itemReplaced(History *history, HistoryItem *old, HistoryItem *now) {
    if (history) history->itemReplaced(old, now);
}

HistoryItem *Histories::addNewMessage(Xmpp::Message *message, NewMessageType type) {
    if (!message) return nullptr;
    return findOrInsert(message->with(), 0)->addNewMessage(message, type);
}

QString Histories::itemFromName(const HistoryItem *item) const {
    return item->from() ? item->from()->name() : QString();
}

Histories *App::histories() { return dynamic_cast<Histories *>(App::historyRegistry()); }
