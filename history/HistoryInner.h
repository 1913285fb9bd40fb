#pragma once

// The message list of one open chat: the widget inside the chat screen's scroll area that
// shows one History. The chat screen makes a new list for every chat it opens.
//
// The list loads the chat page by page (the first page from the peer's last message, older
// and newer pages as the view nears an edge, older messages from the server once the store
// has none), keeps the rows on screen where they are while pages arrive above them and while
// the history is laid out again, shows a given message (waiting for older pages to bring it
// in), decides on the unread bar, and reports the chat read five seconds after it was opened.
// It paints only the rows a repaint meets and asks the server for the delivery state of the
// messages among them. The pointer, selection, touch and tips are the base's.
//
// Every scroll target that may start from a saved scroll top of the largest int (a chat never
// scrolled, shown at its end) is computed in 64 bits and clamped.
//
// User-interface thread only.

#include "history/HistoryInnerBase.h"
#include "history/HistoryListGeometry.h"
#include "history/HistoryPageLoader.h"
#include "history/HistoryReadReport.h"

class HistoryInner : public HistoryInnerBase, private HistoryPageListener {
    Q_OBJECT

public:
    // The list becomes the chat screen's child; it shows `history` in `scrollArea` once the
    // chat screen made it the area's widget and called readyToShowAt. Opening starts the
    // delayed read report.
    HistoryInner(HistoryWidgetBase *chatScreen, ScrollArea *scrollArea, History *history);
    ~HistoryInner() override;

    History *shownHistory() const { return history; }
    // The uid of the message the list is shown at; empty for the end of the chat.
    QString msgUid() const { return showAtMsgUid; }
    // No first page is loading.
    bool isActive() const;

    // ---- positioning ----
    // Prepares the list right after creation and shows it at the message (empty: the end, or
    // where the chat was left); the chat screen then emits historyShown.
    void readyToShowAt(const QString &uid);
    // Shows the message at the top of the view, waiting for older pages when it is not loaded.
    virtual void showAtMsgUID(const QString &uid);
    // The end of the chat, reloading it when its newest messages are not loaded.
    virtual void fastShowAtEnd();
    // Puts the item's top at the top of the view; nothing for a null or detached item.
    virtual void scrollToItem(HistoryItem *item);
    void delayedShowAt(const QString &uid);
    void clearDelayedShowAt();
    QString delayedShowAtUid() const { return delayedShowAtMsgUid; }
    void setMsgUid(const QString &uid);

    // ---- layout and loading ----
    // Lays the history out again for the scroll area's width (or for the changed item) and
    // answers the history's saved scroll top moved by the change of the top offset.
    virtual int recountMsgHeight(HistoryItem *item);
    // Sizes the list and places the view; the first flag set decides (see the .cpp).
    virtual void updateListViewSize(bool keepDistance, bool restore, bool atBottom,
                                    bool toUnreadBar, qint64 distance);
    // The chat's messages changed: the unread bar, the layout and the view.
    virtual void updateHistory();
    void updateMsg(const HistoryItem *item) override;
    void firstLoadMessages();
    // An older page (or the server pull) and a newer page.
    void loadMessages();
    void loadMessagesDown();
    void historyFirstLoaded();
    void countHistoryShowFromUnread();
    // The page loads of this list (their pending ids).
    const HistoryPageLoader &pageLoads() const { return loader; }

    // ---- read report ----
    // Starts the delayed read report unless it runs.
    void cleanUnread();
    QTimer *cleanUnreadTimer() { return readReport.timer(); }

    // ---- geometry (list coordinates) ----
    HistoryItem *itemByPoint(QPoint point) const override;
    QPoint mapMouseToItem(QPoint point, const HistoryItem *item) const override;
    HistoryItem *prevItem(HistoryItem *item) const override;
    HistoryItem *nextItem(HistoryItem *item) const override;
    void applyDragSelection(SelectedItems *toItems) const override;
    // Moves the cached current item to the one at list height y.
    void adjustCurrent(int y) const;
    // The item's top in list coordinates, or -1 for a null or detached item.
    int itemTop(const HistoryItem *item) const;
    QString getSelectedText() const override;

    // The context menu for the event (the chat screen hands on the ones over the list).
    void showContextMenu(QContextMenuEvent *e, bool showFromTouch) override;

public slots:
    // Loads pages when the view nears an edge.
    void onListScroll() override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void onDragExec() override;

private:
    void firstPageLoaded(const QString &peer, const QVector<QString> &uids) override;
    void olderPageLoaded(const QString &peer, const QVector<QString> &uids) override;
    void newerPageLoaded(const QString &peer, const QVector<QString> &uids) override;
    // After a page: the main window checks whether the chat counts as read.
    void checkActivation();
    int currentTopOffset() const;
    int scrollTopNow() const;
    int scrollTopMaxNow() const;

    HistoryPageLoader loader;
    QString delayedShowAtMsgUid;
    QString showAtMsgUid;
    mutable HistoryListGeometry::Cursor current;
    HistoryReadReport readReport;
};
