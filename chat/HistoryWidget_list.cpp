// What the chat screen asks of the message list of the open chat.

#include "chat/HistoryWidget.h"

#include "history/History.h"

void HistoryWidget::makeList(const QString &atMsgUid) {
    Q_UNUSED(atMsgUid);
    // The list widget is not part of the program yet: the chat opens without one.
}

void HistoryWidget::deleteList() { _list = nullptr; }

bool HistoryWidget::listCanSend() const { return false; }

bool HistoryWidget::listIsActive() const { return false; }

bool HistoryWidget::listHasTextSelection() const { return false; }

QString HistoryWidget::listMsgUid() const { return QString(); }

void HistoryWidget::listShowAt(const QString &) {}

void HistoryWidget::listSetMsgUid(const QString &) {}

void HistoryWidget::listSetFocus() {}

void HistoryWidget::listShow() {}

void HistoryWidget::listResized() {}

void HistoryWidget::listDragActionUpdate(const QPoint &) {}

void HistoryWidget::listItemRemoved(HistoryItem *) {}

void HistoryWidget::listItemReplaced(HistoryItem *, HistoryItem *) {}

int HistoryWidget::listWidth() const { return 0; }

void HistoryWidget::updateToEndVisibility() {
    _toEnd.setVisible(_list && listIsActive() &&
                      (_replyReturn || _scroll.scrollTop() + 1 <= _scroll.scrollTopMax()));
}
