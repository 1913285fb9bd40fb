#pragma once

// The base of the message list: everything the pointer does over it. Which item is under the
// pointer and which link, what is pressed, the cursor shape, and a press–move–release state
// machine that turns a press into a click on a link, a drag-out, a text selection inside one
// message or a selection of whole messages over a range; scrolling while a selection is
// dragged past the edge; the selection itself (one text range, or at most 100 whole
// messages) with the questions the chat screen and the menus ask of it; and the Escape, Copy
// and Delete keys.
//
// The base does not know the layout: every geometric question goes to the pure virtual
// operations the list answers. Hover and press state that outlives one list is kept by uuid
// in the item registry (App::hoveredItem and the others), so a deleted item yields nothing.
// The three item pointers it keeps across events (pressItem, rangeFirst, rangeLast) and the
// selection's keys are kept valid by itemRemoved, which every deletion of an item reaches
// before the item is freed.
//
// User-interface thread only.

#include "app/MenuSelectionTarget.h"
#include "core/ITextLink.h"
#include "history/HistoryTypes.h"
#include "history/TouchScroller.h"
#include "ui/text/text.h"

#include <QMap>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

class History;
class HistoryItem;
class HistoryWidgetBase;
class PopupMenu;
class QContextMenuEvent;
class ScrollArea;

// The most whole items a selection holds.
constexpr int kMaxSelectedItems = 100;

// Every message list forgets the item (itemRemoved); the item's destructor calls it first.
void historyListsItemRemoved(HistoryItem *item);

enum ListPointerAction {
    PointerIdle = 0,
    PointerDragArmed = 1,
    PointerDragging = 2,
    PointerSelectArmed = 3,
    PointerSelecting = 4,
};

// The menu bar's Edit menu copies and deletes the selection of a focused list.
class HistoryInnerBase : public QWidget, public MenuSelectionTarget, private TouchTarget {
    Q_OBJECT

public:
    typedef QMap<HistoryItem *, uint32> SelectedItems;

    HistoryInnerBase(HistoryWidgetBase *chatScreen, ScrollArea *scrollArea, History *history);
    ~HistoryInnerBase() override;

    // The pointer state machine, in screen coordinates.
    // The touch gestures feed them too.
    void dragActionStart(const QPoint &screenPos, Qt::MouseButton button = Qt::LeftButton) override;
    void dragActionUpdate(const QPoint &screenPos) override;
    void dragActionFinish(const QPoint &screenPos,
                          Qt::MouseButton button = Qt::LeftButton) override;
    void dragActionCancel() override;
    void updateSelected();
    void updateDragSelection(HistoryItem *first, HistoryItem *last, bool selecting, bool force);
    QPoint clampMousePosition(QPoint point) const;
    void checkSelectingScroll(QPoint point);
    void noSelectingScroll();

    // Keep the kept pointers valid: the list calls these before an item is freed or swapped.
    void itemRemoved(HistoryItem *item);
    void itemReplaced(HistoryItem *before, HistoryItem *after);

    // The selection.
    void selectItem(HistoryItem *item);
    void clearSelectedItems(bool onlyTextSelection = false);
    // The context menu's message (App::contextItem) leaves the selection, under the same
    // condition as clearSelectedItems.
    void clearSelectedOneItem(bool onlyTextSelection = false);
    void fillSelectedItems(QMap<QString, HistoryItem *> &items, bool forDelete = true) const;
    void getSelectionState(int &selectedForForward, int &selectedForDelete) const;
    bool canCopySelected() const override;
    bool canDeleteSelected() const override;
    virtual bool canSendMessages() const;
    bool wasSelectedText() const { return selectionMade; }
    const SelectedItems &selectedItems() const { return selection; }
    // Whole items are selected (not a text range, not nothing).
    bool selectingItems() const;
    // An item that may be selected as a whole: a message of kind 0 with a uuid.
    static bool isSelectableMessage(const HistoryItem *item);

    ListPointerAction action() const { return pointerAction; }
    HistoryItem *pressedItem() const { return pressItem; }
    HistoryItem *dragRangeFirst() const { return rangeFirst; }
    HistoryItem *dragRangeLast() const { return rangeLast; }
    bool dragRangeSelects() const { return rangeSelects; }
    int edgeScrollStep() const { return edgeScrollDelta; }
    bool edgeScrolling() const { return edgeScrollTimer.isActive(); }
    const QTimer &linkTipTimer() const { return tipTimer; }
    // The touch gestures of the list (touch-screen events only).
    TouchScroller &touchScroller() { return touch; }
    int currentCursorShape() const { return cursorShape; }
    TextSelectType granularity() const { return selectGranularity; }
    // The pixels one edge-scroll tick moves for a delta beyond the visible edge.
    static int edgeScrollTick(int delta);

    // The top of the first block, in list coordinates.
    int historyTop = 0;

public slots:
    void onScrollerScrolled();
    void onScrollerGeometryChanged();
    void onVisibleChanged();
    virtual void onListScroll() = 0;
    void copySelectedText();
    void deleteMultiMessage();
    void onScrollTimer();
    // The full address of a shortened link, or the long date over a time stamp, as a tool
    // tip that stays while the pointer keeps near the place it was shown for.
    void onShowLinkTip();

protected:
    // Geometry: answered by the list.
    virtual HistoryItem *itemByPoint(QPoint point) const = 0;
    virtual QPoint mapMouseToItem(QPoint point, const HistoryItem *item) const = 0;
    virtual HistoryItem *prevItem(HistoryItem *item) const = 0;
    virtual HistoryItem *nextItem(HistoryItem *item) const = 0;
    virtual void updateMsg(const HistoryItem *item) = 0;
    virtual void applyDragSelection(SelectedItems *toItems) const = 0;
    // The text of the selection (the drag-out's and the clipboard's).
    virtual QString getSelectedText() const = 0;
    // The drag-out, queued once a drag-armed press passed the threshold.
    virtual void onDragExec() = 0;
    // The context menu for the event; `showFromTouch` for the end of a touch hold.
    virtual void showContextMenu(QContextMenuEvent *e, bool showFromTouch) = 0;

    // Touch-screen events go to the touch gestures; everything else takes the toolkit's path.
    bool event(QEvent *e) override;

    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    // The press on the bubble of a contact card: the peer's lookup and profile.
    void cardPress(HistoryItem *item, QPoint inItem);

    History *history = nullptr;
    HistoryWidgetBase *chatScreen = nullptr;
    ScrollArea *scrollArea = nullptr;
    int cursorShape = Qt::ArrowCursor;
    PopupMenu *contextMenu = nullptr;
    TextLinkPtr contextMenuLink;
    QTimer edgeScrollTimer;
    int edgeScrollDelta = 0;
    QTimer tipTimer;
    SelectedItems selection;
    bool selectionMade = false;
    ListPointerAction pointerAction = PointerIdle;
    TextSelectType selectGranularity = TextSelectSymbols;
    QPoint pressPoint;
    QPoint pointerScreenPos;
    HistoryItem *pressItem = nullptr;
    HistoryCursorState hoverCursorState = HistoryDefaultCursorState;
    uint16 pressSymbol = 0;
    bool pressActivatedWindow = false;
    HistoryItem *rangeFirst = nullptr;
    HistoryItem *rangeLast = nullptr;
    bool rangeSelects = false;
    QPoint multiClickPoint;
    QTimer multiClickTimer;
    TouchScroller touch{this};

private:
    // The touch gestures' view of the list.
    bool contextMenuOpen() const override { return contextMenu; }
    void showTouchContextMenu(const QPoint &screenPos) override;
    int scrollTop() const override;
    int scrollTopMax() const override;
    void scrollToY(int y) override;

    void repaintItem(const QString &uuid);
    void repaintItem(const HistoryItem *item);
    bool selectionIsText() const;
    void dragRangeUpdate(HistoryItem *item, QPoint inItem);
    // A caret at the symbol; false when it would read as a whole item.
    bool startCaret(uint16 symbol);
    static bool skipsInRange(const HistoryItem *item);
};
