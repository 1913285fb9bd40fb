/*
 * Keeps the rows of the side panel and loads them page by page, newest first, through a task
 * queue, putting each page above the earlier ones. _order holds the keys from top to bottom and
 * _rows maps them to items, so the two change together. Message items are shared with the item
 * registry and can vanish or be replaced there, which is why pruneRows runs before rows are used;
 * date rows belong to the list, which frees them. A task's result counts only while its id is the
 * pending one.
 */
#include "main/sidehistoryinner.h"

#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>

SideHistoryInner::SideHistoryInner(QWidget *parent, ScrollArea *scroll)
    : TWidget(parent),
      _topPadding(int(st::historyPadding)),
      _scroll(scroll),
      _queue(new TaskQueue(this, kQueueIdleStopMs)) {
    _contentHeight = _topPadding;
}

SideHistoryInner::~SideHistoryInner() {
    revokeCallbacks();
    if (_exportTask) _queue->cancelTask(_exportTask);
    if (_firstTask) _queue->cancelTask(_firstTask);
    if (_moreTask) _queue->cancelTask(_moreTask);
    // The worker may still run a task: it ends before the rows go.
    delete _queue;
    _queue = nullptr;
    _rows.clear();
    _order.clear();
    _dateBlocks.clear();
}

// Drops the first character, the hash sign of a hashtag, and the blanks around the rest: "#news "
// becomes "news". The tasks search by this text.
QString SideHistoryInner::subject() const { return _topic.mid(1).trimmed(); }

// Does not remove old rows: the caller runs clearData first. An unknown peer leaves everything as
// it was.
void SideHistoryInner::setTopic(const QString &peer, const QString &topic) {
    if (peer.isEmpty() || topic.isEmpty() || !Xmpp::peerData()->peer(peer)) return;
    _with = peer;
    _topic = topic;
    _mode = ModeTopic;
    Xmpp::Peer *p = Xmpp::peerData()->peer(peer);
    // Loading begins at the newest message and works backwards from there.
    _nextStart = p ? p->lastMessage() : QString();
    _moreAvailable = true;
    // Forgetting the ids as well as cancelling means that a late result of the former topic no
    // longer matches in pageArrived.
    if (_moreTask) _queue->cancelTask(std::exchange(_moreTask, nullptr));
    if (_firstTask) _queue->cancelTask(std::exchange(_firstTask, nullptr));
    // Comes after the fields above, because the task is given the conversation, subject and start
    // as they are now.
    queueLoad(true);
    resetWidth(width());
    update();
}

void SideHistoryInner::setPeer(const QString &group, const QString &member) {
    if (group.isEmpty() || member.isEmpty()) return;
    Xmpp::Peer *g = Xmpp::peerData()->group(group);
    if (!g) return;
    _with = group;
    _member = member;
    _mode = ModeMember;
    _nextStart = g->lastMessage();
    resetWidth(width());
}

void SideHistoryInner::queueLoad(bool first) {
    auto handler = first ? resultCallback(&SideHistoryInner::topicFirstMsgsCallback)
                         : resultCallback(&SideHistoryInner::topicMoreMsgsCallback);
    // First and later pages keep their ids in separate fields; pageArrived compares the result's
    // id with the matching one.
    const TaskId id =
        _queue->addTask(new TopicMessageLoadTask(_with, subject(), _nextStart, kPageSize, handler));
    (first ? _firstTask : _moreTask) = id;
}

void SideHistoryInner::loadMore() {
    // A member's history has no page query: its topic is empty, which would match every
    // message without a topic.
    if (_mode != ModeTopic) return;
    // One load at a time: _nextStart moves on only when a page is added, so a second task started
    // now would ask for the same messages.
    if (_firstTask || _moreTask || !_moreAvailable) return;
    queueLoad(false);
}

void SideHistoryInner::topicFirstMsgsCallback(QString peer, QVector<QString> uids, void *task) {
    pageArrived(_firstTask, task, peer, uids);
}

void SideHistoryInner::topicMoreMsgsCallback(QString peer, QVector<QString> uids, void *task) {
    pageArrived(_moreTask, task, peer, uids);
}

void SideHistoryInner::pageArrived(TaskId &pending, void *task, const QString &peer,
                                   const QVector<QString> &uids) {
    if (!task || task != pending) return;
    // Cleared before the rows are added, because addMsgsToFront emits msgLoaded and its receiver
    // may call loadMore, which refuses while a task is pending.
    pending = nullptr;
    // A page that is not full was the last one.
    if (uids.size() < kPageSize) _moreAvailable = false;
    // A page of a conversation the list no longer shows (it was cleared since) adds nothing.
    if (peer != _with) return;
    addMsgsToFront(peer, uids);
}

void SideHistoryInner::prependRow(const QString &key, HistoryItem *item) {
    _order.prepend(key);
    _rows.insert(key, item);
}

// Adds a day's row above the present top, so it is called once the messages of that day are in
// place. The block has to be one of _dateBlocks, since freeDateRow later reaches the item through
// it.
void SideHistoryInner::prependDateRow(History *history, HistoryBlock *block, const QDate &day) {
    HistoryItem *date = createDayServiceMsg(history, block, day.startOfDay());
    if (!date) return;
    date->attach(block);
    block->items.append(date);
    date->initDimensions();
    if (_lastWidth > 0) date->resize(_lastWidth);
    _dateKeys.insert(date->uuid());
    prependRow(date->uuid(), date);
}

void SideHistoryInner::freeDateRow(HistoryItem *item) {
    // The block is the list's, not the history's: the item leaves it without the history's
    // upkeep, and the block stays until the list drops it.
    if (HistoryBlock *block = item->block()) block->items.removeOne(item);
    item->detachFast();
    delete item;
}

// The key is taken by value because callers pass _order.first() or _order.at(), a reference that
// removeOne would invalidate. A message item is only let go here; a date row is also deleted.
void SideHistoryInner::dropRow(QString key) {
    _order.removeOne(key);
    HistoryItem *item = _rows.take(key);
    if (item == _mouseItem) _mouseItem = nullptr;
    if (_dateKeys.remove(key) && item) freeDateRow(item);
}

// Expects the newest message first: each one is put on top of the one before, so the last of the
// page ends up highest.
void SideHistoryInner::addMsgsToFront(const QString &peer, const QVector<QString> &uids) {
    History *history = peer.isEmpty() || peer != _with ? nullptr : App::history(peer);
    if (!history || !history->getPeer()) return;
    // The code below reads dates from rows already present, so stale items have to go first.
    pruneRows();
    _dateBlocks.push_back(std::make_unique<HistoryBlock>(history));
    HistoryBlock *block = _dateBlocks.back().get();

    // The top day may continue in this page, so its row is taken off and its day remembered. Say
    // the list is [May 3] m5 and the page brings m4 of May 3 and m3 of May 2. m4 joins m5 without
    // a new row, m3 first puts [May 3] above m4, and the end adds [May 2]: the list reads [May 2]
    // m3 [May 3] m4 m5.
    QDate running;
    if (!_order.isEmpty() && isDateRow(_order.first())) {
        // Read before dropRow, which deletes the item.
        running = _rows.value(_order.first())->date().date();
        dropRow(_order.first());
    }
    Xmpp::Messages *messages = Xmpp::messageData();
    for (const QString &uid : uids) {
        if (uid.isEmpty() || _rows.contains(uid)) continue;
        Xmpp::Message *message = messages->message(uid);
        if (!message) continue;
        // An item that is already registered is reused; one is created, without a block, only when
        // there is none.
        HistoryItem *item = App::histItemById(peer, uid);
        if (!item) item = history->createItem(nullptr, message);
        if (!item) continue;
        // The last message added is the oldest, so the next page starts from the one before it.
        _nextStart = message->prev();
        if (message->isMediaMessage()) item->updateMedia(message, false);
        item->initDimensions();
        if (_lastWidth > 0) item->resize(_lastWidth);
        const QDate day = item->date().date();
        if (!_order.isEmpty() && !isDateRow(_order.first())) {
            const QDate topDay = _rows.value(_order.first())->date().date();
            if (topDay != day) prependDateRow(history, block, topDay);
        }
        prependRow(uid, item);
        running = day;
    }
    // Not valid only if the list had no date row on top and the page added no message. If no
    // message was added to a list that had one, this puts the removed row back.
    if (running.isValid()) prependDateRow(history, block, running);
    // May send heightChangeOffset, which corrects the scroll position; msgLoaded follows it, so
    // its receiver decides about further loading from the corrected position.
    resetWidth(_lastWidth);
    update();
    emit msgLoaded();
}

void SideHistoryInner::pruneRows() {
    if (_with.isEmpty()) return;
    // Goes from the end, so that removing an entry does not shift the indexes still to be visited.
    for (int i = _order.size(); i-- > 0;) {
        const QString key = _order.at(i);
        if (_dateKeys.contains(key)) continue;
        HistoryItem *registered = App::histItemById(_with, key);
        HistoryItem *&kept = _rows[key];
        // Only the pointers are compared, because the kept item may already have been destroyed
        // and must not be read.
        if (registered == kept) continue;
        if (kept == _mouseItem) _mouseItem = nullptr;
        if (registered) {
            // The replacement has not been measured for this list yet, so it gets its size at
            // once.
            kept = registered;
            registered->initDimensions();
            if (_lastWidth > 0) registered->resize(_lastWidth);
        } else {
            _rows.remove(key);
            _order.remove(i);
        }
    }
}

void SideHistoryInner::removeMsgByID(const QString &uid) {
    const int index = _order.indexOf(uid);
    if (index >= 0) {
        // A day left without messages loses its row.
        if (index > 0 && isDateRow(_order.at(index - 1))) {
            const bool last = index + 1 >= _order.size();
            // The day's row goes when the message is its only one, that is, when another date row
            // or the end follows. In [May 2] m3 [May 3] m4, removing m3 takes [May 2] along.
            if (last || isDateRow(_order.at(index + 1))) dropRow(_order.at(index - 1));
        }
        // Removed by value, because dropRow may have shifted the index.
        _order.removeOne(uid);
        resetWidth(_lastWidth);
        update();
    }
    if (_rows.value(uid) == _mouseItem) _mouseItem = nullptr;
    _rows.remove(uid);
}

void SideHistoryInner::resetWidth(int width) {
    // Laying out items or resizing the widget can lead back here; a nested call returns at once.
    if (_laying) return;
    _laying = true;
    _lastWidth = width;
    pruneRows();
    // The bubbles are placed across their history's width: a conversation that no chat
    // screen has laid out yet is laid out at the panel's.
    History *history = _with.isEmpty() ? nullptr : App::historyLoaded(_with);
    if (history && width > 0 && history->getWidth() == 0) history->geomResize(width);
    const int before = height();
    _contentHeight = _topPadding;
    for (const QString &key : qAsConst(_order)) {
        HistoryItem *item = _rows.value(key);
        if (!item) continue;
        // Without a width there is nothing to lay out against, so the item's present height
        // counts.
        _contentHeight += width > 0 ? item->resize(width) : item->height();
    }
    resize(width, qMax(_contentHeight, _minHeight));
    // Released before the signal, so that a receiver can start another layout.
    _laying = false;
    // Reports the change of the widget, not of the rows: growing from 800 to 1700 sends 900, while
    // rows growing from 300 to 450 under a minimum of 600 send nothing.
    if (height() != before) emit heightChangeOffset(height() - before);
}

// Only grows the widget; a smaller minimum takes effect at the next resetWidth.
void SideHistoryInner::setMinHeight(int height) {
    _minHeight = height;
    if (this->height() < height) resize(width(), height);
}

void SideHistoryInner::resizeEvent(QResizeEvent *) {
    if (width() != _lastWidth) resetWidth(width());
}

// Does not cancel running loads: their pages arrive for a conversation that no longer equals _with
// and add nothing.
void SideHistoryInner::clearData() {
    _with.clear();
    _member.clear();
    _topic.clear();
    _nextStart.clear();
    _mousePos = QPoint(0, 0);
    _mouseItem = nullptr;
    // The keys are moved out first because dropRow changes _order, which must not happen while it
    // is being iterated.
    const QVector<QString> order = std::exchange(_order, {});
    for (const QString &key : order) dropRow(key);
    _rows.clear();
    _dateKeys.clear();
    // Dropped last, since freeing the date rows above still reaches into their blocks.
    _dateBlocks.clear();
    _moreAvailable = true;
    _mode = ModeEmpty;
}

void SideHistoryInner::exportTopicTo(const QString &path) {
    if (path.isEmpty() || _topic.isEmpty() || _with.isEmpty()) return;
    // One export at a time; a second request is logged and dropped without any signal.
    if (_exportTask) {
        LOG_W(QStringLiteral("export topic busy:%1").arg(quintptr(_exportTask)));
        return;
    }
    // The callback checks the guard, so a result that comes after the list is gone is ignored.
    QPointer<SideHistoryInner> guard(this);
    _exportTask = _queue->addTask(
        new TopicMessageExportTask(_with, subject(), path, [guard](QString result, TaskId id) {
            if (guard) guard->exportTopicFinish(result, id);
        }));
    emit startExportTopic();
}

void SideHistoryInner::exportTopicFinish(QString path, void *task) {
    if (!task || task != _exportTask) return;
    _exportTask = nullptr;
    // Stored before the signal, because the receiver reads it from there.
    _lastExportResult = path;
    emit finishExportTopic();
}

HistoryItem *SideHistoryInner::itemByPoint(const QPoint &point) {
    pruneRows();
    int bottom = 0;
    HistoryItem *found = nullptr;
    for (const QString &key : qAsConst(_order)) {
        HistoryItem *item = _rows.value(key);
        if (!item) continue;
        bottom += item->height();
        // A point on the border belongs to the lower row: with heights 40 and 60, y 40 does not
        // fall below the first sum, 40, but does below the second, 100. Past the last row the
        // result is null.
        if (bottom > point.y()) {
            found = item;
            break;
        }
    }
    _lastRowBottom = bottom;
    return found;
}

QPoint SideHistoryInner::mapMouseToItem(QPoint point, HistoryItem *item) const {
    if (!item) return QPoint(0, 0);
    const int scrollHeight = _scroll ? _scroll->height() : 0;
    point.setY(point.y() - (height() - scrollHeight - _topPadding) - item->y());
    return point;
}

QPoint SideHistoryInner::clampMousePosition(QPoint point) const {
    const int w = _scroll ? _scroll->width() : width();
    const int h = _scroll ? _scroll->height() : height();
    const int top = _scroll ? _scroll->scrollTop() : 0;
    // Limits the point to the visible part: with a viewport of 300 by 500 scrolled to 200, (320,
    // 750) becomes (299, 699).
    point.setX(qBound(0, point.x(), w - 1));
    point.setY(qBound(top, point.y(), top + h - 1));
    return point;
}

void SideHistoryInner::mouseMoveEvent(QMouseEvent *e) {
    _mousePos = e->pos();
    // A bare pointer to an item that may be deleted elsewhere, so each place that drops or
    // replaces a row also resets it.
    _mouseItem = itemByPoint(_mousePos);
}

void SideHistoryInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    // Runs before drawing so that no item the registry has dropped is drawn.
    pruneRows();
    if (_order.isEmpty()) {
        if (const QPixmap *dog = cChatDogImage()) {
            const style::sprite &size = st::msgDogImg;
            // Places the picture slightly above the middle: height 900 and a picture 180 high give
            // y 320 instead of 360.
            p.drawPixmap((width() - size.pxWidth()) / 2, ((height() - size.pxHeight()) * 4) / 9,
                         *dog);
        }
        return;
    }
    const QRect clip = e->rect();
    int top = _topPadding;
    p.translate(0, top);
    for (const QString &key : qAsConst(_order)) {
        HistoryItem *item = _rows.value(key);
        if (!item) continue;
        const int h = item->height();
        // Draws only rows that touch the damaged area. If that covers y 100 to 299, a row ending
        // at 100 and one starting at 300 are both left out, yet the painter still moves past them
        // so that later rows land correctly.
        if (top + h > clip.top() && top < clip.bottom() + 1) item->draw(p, 0);
        p.translate(0, h);
        top += h;
    }
}
