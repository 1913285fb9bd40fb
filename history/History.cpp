/*
 * Keeps the loaded messages of a chat as a vertical stack of blocks, and a map of such chats by
 * peer name. Pages enter at the top or bottom, new messages at the bottom or in their order, and
 * each step has to keep item positions, block tops, the total height, the media overviews and the
 * unread totals in agreement. An announced message may at first be noted by uid and time alone; a
 * queued call, or a method that needs the real item sooner, builds it through settleUnseen(),
 * which is why many methods start with that call.
 */
#include "history/History.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "core/logs.h"
#include "core/types.h"
#include "history/HistoryHost.h"
#include "history/HistoryTipsMsg.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <algorithm>
#include <utility>

History::History(Histories *histories, const QString &peerName)
    : _histories(histories), _peerName(peerName), _lastItemTextCache(st::dlgRichMinWidth) {
    _peer = Xmpp::peerData()->peer(peerName);
    if (_peer) {
        // Set before the count: setUnreadCount() adds to the muted total only when the flag
        // already stands.
        _mute = !_peer->pushState();
        setUnreadCount(int(_peer->unreadNumber()), true);
    }
}

History::~History() {
    clear(false);
    // The registry's detached items of this history would outlive it and reach back into it
    // when freed later: they go with it.
    if (const App::HistoryItemsByUuid *items = App::fetchMsgsData(_peerName, false)) {
        // Collected first, because freeing an item unregisters it and would change the set being
        // walked.
        QVector<HistoryItem *> own;
        for (HistoryItem *item : *items) {
            if (item->history() == this) own.append(item);
        }
        qDeleteAll(own);
    }
}

void History::takeStoredDraft() {
    // A draft already held in memory wins over the stored one. A stored reply without text still
    // counts as a draft.
    if (hasDraft()) return;
    const Local::MessageDraft stored = Local::readDraft(_peerName);
    if (stored.replyTo.isEmpty() && stored.text.isEmpty()) return;
    _draftToUid = stored.replyTo;
    _draft = stored.text;
    _draftPreviewCancelled = stored.previewCancelled;
    _draftCursor = Local::readDraftPositions(_peerName);
}

// Works by difference: going from 5 to 2 adds -3 to the shared total, and to the muted total too
// when the chat is muted. An equal count returns at once, and a history without a peer keeps its
// count at 0.
void History::setUnreadCount(int count, bool updateCounter) {
    if (!_peer || count == _unreadCount) return;
    if (count == 1 || count == 0) {
        if (count == 0) {
            _showFrom = nullptr;
        } else if (_newLoaded) {
            // A message not built yet would be unloaded with its show-from item.
            _showFrom = _unseenLast.isEmpty() ? lastImportantMessage() : nullptr;
        }
        const QString uid = msgUidForRead();
        // The newest message may have no item yet; its noted time then moves the read mark.
        // Through qMax the mark moves forward only.
        if (!uid.isEmpty() && uid == _unseenLast) {
            _boxReadBefore = qMax(_boxReadBefore, _unseenLastTime);
        } else if (!uid.isEmpty()) {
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
    // A bar already on screen follows the count.
    if (_unreadBar) _unreadBar->setCount(count);
}

// Gives the uid up to which the chat counts as read. While the newest page is loaded the blocks
// decide, searched from the bottom; otherwise the last message does. Tips are passed over, so a
// waiting tip leaves the answer to the blocks. Empty when no message is found.
QString History::msgUidForRead() const {
    QString uid;
    if (_lastMsg && _lastMsg->type() == HistoryItemMessage) uid = _lastMsg->uuid();
    if (_newLoaded) {
        uid.clear();
        // The newest message, not built yet.
        if (!_unseenLast.isEmpty() && _unseenLastIsMessage) return _unseenLast;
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

// The newest message or tip in the blocks; date separators and the unread bar are skipped. Null
// when the blocks hold neither.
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
    // A chat without a row in a chat list has nothing to redraw.
    if (_dialogs.isEmpty()) return;
    if (HistoryHost *host = historyHost()) host->dlgUpdated(this);
}

void History::setMute(bool mute) {
    if (_mute == mute) return;
    // The chat's whole count moves into or out of the muted total: muting a chat with 7 unread
    // adds 7 there, while the overall total stays the same.
    if (_histories) _histories->unreadMutedTotal += mute ? _unreadCount : -_unreadCount;
    _mute = mute;
    if (HistoryHost *host = historyHost()) host->updateCounter();
    dlgUpdatedIfShown();
}

// Takes `item` as the last message when it is strictly newer than the present one; with equal
// times the present one stays. `force` skips the comparison, which a removal needs, since the next
// newest item is older. Null clears the last message but leaves the row's date.
void History::setLastMessage(HistoryItem *item, bool force) {
    // A waiting message has to be built first, or the comparison below would run against an
    // outdated last message.
    settleUnseen();
    if (!item) {
        setLastMsgItem(nullptr);
    } else if (force || !_lastMsg || item->timeStamp() > _lastMsg->timeStamp()) {
        setLastMsgItem(item);
        setPosInDialogsDate(item->date(), false);
    }
    dlgUpdatedIfShown();
}

void History::itemReplaced(HistoryItem *old, HistoryItem *now) {
    // A plain pointer swap: the item stands for the same message, so neither time nor row position
    // is compared.
    if (_lastMsg == old) setLastMsgItem(now);
}

void History::setPosInDialogsDate(const QDateTime &date, bool force) {
    // The date moves forward only, unless forced, unset or without a row in a chat list. The
    // position is computed from the date and the top order together, so it is renewed with the
    // date.
    if (force || _lastMsgDate.isNull() || _lastMsgDate < date || _dialogs.isEmpty()) {
        _lastMsgDate = date;
        int topOrder = 0;
        if (_peer) {
            topOrder = _peer->isSelf() ? 0xFFFF : Xmpp::peerData()->getDialogTopOrder(_peerName);
        }
        _posInDialogs = dialogPosFromDate(_lastMsgDate, topOrder);
    }
    // Asked for even when the date stayed, so a history without a row can still get one.
    if (HistoryHost *host = historyHost()) host->createDialog(this);
}

void History::notifyOverview(int kind) {
    if (HistoryHost *host = historyHost()) host->mediaOverviewUpdated(_peerName, kind);
}

void History::addToOverview(HistoryItem *item, MediaOverviewType kind) {
    // OverviewCount is the kind of an item that belongs to no overview. The uid set keeps an item
    // from being listed twice.
    if (kind < 0 || kind >= OverviewCount || _overviewIds[kind].contains(item->uuid())) return;
    _overview[kind].append(item->uuid());
    _overviewIds[kind].insert(item->uuid());
    // A count above 0 is a known total and grows with the item; other values are left as they are.
    if (_overviewCount[kind] > 0) ++_overviewCount[kind];
    notifyOverview(kind);
}

// Unlike addToOverview() this neither raises the count nor notifies. The result tells the caller
// whether the list changed, so that it can notify once for a whole page.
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
    // A known count that would fall to 0 becomes -1 instead: erasing the last of 1 leaves -1.
    if (_overviewCount[kind] > 0 && --_overviewCount[kind] == 0) _overviewCount[kind] = -1;
    notifyOverview(kind);
}

// Builds or finds the item for a message and puts it where it belongs. While the newest page is
// not loaded, the item goes through addToHistory() and just updates the last message. With it
// loaded, placeOf() chooses between the bottom, a place among the loaded items and no place at
// all. Null when no item could be made.
HistoryItem *History::addNewMessage(Xmpp::Message *message, NewMessageType type) {
    if (!message) return nullptr;
    // The waiting message came earlier, so it takes its place before this one is compared with the
    // loaded items.
    settleUnseen();
    // A tip an older version kept under this uid is moved aside by the road that brings the
    // message, and the views hear of it through a queued notice: until then the tip's item
    // stands under the uid and would be taken for the message. It goes now; the notice shows
    // the tip under its new key.
    if (message->type() != Xmpp::Message::Tips) {
        HistoryItem *stale = App::histItemById(_peerName, message->uniqueId());
        if (stale && stale->type() == HistoryItemTips) stale->destroy();
    }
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
        // Already shown in this history: the message was added before, and a second add changes
        // nothing.
        if (replaced->block() && replaced->block()->history() == this) return replaced;
        if (replaced->block()) replaced->detach();
        // Taken out of the registry but not freed yet: createItem() would otherwise find it under
        // the uid and return it, and its holders still have to be pointed to the new item.
        App::historyUnregItem(_peerName, replaced, true, true);
    }
    HistoryItem *prev = nullptr;
    const Place place = placeOf(message, &prev);
    if (place != Place::Bottom) {
        // Older than a loaded message (pulled to fill a gap, or a page before the newest):
        // among the loaded items in its order, or left to the older pages that bring it.
        HistoryItem *item = createItem(nullptr, message);
        if (replaced) {
            if (item) App::itemReplaced(replaced, item);
            delete replaced;
        }
        if (!item) return nullptr;
        // With Place::Above the item stays without a block, since messages between it and the
        // loaded ones are still to come.
        if (place != Place::Above) insertInOrder(item, prev);
        // Changes the last message only if this one is strictly newer by time.
        setLastMessage(item, false);
        if (type == NewMessageUnread) newItemAdded(item);
        // An item outside the blocks has no position from which its overview place could be
        // counted.
        if (!item->detached()) {
            const MediaOverviewType kind = overviewKindOf(item);
            if (kind != OverviewCount) addToOverviewInOrder(item, kind);
            if (item->hasTextLinks()) addToOverviewInOrder(item, OverviewLinks);
        }
        return item;
    }
    HistoryBlock *block = _blocks.isEmpty() ? nullptr : _blocks.last();
    const bool newBlock = !block;
    // Not in the block list yet; addNewItem() either enters it there or frees it.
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

bool History::mayLeaveUnbuilt(const Xmpp::Message *message) const {
    // A media item may fetch or index what it shows; an overview with a known count counts
    // each new item of its kind (a links count needs the item's text to tell).
    if (!_peer || !_newLoaded || message->isMediaMessage()) return false;
    for (int kind = 0; kind < OverviewCount; ++kind) {
        if (_overviewCount[kind] > 0) return false;
    }
    // An item already under this uid must be returned or replaced, which is addNewMessage()'s
    // work.
    if (App::histItemById(_peerName, message->uniqueId())) return false;
    // Only the last message's item may be loaded: the others would be unloaded.
    for (const HistoryBlock *block : _blocks) {
        for (const HistoryItem *item : block->items) {
            const int type = item->type();
            if (item != _lastMsg && (type == HistoryItemMessage || type == HistoryItemTips))
                return false;
        }
    }
    return true;
}

// Takes in a message without building its item where mayLeaveUnbuilt() permits; otherwise builds
// it and unloads the rest. In a run of such messages only the newest noted one gets an item, when
// it is settled. False when the message is null or its item could not be made.
bool History::addUnseenMessage(Xmpp::Message *message) {
    if (!message) return false;
    if (!mayLeaveUnbuilt(message)) {
        HistoryItem *item = addNewMessage(message, NewMessageUnread);
        if (item) unloadAllButLast();
        return item;
    }
    const qint64 time = qint64(message->timestamp().toULongLong());
    const bool tips = message->type() == Xmpp::Message::Tips;
    // What setLastMessage would have kept: the strictly newer one.
    const bool pending = !_unseenLast.isEmpty();
    // Compared with the waiting message if there is one, else with the last item. A message with
    // the same time as either does not replace it, and with neither present it is taken.
    if ((!pending && !_lastMsg) || time > (pending ? _unseenLastTime : _lastMsg->timeStamp())) {
        _unseenLast = message->uniqueId();
        _unseenLastTime = time;
        _unseenLastIsMessage = !tips;
        setPosInDialogsDate(QDateTime::fromMSecsSinceEpoch(time), false);
        dlgUpdatedIfShown();
        if (_histories) _histories->settleLater(_peerName);
    }
    // What newItemAdded does with the item, told by the message.
    App::checkImageCacheSize();
    // An own message removes the unread bar. A received one is announced without an item, unless
    // it was read already or, for anything but a tip, lies before the read mark.
    if (message->dir() == Xmpp::Message::Send) {
        destroyUnreadBar();
    } else if (!(!tips && time < _boxReadBefore) && message->readState() == Xmpp::Message::Unread) {
        if (HistoryHost *host = historyHost()) host->newUnreadMsg(this, nullptr);
    } else {
        LOG_I(QStringLiteral("not handle unread events with new item already read"));
    }
    // The unloading would leave no show-from item and no unread bar.
    destroyUnreadBar();
    _showFrom = nullptr;
    return true;
}

// Builds the item of the waiting message and leaves it as the one loaded message. Does nothing
// when none waits, so it may be called freely.
void History::settleUnseen() {
    if (_unseenLast.isEmpty()) return;
    // Cleared before anything is built: addNewMessage() and setLastMessage() call this method
    // again, and those inner calls have to find nothing waiting.
    const QString uid = std::exchange(_unseenLast, QString());
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = messages ? messages->message(uid) : nullptr;
    if (!message) {
        // Destroyed or deleted before its item was built: the row would keep its date and
        // show no message, or an older one than the chat's newest.
        LOG_W(QStringLiteral("the newest message %1 of %2 left the registry before it was "
                             "shown; the chat list takes the stored last message")
                  .arg(uid, _peerName));
        takeStoredLastMessage();
        return;
    }
    // Added as NewMessageLast, not as unread, since addUnseenMessage() has already raised the
    // unread events.
    if (addNewMessage(message, NewMessageLast)) unloadAllButLast();
}

// Falls back on the message the peer names as its last. When that is not in the registry either,
// the present last message stays and the row is just redrawn.
void History::takeStoredLastMessage() {
    Xmpp::Messages *messages = Xmpp::messageData();
    const QString uid = _peer ? _peer->lastMessage() : QString();
    Xmpp::Message *stored = messages && !uid.isEmpty() ? messages->message(uid) : nullptr;
    if (stored && addNewMessage(stored, NewMessageLast)) unloadAllButLast();
    dlgUpdatedIfShown();
}

// Keeps one item per uid: an item already registered is reused and, when a block is given, moved
// into it. Without a block a new item starts detached. Attaching sets the item's block only; the
// caller enters it in the block's item list.
HistoryItem *History::createItem(HistoryBlock *block, Xmpp::Message *message) {
    if (!message || !_peer) return nullptr;
    if (HistoryItem *present = App::histItemById(_peerName, message->uniqueId())) {
        if (block) {
            if (present->block()) present->detach();
            present->attach(block);
        }
        // The message may carry newer media data than the reused item was built with.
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
    // The registry's answer is returned, not the new pointer, because registering may delete the
    // new item in favour of another.
    return regItem(_peerName, item, false);
}

// Appends an item at the bottom and brings heights, last message and overviews up to date. Takes
// over `block` when `newBlock` is set and frees it if there is no item; a block already in the
// list is left alone.
HistoryItem *History::addNewItem(HistoryBlock *block, bool newBlock, HistoryItem *item,
                                 bool newMsg) {
    if (!item) {
        if (newBlock) delete block;
        return nullptr;
    }
    if (newBlock) {
        // Comes before the block's top is read, because the date block raises _height by its own
        // height.
        createInitialDateBlock(item->date());
        block->y = _height;
        _blocks.append(block);
    } else if (!block->items.isEmpty() &&
               block->items.last()->date().date() != item->date().date()) {
        // A separator stands at the end of the block that held the previous day, just above the
        // item that starts the new one.
        _height += appendDaySeparator(block, item->date());
    }
    item->attach(block);
    block->items.append(item);
    setLastMessage(item, false);
    // The block's height before the item is added is the item's top: at 100, an item 40 high gets
    // y 100 and the block grows to 140.
    item->setY(block->height);
    // Without a width nothing has been laid out; the heights stay as they are until geomResize().
    if (_width) {
        const int dh = item->resize(_width);
        block->height += dh;
        _height += dh;
    }
    if (newMsg) newItemAdded(item);
    const MediaOverviewType kind = overviewKindOf(item);
    if (kind != OverviewCount) addToOverview(item, kind);
    if (item->hasTextLinks()) addToOverview(item, OverviewLinks);
    return item;
}

// OverviewCount means the item belongs to no media overview. Documents that are songs are moved
// from the files to the songs.
MediaOverviewType History::overviewKindOf(const HistoryItem *item) {
    const HistoryMedia *media = item->getMedia(true);
    if (!media) return OverviewCount;
    const MediaOverviewType kind = mediaToOverviewType(media->type());
    return (kind == OverviewFiles && media->songDocument()) ? OverviewSongs : kind;
}

// Chooses the last message again after a removal. When the removed item was not at the bottom of a
// loaded history, the blocks cannot tell the newest one and the last message is cleared.
void History::fixLastMessage(bool wasAtBottom) {
    HistoryItem *newest = wasAtBottom ? lastImportantMessage() : nullptr;
    if (hasUnseen()) {
        // The waiting message is newer than every item and stays the one to show: its settle
        // builds it, or takes the stored last message when this removal takes it from the
        // store too. Built here, amid a removal, it could be one the remover deletes next,
        // and it would free the items the remover still walks.
        setLastMsgItem(newest);
        dlgUpdatedIfShown();
        return;
    }
    setLastMessage(newest, true);
}

// Unlinks the block, closes the gap it leaves and frees it; a block not in the list is just freed.
// With heights 30, 200 and 300, removing the middle one moves the third from y 230 to 30 and the
// total from 530 to 330.
void History::removeBlock(HistoryBlock *block) {
    const int index = _blocks.indexOf(block);
    if (index >= 0) {
        _blocks.removeAt(index);
        if (index > 0 && _blocks.size() == 1) {
            // Only the first date block is left: it heads nothing.
            removeBlock(_blocks.first());
            _height = 0;
        } else if (block->height) {
            for (int i = index; i < _blocks.size(); ++i) _blocks[i]->y -= block->height;
            _height -= block->height;
        }
    }
    delete block;
}

// `dh` is how much lower the block became, so a positive value moves the later blocks up. The
// block's own top stays.
void History::blockResized(HistoryBlock *block, int dh) {
    const int index = _blocks.indexOf(block);
    if (index < 0) return;
    for (int i = index + 1; i < _blocks.size(); ++i) _blocks[i]->y -= dh;
    _height -= dh;
}

// Adds a date separator at the end of the block and returns the height it added, 0 without a
// width. The block's height includes it afterwards, but _height does not: that is left to the
// caller.
int History::appendDaySeparator(HistoryBlock *block, const QDateTime &date) {
    HistoryItem *day = createDayServiceMsg(this, block, date);
    if (!day) return 0;
    day->attach(block);
    day->setY(block->height);
    block->items.append(day);
    const int dh = _width ? day->resize(_width) : 0;
    block->height += dh;
    return dh;
}

// Appends an item to a block under construction. When it starts a new day, the separator goes to
// the end of the block of `prev`, which may be an earlier one.
HistoryItem *History::addItemAfterPrevToBlock(HistoryItem *item, HistoryItem *prev,
                                              HistoryBlock *block) {
    if (prev && prev->block() && prev->date().date() != item->date().date()) {
        HistoryBlock *prevBlock = prev->block();
        const int dh = appendDaySeparator(prevBlock, item->date());
        // An earlier block is already part of _height, so its growth is added here. The block
        // under construction is counted as a whole once the caller enters it.
        if (prevBlock != block) _height += dh;
    }
    item->attach(block);
    item->setY(block->height);
    block->items.append(item);
    if (_width) block->height += item->resize(_width);
    return item;
}

void History::detachSliceItems(const QVector<QString> &uids) {
    for (const QString &uid : uids) {
        HistoryItem *item = App::histItemById(_peerName, uid);
        // An item still in a block must leave it before sliceBlock() attaches it elsewhere, or two
        // blocks would list it. Items of another history are left alone.
        if (item && item->history() == this && item->block()) item->detach();
    }
}

// Makes a block of a page, not yet entered in the list. The uids come newest first and are walked
// from the end, so {c, b, a} stands as a, b, c. Messages without a registry entry or item are
// skipped; when none is left the result is null and `*last` is untouched. Otherwise `*last` is the
// newest item built.
HistoryBlock *History::sliceBlock(const QVector<QString> &uids, HistoryItem *prev,
                                  HistoryItem **last) {
    auto *block = new HistoryBlock(this);
    for (int i = uids.size() - 1; i >= 0; --i) {
        Xmpp::Message *message = Xmpp::messageData()->message(uids[i]);
        if (!message) continue;
        HistoryItem *item = createItem(block, message);
        if (!item) continue;
        prev = addItemAfterPrevToBlock(item, prev, block);
        *last = prev;
    }
    if (block->items.isEmpty()) {
        delete block;
        return nullptr;
    }
    return block;
}

// Makes the block that heads the list and holds one date. The caller enters it and moves the other
// blocks. `always` lays it out even when the history has no width yet.
HistoryBlock *History::dateBlock(const QDateTime &date, bool always) {
    auto *block = new HistoryBlock(this);
    HistoryItem *day = createDayServiceMsg(this, block, date);
    if (!day) {
        delete block;
        return nullptr;
    }
    day->attach(block);
    block->items.append(day);
    if (_width || always) block->height = day->resize(_width);
    return block;
}

namespace {

// The first item of a block that has a day of its own: the unread bar may stand before it and
// keeps the day of the message it was placed before, which may have gone since.
HistoryItem *firstDayItem(const HistoryBlock *block) {
    for (HistoryItem *item : qAsConst(block->items)) {
        if (item->type() != HistoryItemUnreadBar) return item;
    }
    return nullptr;
}

} // namespace

// Puts a page of older messages on top. The first date block is dropped, the page goes in, and a
// new date block for the now oldest day heads the list. `shift` sums these changes: with date
// blocks of 30 and a page of 500 it is -30 + 500 + 30 = 500, which the old blocks move down by.
void History::addOlderSlice(const QVector<QString> &uids) {
    settleUnseen();
    // A page shorter than the threshold means the history has no older messages. Checked before
    // the empty page returns, so that one counts too.
    if (uids.size() < kPageThreshold) _oldLoaded = true;
    if (uids.isEmpty()) return;
    // Moving items out of the list first keeps it whole while they go.
    detachSliceItems(uids);
    int shift = 0;
    if (!_blocks.isEmpty()) {
        HistoryBlock *first = _blocks.takeFirst();
        if (_width) shift -= first->height;
        delete first;
    }
    // Read before the page goes in, while the first block is still the old oldest one.
    HistoryItem *oldFirst = _blocks.isEmpty() ? nullptr : firstDayItem(_blocks.first());
    HistoryItem *last = nullptr;
    HistoryBlock *block = sliceBlock(uids, nullptr, &last);
    int added = 0;
    if (block) {
        if (oldFirst && last && oldFirst->date().date() != last->date().date()) {
            // It heads the old first day, whose separator went with the first date block.
            appendDaySeparator(block, oldFirst->date());
        }
        block->y = 0;
        _blocks.prepend(block);
        ++added;
        if (_width) shift += block->height;
        // Without the newest page loaded the overviews are left alone; addNewerSlice() rebuilds
        // them from all the blocks.
        if (_newLoaded) {
            bool changed[OverviewCount] = {};
            // Each item is put in front, so the walk goes upwards: b and then a gives the order a,
            // b.
            for (int i = block->items.size() - 1; i >= 0; --i) {
                HistoryItem *item = block->items[i];
                const MediaOverviewType kind = overviewKindOf(item);
                if (kind != OverviewCount && addToOverviewFront(item, kind)) changed[kind] = true;
                if (item->hasTextLinks() && addToOverviewFront(item, OverviewLinks)) {
                    changed[OverviewLinks] = true;
                }
            }
            // One notice for each changed kind, not one for each item.
            for (int kind = 0; kind < OverviewCount; ++kind) {
                if (changed[kind]) notifyOverview(kind);
            }
        }
    }
    HistoryItem *firstDay = _blocks.isEmpty() ? nullptr : firstDayItem(_blocks.first());
    if (firstDay) {
        if (HistoryBlock *first = dateBlock(firstDay->date(), false)) {
            // The page was placed at 0 and now starts below the new date block.
            if (block) block->y = first->height;
            _blocks.prepend(first);
            ++added;
            shift += first->height;
        }
    }
    if (_width && shift) {
        // `added` skips the date block and the page, which already have their tops.
        for (int i = added; i < _blocks.size(); ++i) _blocks[i]->y += shift;
        _height += shift;
    }
    if (_newLoaded && !_lastMsg) setLastMessage(lastImportantMessage(), false);
}

// Puts a page of newer messages at the bottom and rebuilds the overviews from every loaded item.
// An empty history also gets its heading date block, once its first messages are in.
void History::addNewerSlice(const QVector<QString> &uids) {
    settleUnseen();
    // Taken after settling, which may itself have put an item in.
    const bool wasEmpty = isEmpty();
    if (uids.size() < kPageThreshold) {
        _newLoaded = true;
        if (!_lastMsg) setLastMessage(lastImportantMessage(), false);
    }
    if (!uids.isEmpty()) {
        detachSliceItems(uids);
        // The item the page follows; its day decides whether a separator is needed before the
        // page's first item.
        HistoryItem *prev = nullptr;
        if (!_blocks.isEmpty() && !_blocks.last()->items.isEmpty()) {
            prev = _blocks.last()->items.last();
        }
        HistoryItem *last = nullptr;
        if (HistoryBlock *block = sliceBlock(uids, prev, &last)) {
            // Read after sliceBlock(), which may have raised _height by a separator at the end of
            // the previous block.
            block->y = _height;
            _blocks.append(block);
            _height += block->height;
        } else {
            // None of the page's messages could be shown, so the loaded end counts as the newest.
            _newLoaded = true;
            setLastMessage(lastImportantMessage(), false);
        }
    }
    bool changed[OverviewCount] = {};
    for (int kind = 0; kind < OverviewCount; ++kind) {
        // A kind whose count is 0 takes no part in the rebuild, here or in `enter`.
        if (_overviewCount[kind] == 0) continue;
        if (_overview[kind].isEmpty() && _overviewIds[kind].isEmpty()) continue;
        _overview[kind].clear();
        _overviewIds[kind].clear();
        changed[kind] = true;
    }
    const auto enter = [&](HistoryItem *item, int kind) {
        if (_overviewCount[kind] == 0 || _overviewIds[kind].contains(item->uuid())) return;
        _overview[kind].append(item->uuid());
        _overviewIds[kind].insert(item->uuid());
        changed[kind] = true;
    };
    for (HistoryBlock *block : qAsConst(_blocks)) {
        for (HistoryItem *item : qAsConst(block->items)) {
            const MediaOverviewType kind = overviewKindOf(item);
            if (kind != OverviewCount) enter(item, kind);
            if (item->hasTextLinks()) enter(item, OverviewLinks);
        }
    }
    for (int kind = 0; kind < OverviewCount; ++kind) {
        if (changed[kind]) notifyOverview(kind);
    }
    if (wasEmpty && !isEmpty()) {
        // Made after the page because it needs the date of the first item; every block then moves
        // down by its height.
        if (HistoryBlock *first = dateBlock(_blocks.first()->items[0]->date(), true)) {
            for (HistoryBlock *block : qAsConst(_blocks)) block->y += first->height;
            _height += first->height;
            _blocks.prepend(first);
        }
    }
}

// An empty uid asks for the bottom of the chat, so the newest page has to be loaded. For any other
// the message's item must stand in a block of this history; a detached one does not count.
bool History::isReadyFor(const QString &uid) const {
    if (uid.isEmpty()) return _newLoaded;
    const HistoryItem *item = App::histItemById(_peerName, uid);
    return item && item->history() == this && !item->detached();
}

void History::getReadyFor(const QString &uid) {
    // The list shows the history from here on: the waiting message is among its items.
    settleUnseen();
    if (isReadyFor(uid)) return;
    LOG_W(QStringLiteral("is ready for %1 , but false").arg(uid));
    // The items stay registered without a block, so createItem() can take them up again when their
    // page is loaded.
    clear(true);
    _newLoaded = !uid.isEmpty();
    _oldLoaded = false;
    _lastWidth = 0;
}

// Finds the oldest unread message by walking up from the newest and stopping at the read mark.
// With times 20, 30, 40, 50 and a mark of 20 the pick moves from 50 over 40 to 30. Without a mark
// it runs to the oldest loaded message. A pick already made is kept.
void History::updateShowFrom() {
    settleUnseen();
    if (_showFrom) return;
    for (int b = _blocks.size() - 1; b >= 0; --b) {
        const QVector<HistoryItem *> &items = _blocks[b]->items;
        for (int i = items.size() - 1; i >= 0; --i) {
            HistoryItem *item = items[i];
            if (item->type() != HistoryItemMessage) continue;
            // An own message may be the first pick from the bottom, but does not move the pick
            // further up.
            if (_showFrom && item->out()) continue;
            if (_boxReadBefore > 0 && item->timeStamp() <= _boxReadBefore) return;
            _showFrom = item;
        }
    }
}

// Moves the show-from item to the next message after position `index` of the block, then through
// the later blocks. A negative index skips the block itself. Null when no message follows.
void History::getNextShowFrom(HistoryBlock *block, int index) {
    if (index >= 0) {
        for (int i = index + 1; i < block->items.size(); ++i) {
            if (block->items[i]->type() == HistoryItemMessage) {
                _showFrom = block->items[i];
                return;
            }
        }
    }
    const int b = _blocks.indexOf(block);
    // A block that is no longer in the list gives b = -1, and the search ends with null.
    for (int n = b + 1; b >= 0 && n < _blocks.size(); ++n) {
        for (HistoryItem *item : qAsConst(_blocks[n]->items)) {
            if (item->type() == HistoryItemMessage) {
                _showFrom = item;
                return;
            }
        }
    }
    _showFrom = nullptr;
}

void History::addUnreadBar() {
    // One bar at most, and just for a show-from item that stands in a block, as its position is
    // needed below.
    if (_unreadBar || !_showFrom || _showFrom->detached() || !_unreadCount) return;
    HistoryItemFactory *factory = historyItemFactory();
    if (!factory) return;
    HistoryBlock *block = _showFrom->block();
    const int blockIndex = _blocks.indexOf(block);
    const int itemIndex = block->items.indexOf(_showFrom);
    HistoryUnreadBar *bar = factory->createUnreadBar(this, block, _unreadCount, _showFrom->date());
    // Inserted at the index of the show-from item, so the bar stands right above it.
    _unreadBar = static_cast<HistoryUnreadBar *>(addNewInTheMiddle(bar, blockIndex, itemIndex));
}

// Registers and inserts an item, taking ownership: it is freed when there is no peer or the
// position is out of range. An index equal to the number of items is valid and appends.
HistoryItem *History::addNewInTheMiddle(HistoryItem *item, int blockIndex, int itemIndex) {
    if (!item) return nullptr;
    if (!_peer) {
        delete item;
        return nullptr;
    }
    if (regItem(_peerName, item, false) != item) return nullptr; // the registry deleted it
    if (blockIndex < 0 || itemIndex < 0 || blockIndex >= _blocks.size() ||
        itemIndex > _blocks[blockIndex]->items.size()) {
        delete item;
        return nullptr;
    }
    insertIntoBlock(blockIndex, itemIndex, item);
    return item;
}

// The caller has to pass a valid position. The new item takes the top of the one it pushes down;
// the rest of the block, the later blocks and the total then grow by its height. An item 40 high
// inserted at y 100 moves the one there to 140.
void History::insertIntoBlock(int blockIndex, int itemIndex, HistoryItem *item) {
    HistoryBlock *block = _blocks[blockIndex];
    QVector<HistoryItem *> &items = block->items;
    item->attach(block);
    // Read before the insertion, while the index still names the item being pushed down.
    item->setY(itemIndex < items.size() ? items[itemIndex]->y() : block->height);
    items.insert(itemIndex, item);
    if (_width) {
        const int dh = item->resize(_width);
        for (int i = itemIndex + 1; i < items.size(); ++i) items[i]->setY(items[i]->y() + dh);
        block->height += dh;
        for (int b = blockIndex + 1; b < _blocks.size(); ++b) _blocks[b]->y += dh;
        _height += dh;
    }
}

// Marks the chat as read and returns the uid of the peer's last message, or an empty string when
// neither the given message nor the last one is in the registry.
QString History::inboxRead(const QString &uid) {
    settleUnseen();
    if (_unreadCount) {
        if (!uid.isEmpty() && _newLoaded) {
            if (HistoryHost *host = historyHost()) host->historyToDown(this);
        }
        setUnreadCount(0, true);
        // Written after the own count is cleared, so the peer's stored number becomes 0 as well.
        if (_peer) _peer->setUnreadNumber(quint32(_unreadCount));
    }
    QString result;
    if (_peer) {
        const QString last = _peer->lastMessage();
        Xmpp::Message *message = Xmpp::messageData()->message(uid.isEmpty() ? last : uid);
        // An unknown uid falls back on the peer's last message.
        if (!message && !last.isEmpty()) message = Xmpp::messageData()->message(last);
        if (message) {
            result = last;
            if (HistoryItem *item = App::histItemById(_peerName, result)) {
                // When the last message has an item, the read mark moves up to its time, so
                // updateShowFrom() stops there.
                _boxReadBefore = qMax(_boxReadBefore, item->timeStamp());
            }
        }
    }
    dlgUpdatedIfShown();
    _showFrom = nullptr;
    if (HistoryHost *host = historyHost()) host->notifyClear(this);
    return result;
}

namespace {

// Blocks and their items are kept oldest first, so the first match from the top is the oldest.
template <typename Test>
HistoryItem *oldestItem(const QList<HistoryBlock *> &blocks, Test test) {
    for (HistoryBlock *block : blocks) {
        for (HistoryItem *item : qAsConst(block->items)) {
            if (test(item)) return item;
        }
    }
    return nullptr;
}

// The same search from the bottom: the first match is the newest.
template <typename Test>
HistoryItem *newestItem(const QList<HistoryBlock *> &blocks, Test test) {
    for (int b = blocks.size() - 1; b >= 0; --b) {
        const QVector<HistoryItem *> &items = blocks[b]->items;
        for (int i = items.size() - 1; i >= 0; --i) {
            if (test(items[i])) return items[i];
        }
    }
    return nullptr;
}

bool messageOrTips(const HistoryItem *item) {
    return item->type() == HistoryItemMessage || item->type() == HistoryItemTips;
}

bool messageItem(const HistoryItem *item) { return item->type() == HistoryItemMessage; }

} // namespace

int History::minMsgSeqNo() const {
    // A numbered tip counts as a message does: a window of tips alone (members added,
    // settings changed) still has a place to ask older history from.
    const HistoryItem *item = oldestItem(_blocks, [](const HistoryItem *item) {
        return messageOrTips(item) && item->message() && item->message()->seqNo() > 0;
    });
    return item ? item->message()->seqNo() : 0;
}

// Tells where a message belongs among the loaded ones. `*prev` is set for Place::After alone. With
// times 100 (number 5) and 300 (number 9) loaded, a message of time 200 and number 7 goes after
// the first.
History::Place History::placeOf(const Xmpp::Message *message, HistoryItem **prev) const {
    *prev = nullptr;
    const int seq = message->seqNo();
    if (seq <= 0) return Place::Bottom;
    // Only a message the service numbered below a loaded one can be out of the bottom's
    // place: a new one, and one being sent (numbered once the service has it), go there.
    const HistoryItem *numbered = newestItem(_blocks, [](const HistoryItem *item) {
        return messageOrTips(item) && item->message() && item->message()->seqNo() > 0;
    });
    if (!numbered || numbered->message()->seqNo() <= seq) return Place::Bottom;
    // After the newest item not later than it: by time, then by number where both have one.
    const qint64 time = qint64(message->timestamp().toULongLong());
    HistoryItem *before = newestItem(_blocks, [time, seq](const HistoryItem *item) {
        if (!messageOrTips(item)) return false;
        if (item->timeStamp() != time) return item->timeStamp() < time;
        // At the same time an item without a number counts as earlier, so the message goes below
        // it.
        const int other = item->message() ? item->message()->seqNo() : 0;
        return other <= 0 || other <= seq;
    });
    // Nothing loaded is earlier. With the older pages all in, it is the oldest message; otherwise
    // there may be others between it and the loaded ones.
    if (!before) return _oldLoaded ? Place::Top : Place::Above;
    // Following the newest item is a plain append, which the bottom road handles.
    if (before == newestItem(_blocks, messageOrTips)) return Place::Bottom;
    *prev = before;
    return Place::After;
}

// Inserts an item after `prev`, or on top when `prev` is null, and keeps the rule that each change
// of day has a separator.
void History::insertInOrder(HistoryItem *item, HistoryItem *prev) {
    const QDate day = item->date().date();
    if (!prev) {
        // The oldest of all: first in the block after the first date block, which takes its
        // day; the day it headed gets a separator after it.
        if (_blocks.size() < 2) return;
        // Looked up before the insertion, after which the new item would be the first.
        HistoryItem *oldFirst = firstDayItem(_blocks[1]);
        insertIntoBlock(1, 0, item);
        if (!oldFirst || oldFirst->date().date() == day) return;
        if (HistoryItem *separator = createDayServiceMsg(this, _blocks[1], oldFirst->date()))
            insertIntoBlock(1, 1, separator);
        HistoryBlock *first = dateBlock(item->date(), false);
        if (!first) return;
        HistoryBlock *old = _blocks.takeFirst();
        // The two date blocks may differ in height, so the others move by the difference alone.
        const int shift = first->height - old->height;
        delete old;
        first->y = 0;
        _blocks.prepend(first);
        for (int b = 1; b < _blocks.size(); ++b) _blocks[b]->y += shift;
        _height += shift;
        return;
    }
    const int blockIndex = _blocks.indexOf(prev->block());
    if (blockIndex < 0) return;
    const QVector<HistoryItem *> &items = _blocks[blockIndex]->items;
    int index = items.indexOf(prev) + 1;
    if (day != prev->date().date()) {
        // The item before it was the last of its day, so the next day's separator follows it
        // in its block: the item goes after that separator when it is of its own day, else
        // under a separator of its own before it.
        int at = index;
        // The unread bar may stand between the item and the separator of the next day.
        if (at < items.size() && items[at] == _unreadBar) ++at;
        const HistoryItem *next = at < items.size() ? items[at] : nullptr;
        // If Monday's last item is followed by Wednesday's separator, a Tuesday item gets a
        // separator of its own, and both go in before Wednesday's. If the separator found is
        // Tuesday's, the item goes right after it.
        if (next && next->type() == HistoryItemDate && next->date().date() == day) {
            index = at + 1;
        } else if (HistoryItem *separator =
                       createDayServiceMsg(this, _blocks[blockIndex], item->date())) {
            insertIntoBlock(blockIndex, index++, separator);
        }
    }
    insertIntoBlock(blockIndex, index, item);
}

void History::addToOverviewInOrder(HistoryItem *item, MediaOverviewType kind) {
    if (kind < 0 || kind >= OverviewCount || _overviewIds[kind].contains(item->uuid())) return;
    // As many of the kind stand before it as the blocks hold above it.
    int position = 0;
    for (const HistoryBlock *block : qAsConst(_blocks)) {
        for (const HistoryItem *other : block->items) {
            // Leaves the inner loop only; the check after it ends the walk at the item's own
            // block.
            if (other == item) break;
            if (_overviewIds[kind].contains(other->uuid())) ++position;
        }
        if (item->block() == block) break;
    }
    // With a and c listed and the item between them, one entry stands before it and it goes in at
    // index 1. The bound keeps the index inside the list.
    _overview[kind].insert(std::min(position, int(_overview[kind].size())), item->uuid());
    _overviewIds[kind].insert(item->uuid());
    if (_overviewCount[kind] > 0) ++_overviewCount[kind];
    notifyOverview(kind);
}

QString History::maxMsgUid() const {
    const HistoryItem *item = newestItem(_blocks, messageItem);
    return item ? item->uuid() : QString();
}

QString History::oldestMsgOrTipsUUId() const {
    const HistoryItem *item = oldestItem(_blocks, messageOrTips);
    return item ? item->uuid() : QString();
}

QString History::newestMsgOrTipsUUId() const {
    const HistoryItem *item = newestItem(_blocks, messageOrTips);
    return item ? item->uuid() : QString();
}

qint64 History::oldestMsgTimestamp() const {
    const HistoryItem *item = oldestItem(_blocks, messageOrTips);
    return item ? item->timeStamp() : 0;
}

// Lowers the unread count when an unread message is removed. Tips, own messages, messages already
// read and those before the read mark were not part of it.
void History::unreadMessageGone(const Xmpp::Message *message) {
    if (!message || !_peer || !_unreadCount) return;
    if (message->type() == Xmpp::Message::Tips || message->dir() != Xmpp::Message::Recv ||
        message->readState() != Xmpp::Message::Unread)
        return;
    if (qint64(message->timestamp().toULongLong()) < _boxReadBefore) return;
    // The peer's number goes down first and is then taken over, so both counts stay equal.
    _peer->decreaseUnreadNumber();
    setUnreadCount(int(_peer->unreadNumber()), true);
    dlgUpdatedIfShown();
}

void History::destroyUnreadBar() {
    if (_unreadBar) _unreadBar->destroy(); // its detach forgets it
}

// Raises what a new item calls for: an own message removes the unread bar, an unread one is
// announced to the host.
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

// Puts a date block on top of the list. With a width it also raises _height and moves the present
// blocks down.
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

// Lays the blocks out for a width, one below the other, and returns the total height.
// `ytransform`, if given, is a position in the list that should stay on the same content. With an
// unchanged width and no resized item, nothing is done.
int History::geomResize(int width, int *ytransform, HistoryItem *resizedItem) {
    // A new width affects every item, so the layout is not limited to one.
    if (width != _width) resizedItem = nullptr;
    if (width == _width && !resizedItem) return _height;
    int total = 0;
    bool transformed = !ytransform;
    for (HistoryBlock *block : qAsConst(_blocks)) {
        const int oldTop = block->y, oldHeight = block->height;
        const bool inside =
            !transformed && *ytransform >= oldTop && *ytransform < oldTop + oldHeight;
        // Made relative to the block for its own layout, then moved to the block's new top.
        // Position 250 in a block at 200 becomes 50; with the new top at 180 it ends at 230, plus
        // what the block changed.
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

// Drops what was composed with old names: the cached row text and the wording of loaded tips. True
// when a tip reported a change.
bool History::namesChanged() {
    _textCachedFor = nullptr;
    ++_lastMsgVersion; // what the chat-list row laid out names the old ones
    bool changed = false;
    for (HistoryBlock *block : qAsConst(_blocks))
        for (HistoryItem *item : qAsConst(block->items))
            if (item->type() == HistoryItemTips && static_cast<HistoryTipsMsg *>(item)->recompose())
                changed = true;
    return changed;
}

// Empties the blocks and overviews. With `leaveItems` the items stay registered without a block,
// and the last message, unread count and overview counts are kept; otherwise those are reset too.
// _newLoaded keeps its value in both cases.
void History::clear(bool leaveItems) {
    // Left items keep the newest message's; with every item gone it goes too.
    if (leaveItems) settleUnseen();
    else _unseenLast.clear();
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
    // The list is emptied before its blocks are taken apart, so code running meanwhile does not
    // walk half-cleared blocks.
    const QList<HistoryBlock *> blocks = std::exchange(_blocks, {});
    for (HistoryBlock *block : blocks) {
        block->clear(leaveItems);
        delete block;
    }
    // Also takes the chat's share out of the shared unread totals.
    if (!leaveItems) setUnreadCount(0, true);
    _height = 0;
    _oldLoaded = false;
    if (leaveItems) {
        if (HistoryHost *host = historyHost()) host->historyCleared(this);
    }
}

// Frees every item but the last message's, to keep a chat that is not shown small. Needs the last
// message to stand in a block of this history; otherwise nothing is unloaded.
void History::unloadAllButLast() {
    settleUnseen();
    HistoryItem *last = _lastMsg;
    if (!last || last->history() != this || !last->block()) return;
    // Gathered while the blocks still list them. The unread bar is left out because clear()
    // destroys it.
    QVector<HistoryItem *> others;
    for (HistoryBlock *block : qAsConst(_blocks)) {
        for (HistoryItem *item : qAsConst(block->items)) {
            if (item != last && item->type() != HistoryItemUnreadBar) others.append(item);
        }
    }
    const auto isMessage = [](const HistoryItem *item) {
        return item->type() == HistoryItemMessage || item->type() == HistoryItemTips;
    };
    // Just date separators besides the last message: not worth a rebuild.
    if (std::none_of(others.cbegin(), others.cend(), isMessage)) return;
    // Detached first, with the unread count and the last message kept; then freed, which
    // unregisters each and tells whoever still points at it.
    clear(true);
    for (HistoryItem *item : qAsConst(others)) {
        if (item->detached()) delete item;
    }
    // The kept item gets a new block under a new date block, and enters the overviews again. It is
    // not passed as new, so no unread event is repeated.
    auto *block = new HistoryBlock(this);
    (void)addNewItem(block, true, last, false);
}

Histories::~Histories() {
    clear();
    unreadTotal = 0;
    unreadMutedTotal = 0;
    incomingCall = false;
}

History *Histories::find(const QString &peer) { return _map.value(peer); }

// The count is used for a newly made history alone; one already present keeps its own, so the
// callers passing 0 do not reset it.
History *Histories::findOrInsert(const QString &peer, int unreadCount) {
    History *&history = _map[peer];
    if (!history) {
        history = new History(this, peer);
        // The window's counter was told the peer's stored count: it is told again when the
        // caller's replaces it, else the title keeps a count no chat shows.
        history->setUnreadCount(unreadCount, true);
    }
    return history;
}

void Histories::remove(const QString &peer) {
    const auto found = _map.find(peer);
    if (found == _map.end()) return;
    History *history = found.value();
    // Taken out of the map first, so a lookup during the destruction does not find a history being
    // freed.
    _map.erase(found);
    delete history;
}

void Histories::clear() {
    App::historyClearMsgs();
    // The map is emptied before the histories go, for lookups made meanwhile. Each history frees
    // its own items, and the registry's item clearing follows after them.
    const QHash<QString, History *> map = std::exchange(_map, {});
    for (History *history : map) delete history;
    App::historyClearItems();
}

void Histories::touchHistory(const QString &peer) {
    // Forced, so the row moves to the current time even if its date was later.
    findOrInsert(peer, 0)->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(unixtime()), true);
}

void Histories::itemReplaced(History *history, HistoryItem *old, HistoryItem *now) {
    if (history) history->itemReplaced(old, now);
}

HistoryItem *Histories::addNewMessage(Xmpp::Message *message, NewMessageType type) {
    if (!message) return nullptr;
    return findOrInsert(message->with(), 0)->addNewMessage(message, type);
}

// Returns the chat's history when the message was taken in, else null.
History *Histories::addUnseenMessage(Xmpp::Message *message) {
    if (!message) return nullptr;
    History *history = findOrInsert(message->with(), 0);
    return history->addUnseenMessage(message) ? history : nullptr;
}

// Gathers the chats with a waiting message and posts one queued call for all of them: ten
// announcements before it runs cost one call. With _settler as context, Qt drops the call if that
// object is destroyed first.
void Histories::settleLater(const QString &peer) {
    _unseen.insert(peer);
    if (_settlePosted) return;
    _settlePosted = true;
    QMetaObject::invokeMethod(
        &_settler, [this] { settleUnseen(); }, Qt::QueuedConnection);
}

void Histories::settleUnseen() {
    // Reset before settling, so that a chat announced meanwhile posts a new call.
    _settlePosted = false;
    // Settling may announce more (a row created, a message of another chat): those wait for
    // the next call.
    const QSet<QString> peers = std::exchange(_unseen, {});
    for (const QString &peer : peers) {
        // The chat may have been removed since it was announced.
        if (History *history = find(peer)) history->settleUnseen();
    }
}

QString Histories::itemFromName(const HistoryItem *item) const {
    return item->from() ? item->from()->name() : QString();
}

// Null when there is no registry or it is of another type.
Histories *App::histories() { return dynamic_cast<Histories *>(App::historyRegistry()); }
