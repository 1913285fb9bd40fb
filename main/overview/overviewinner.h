#pragma once

// The scrolling list of the shared-files screen: for one peer, the entries of one category at
// a time (the files shared in a chat -2, the single-chat cloud files -3, a channel's article
// history -4, a category of the personal cloud folder 0 and above), asked from the server 24
// entries at a time as the screen scrolls, under date rows; a local search by file name; the
// hooks that follow removals and updates; painting; the hover, clicks and range selection of
// the rows with the mouse and the touch screen; and the drag of selected cloud entries out
// onto the category column.
//
// Each page request is remembered (category, start index); an answer that matches no
// outstanding request is dropped, a failed or unanswered one clears the paging flag so the
// next scroll asks again. Messages of an answer are read while its signal runs: rows keep
// their uid and media record, never the answer's pointers.
//
// User-interface thread only.

#include "core/MediaOverviewType.h"
#include "history/TouchScroller.h"
#include "main/overview/overviewmodel.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QMargins>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class HistoryItem;
class PopupMenu;
class QMimeData;
class ScrollArea;

namespace Xmpp {
class Message;
class Peer;
} // namespace Xmpp

// What the list tells the screen that holds it.
class OverviewInnerHost {
public:
    virtual ~OverviewInnerHost() = default;

    // The server's count of the shown kind, for the top bar.
    virtual void setCountInTopBar(quint64 total) = 0;
    // A cloud category's count as the server gave it, and lowered by removals (a removal from
    // a chat's or the single chats' files lowers the top bar's count too).
    virtual void setCategoryMsgCount(qint64 category, quint64 count) = 0;
    virtual void decreaseCategoryMsgCount(qint64 category, int by) = 0;
    // Whether the screen shows a search result.
    virtual bool inSearch() const = 0;
    // The selection changed.
    virtual void updateTopBarSelection() = 0;
    // The selection commands the menus offer, which the screen carries out.
    virtual void forwardSelected() {}
    virtual void deleteSelected() {}
    // A list point (the list's own coordinates) kept inside the visible part of the list.
    virtual QPoint clampMousePosition(QPoint point) const { return point; }
    // The auto-scroll of a selecting drag at a list point, and its end.
    virtual void checkSelectingScroll(QPoint point) { Q_UNUSED(point); }
    virtual void noSelectingScroll() {}
    // How far the list's scroll area stands from the screen's left edge (the category column
    // lies in between).
    virtual int listLeft() const { return 0; }
    // One navigation step back.
    virtual void goBack() {}
    // Tells the person why something asked of the service did not happen.
    virtual void tellFailure(const QString &text) = 0;
};

class OverviewInner : public TWidget, private TouchTarget {
    Q_OBJECT

public:
    static constexpr int kPageSize = 24;

    // What a press over the rows is doing.
    enum DragAction {
        NoDrag = 0,
        PrepareDrag = 1,   // a press on a selected cloud entry
        Dragging = 2,      // the selection is being dragged out
        PrepareSelect = 3, // a press on a row
        Selecting = 4,     // the press moved on: a range is being selected
    };

    OverviewInner(OverviewInnerHost *host, ScrollArea *scroll, Xmpp::Peer *peer,
                  MediaOverviewType type, qint64 category);
    ~OverviewInner() override;

    // Asks for the next page of the current category unless one is outstanding or the last
    // came.
    void preloadMore();
    // Filters the current category by the characters of `text` in order (case-sensitive);
    // an empty text shows the category again.
    void search(const QString &text);
    void switchType(MediaOverviewType type);
    void switchCategory(qint64 category);
    void refresh();
    int resizeToWidth(int width, int scrollTop, int minHeight);
    void showAll();
    void resetMargins();
    // The row top of a history item's entry for the screen's best scroll: the rows are not
    // history items here, so none is found (-1).
    int itemTop(const QString &uid) const {
        Q_UNUSED(uid);
        return -1;
    }
    // Nothing is kept for a resize to drop.
    void dropResizeIndex() {}

    qint64 currentCategory() const { return _category; }
    MediaOverviewType type() const { return _type; }
    Xmpp::Peer *peer() const { return _peer; }
    bool selfChat() const;
    bool selectMode() const { return _selectMode; }
    void setSelectMode(bool on) { _selectMode = on; }

    // The model of a category (null when it has none) and the one shown now.
    OverviewModel *model(qint64 category) const;
    OverviewModel *shownModel() const;
    OverviewModel *searchModel() const { return _search.get(); }
    // The start index the next page of the category would be asked from.
    quint64 nextIndex(qint64 category) const;

    // Item hooks of the main content.
    void itemRemoved(HistoryItem *item);
    void itemsRemoved(const QVector<HistoryItem *> &items, qint64 category);
    void msgUpdated(const HistoryItem *item);

    // The selection: both counts are the selected entries that still have a row.
    void getSelectionState(int &forForward, int &forDelete) const;
    // The selected entries' history items by uuid (message items only).
    void fillSelectedItems(QMap<QString, HistoryItem *> &items, bool forDelete);
    void clearSelectedItems();
    // The server moved entries between cloud categories: they leave the source, and the
    // target reloads from the start.
    void moveCategoryMsgs(const QVector<int> &seqNos, qint64 toCategory, qint64 fromCategory);
    // The menu opened over the row, or null; its property holds the row's uid.
    PopupMenu *contextMenu() const { return _menu; }
    // Builds the row's menu at the content point; false (no menu) when the row offers none.
    bool openContextMenu(QPoint contentPos, QPoint globalPos);
    // The uids in cleaning groups: chat -> sender -> message uids, for the remote destroys.
    QMap<QString, QMap<QString, QStringList>> cleaningGroups(const QStringList &uids) const;

    // The data of a drag of cloud entries onto a category: the move format only.
    static QMimeData *cloudDragData();
    // The sequence numbers of the selected entries the server has numbered.
    QVector<int> selectedSeqNos() const;

    // Where the empty picture is drawn in a list of this size; the band under it, as wide
    // as the list and st::noContactsHeight high, says that the list is empty.
    static QPoint emptyPicturePosition(QSize list, QSize picture);

    // The pointer state machine, at screen positions (the mouse and the touch screen both).
    void dragActionStart(const QPoint &screenPos, Qt::MouseButton button) override;
    void dragActionUpdate(const QPoint &screenPos) override;
    void dragActionFinish(const QPoint &screenPos, Qt::MouseButton button) override;
    void dragActionCancel() override;
    DragAction dragAction() const { return _dragAction; }
    // The range a selecting drag covers now (rows of the shown model), -1 when unset.
    int dragFrom() const { return _dragFrom; }
    int dragTo() const { return _dragTo; }
    // Adds (or, for a toggle, removes) the range's entries to the category's selection.
    void applyDragSelection();
    TouchScroller &touchScroller() { return _touch; }

public slots:
    void cleanFileSelectedItems();
    void downloadContextFile();
    void cancelContextDownload();
    void showContextInFolder();
    void saveContextFile();
    void openContextFile();
    void goToMessage();
    void onDeleteSelected();
    void deleteMessage();
    void onForwardSelected();
    void forwardMessage();
    void storeToOrvoCloud();
    void setToCategory();
    void selectMessage();
    void onClearSelected();
    void onMenuDestroy(QObject *menu);
    // The hover, the cursor and the drag at the last mouse position (also after a scroll).
    void onUpdateSelected();
    void onDragExec();

    void onSessionFileQueryReceived(QVector<Xmpp::Message *> *msgs, qulonglong total,
                                    QString filter = QString());
    void onSessionFileQueryFailed(QString filter);
    // The service's answer to a Clean File in the shown group, also one after the time-out:
    // taken, its destroy notice (onRemoteDestroyReceived) took the rows; else they stay and
    // the person is told why (or that no answer came yet).
    void onGroupFilesCleaned(QString group, QStringList uids, int result, QString why);
    // Messages of the shown chat destroyed for every member (a Clean File by the group's
    // owner or a manager on another device, the service's push of it): their rows go.
    void onRemoteDestroyReceived(QString peer, QStringList uids);
    void onOrvoCloudMsgQueryReceived(bool ok, unsigned long long categoryId,
                                     QVector<Xmpp::Message *> &msgs, unsigned long long total,
                                     QString info);
    void onQueryChannelArticleHistoryReceived(QString id, QString channelName,
                                              QStringList articleContent, quint64 total,
                                              int errorcode, QString info);

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

    // The row the open menu was made for, while it is still a row of the shown model.
    OverviewNodePtr menuNode() const;
    // The history item of a message: the registered one, else one its chat's history makes.
    static HistoryItem *itemOf(Xmpp::Message *message);
    // The selected uids, or the menu row's when nothing is selected.
    QStringList actedUids() const;
    // Files into a category with the chooser: the sequence numbers of `uids`.
    void chooseCategoryFor(const QStringList &uids);
    // The rows of messages the service destroyed go, with the count, once.
    void dropDestroyedRows(const QStringList &uids);

    // TouchTarget
    bool contextMenuOpen() const override { return _menu != nullptr; }
    void showTouchContextMenu(const QPoint &screenPos) override;
    int scrollTop() const override;
    int scrollTopMax() const override;
    void scrollToY(int y) override;

    void updateDragModel(int from, int to, bool selecting);
    // A node's own point for a list point: less the margins and the row's top.
    QPoint nodePoint(const OverviewModelNode *node, QPoint listPos) const;
    void clickNode(OverviewModelNode *node, QPoint listPos, Qt::MouseButton button);

    // The content point of a widget point (the margins taken off).
    QPoint contentPoint(QPoint pos) const { return pos - QPoint(_margins.left(), _margins.top()); }
    OverviewModel *ensureModel(qint64 category);
    void paintRows(Painter &p, OverviewModel *model, bool hideSender, const QRect &clip);
    void insertPage(OverviewModel *model, const QVector<Xmpp::Message *> &msgs, bool anyChat);
    void afterPage();

    // An outstanding page request.
    struct Pending {
        quint64 index = 0;
        QString requestId; // the article history's; empty for the others
    };

    OverviewInnerHost *_host;
    ScrollArea *_scroll;
    Xmpp::Peer *_peer;
    MediaOverviewType _type;
    qint64 _category;
    bool _selectMode = false;
    QMap<qint64, std::shared_ptr<OverviewModel>> _models;
    std::unique_ptr<OverviewModel> _search;
    QMap<qint64, Pending> _pending;
    QMargins _margins;
    int _width = 0;
    int _contentHeight = 0;
    int _minHeight = 0;
    QMutex _pagingMutex;
    DragAction _dragAction = NoDrag;
    QPoint _dragStart;    // list coordinates, clamped
    QPoint _lastMousePos; // screen coordinates
    int _dragFrom = -1, _dragTo = -1;
    bool _dragSelecting = false;
    bool _pressWasInactive = false;
    PopupMenu *_menu = nullptr;
    TouchScroller _touch{this};
};
