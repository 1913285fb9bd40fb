// What the chat screen asks of the message list of the open chat.

#include "chat/HistoryWidget.h"

#include "app/ItemRegistry.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "ui/style/style_auto.h"

void HistoryWidget::makeList(const QString &atMsgUid) {
    _list = new HistoryInner(this, &_scroll, _history);
    _list->installEventFilter(&_members);

    int h = height();
    if (_list->canSendMessages()) {
        h -= _field.height();
    }
    if (replyBarWanted()) {
        h -= st::replyHeight;
    }
    h = qMax(h, 0);
    if (_scroll.width() != width() || _scroll.height() != h) {
        _scroll.resize(width(), h);
    }
    _list->hide();
    _scroll.hide();
    _scroll.setWidget(_list);
    _list->hide();
    _list->readyToShowAt(atMsgUid);
}

void HistoryWidget::deleteList() {
    if (!_list) {
        return;
    }
    _list->noSelectingScroll();
    HistoryInner *list = _list;
    // Cleared first: what the list's destruction reports back finds no list any more.
    _list = nullptr;
    if (_scroll.widget() == list) {
        _scroll.takeWidget();
    }
    delete list;
}

bool HistoryWidget::listCanSend() const { return _list && _list->canSendMessages(); }

bool HistoryWidget::listIsActive() const { return _list && _list->isActive(); }

bool HistoryWidget::listHasTextSelection() const { return _list && _list->wasSelectedText(); }

QString HistoryWidget::listMsgUid() const { return _list ? _list->msgUid() : QString(); }

void HistoryWidget::listShowAt(const QString &uid) {
    if (_list) {
        _list->showAtMsgUID(uid);
    }
}

void HistoryWidget::listSetMsgUid(const QString &uid) {
    if (_list) {
        _list->setMsgUid(uid);
    }
}

void HistoryWidget::listSetFocus() {
    if (_list) {
        _list->setFocus();
    }
}

void HistoryWidget::listShow() {
    if (_list) {
        _list->show();
    }
}

void HistoryWidget::listResized(bool widthChanged, bool wasAtBottom, qint64 distance) {
    if (!_list) {
        return;
    }
    if (widthChanged) {
        _list->recountMsgHeight(nullptr);
    }
    _list->updateListViewSize(false, false, wasAtBottom, false, distance);
}

void HistoryWidget::listDragActionUpdate(const QPoint &screenPos) {
    if (_list) {
        _list->dragActionUpdate(screenPos);
    }
}

void HistoryWidget::listItemRemoved(HistoryItem *item) {
    if (_list) {
        _list->itemRemoved(item);
    }
}

void HistoryWidget::listItemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    if (_list) {
        _list->itemReplaced(oldItem, newItem);
    }
}

int HistoryWidget::listWidth() const { return _list ? _list->width() : 0; }
