#include "history/HistoryInnerBase.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/HistoryListContent.h"
#include "history/HistoryListHost.h"
#include "history/HistoryRights.h"
#include "history/HistoryWidgetBase.h"
#include "lang/datewords.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTouchEvent>
#include <QWindow>

namespace {

const int kTipDelayMs = 1000;
const int kEdgeScrollIntervalMs = 15;
const int kEdgeScrollCap = 37;

bool isTextRange(uint32 value) { return value != FullItemSel; }

uint32 caretAt(uint16 symbol) { return uint32(symbol) * 65537u; }

uint16 rangeFrom(uint32 value) { return uint16(value >> 16); }
uint16 rangeTo(uint32 value) { return uint16(value & 0xFFFF); }

// Links whose click toggles the message while whole messages are selected.
bool togglesSelection(const TextLinkPtr &link, const HistoryItem *item) {
    const QString type = link->type();
    if (type == QLatin1String("PhotoLink") || type == QLatin1String("VideoOpenLink") ||
        type == QLatin1String("AudioOpenLink") || type == QLatin1String("DocumentOpenLink") ||
        type == QLatin1String("GroupVoteOpenLink") ||
        type == QLatin1String("GroupReviewOpenLink")) {
        return true;
    }
    if (type == QLatin1String("PeerLink") && item) {
        const HistoryMedia *media = item->getMedia();
        return media && media->type() == MediaTypeContact;
    }
    return false;
}

QVector<HistoryInnerBase *> &liveLists() {
    static QVector<HistoryInnerBase *> result;
    return result;
}

bool isCardMessage(const HistoryItem *item) {
    return HistoryInnerBase::isSelectableMessage(item) && item->message() &&
           item->message()->isCardMessage();
}

} // namespace

HistoryInnerBase::HistoryInnerBase(HistoryWidgetBase *chatScreen, ScrollArea *scrollArea,
                                   History *history)
    : QWidget(chatScreen), history(history), chatScreen(chatScreen), scrollArea(scrollArea) {
    historyTop = int(st::historyPadding);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
    if (scrollArea) {
        connect(scrollArea, &ScrollArea::geometryChanged, this,
                &HistoryInnerBase::onScrollerGeometryChanged);
        connect(scrollArea, &ScrollArea::scrolled, this, &HistoryInnerBase::onScrollerScrolled);
    }
    if (TWindow *window = App::wnd()) {
        if (QWindow *handle = window->windowHandle()) {
            connect(handle, &QWindow::visibleChanged, this, &HistoryInnerBase::onVisibleChanged);
        }
    }
    edgeScrollTimer.setSingleShot(false);
    connect(&edgeScrollTimer, &QTimer::timeout, this, &HistoryInnerBase::onScrollTimer);
    tipTimer.setSingleShot(true);
    connect(&tipTimer, &QTimer::timeout, this, &HistoryInnerBase::onShowLinkTip);
    multiClickTimer.setSingleShot(true);
    // The group attention panel's menu reaches this list's context actions.
    if (HistoryListContent *content = historyListContent()) content->connectContextRelays(this);
    liveLists().push_back(this);
}

HistoryInnerBase::~HistoryInnerBase() {
    liveLists().removeOne(this);
    delete contextMenu;
}

void historyListsItemRemoved(HistoryItem *item) {
    for (HistoryInnerBase *list : liveLists()) {
        list->itemRemoved(item);
    }
}

void HistoryInnerBase::repaintItem(const QString &uuid) {
    if (const HistoryItem *item = App::histItemById(uuid)) {
        updateMsg(item);
    }
}

void HistoryInnerBase::repaintItem(const HistoryItem *item) {
    if (item) {
        updateMsg(item);
    }
}

bool HistoryInnerBase::selectionIsText() const {
    return !selection.isEmpty() && isTextRange(selection.cbegin().value());
}

bool HistoryInnerBase::selectingItems() const {
    return !selection.isEmpty() && !isTextRange(selection.cbegin().value());
}

bool HistoryInnerBase::isSelectableMessage(const HistoryItem *item) {
    return item && !item->serviceMsg() && !item->uuid().isEmpty() &&
           item->type() == HistoryItemMessage;
}

// Date separators, tips and other service messages are passed over by the range's walk.
bool HistoryInnerBase::skipsInRange(const HistoryItem *item) {
    return item->serviceMsg() || item->type() != HistoryItemMessage;
}

void HistoryInnerBase::dragActionUpdate(const QPoint &screenPos) {
    pointerScreenPos = screenPos;
    updateSelected();
}

void HistoryInnerBase::dragActionCancel() {
    pressItem = nullptr;
    pointerAction = PointerIdle;
    pressPoint = QPoint();
    rangeFirst = rangeLast = nullptr;
    selectionMade = false;
    noSelectingScroll();
}

QPoint HistoryInnerBase::clampMousePosition(QPoint point) const {
    if (!scrollArea) {
        return point;
    }
    const int top = scrollArea->scrollTop();
    point.setX(qBound(0, point.x(), scrollArea->width() - 1));
    point.setY(qBound(top, point.y(), top + scrollArea->height() - 1));
    return point;
}

void HistoryInnerBase::updateSelected() {
    if (!history || !chatScreen) {
        return;
    }
    const QPoint local = mapFromGlobal(pointerScreenPos);
    const QPoint point = clampMousePosition(local);

    HistoryItem *item = itemByPoint(point);
    App::mousedItem(item ? item->uuid() : QString());
    const QPoint inItem = item ? mapMouseToItem(point, item) : QPoint();

    if (item && item->hasPoint(inItem.x(), inItem.y())) {
        if (App::hoveredItem() != item->uuid()) {
            repaintItem(App::hoveredItem());
            App::hoveredItem(item->uuid());
            repaintItem(item);
        }
    } else if (!App::hoveredItem().isEmpty()) {
        repaintItem(App::hoveredItem());
        App::hoveredItem(QString());
    }

    if (pressItem && pressItem->detached()) {
        dragActionCancel();
    }

    TextLinkPtr link;
    HistoryCursorState state = HistoryDefaultCursorState;
    int cursor = Qt::ArrowCursor;
    if (point.y() >= historyTop && item) {
        item->getState(link, state, inItem.x(), inItem.y());
    }
    const bool linkChanged = (link != textlnkOver());
    if (linkChanged) {
        if (textlnkOver()) {
            repaintItem(App::hoveredLinkItem());
        }
        setTextlnkOver(link);
        QToolTip::hideText();
        App::hoveredLinkItem((link && item) ? item->uuid() : QString());
        if (textlnkOver()) {
            repaintItem(App::hoveredLinkItem());
        }
    }
    if (link || state == HistoryInDateCursorState) {
        tipTimer.start(kTipDelayMs);
    }
    if (hoverCursorState == HistoryInDateCursorState && state != HistoryInDateCursorState) {
        QToolTip::hideText();
    }

    if (pointerAction == PointerIdle) {
        hoverCursorState = state;
        if (link) {
            cursor = Qt::PointingHandCursor;
        } else if (state == HistoryInTextCursorState && !selectingItems()) {
            cursor = Qt::IBeamCursor;
        }
    } else if (item) {
        if (item != pressItem ||
            (inItem - pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            if (pointerAction == PointerDragArmed) {
                pointerAction = PointerDragging;
                QTimer::singleShot(1, this, [this] {
                    if (pointerAction == PointerDragging) {
                        onDragExec();
                    }
                });
            } else if (pointerAction == PointerSelectArmed) {
                pointerAction = PointerSelecting;
            }
        }
        cursor = textlnkDown() ? Qt::PointingHandCursor : Qt::ArrowCursor;
        if (pointerAction == PointerSelecting) {
            const bool textRange = selectionIsText();
            if (item == pressItem && App::hoveredItem() == item->uuid() && textRange) {
                uint16 symbol = 0;
                bool after = false, upon = false;
                item->getSymbol(symbol, after, upon, inItem.x(), inItem.y());
                if (after && selectGranularity == TextSelectSymbols && symbol < 0xFFFE) {
                    ++symbol;
                }
                const uint32 value = pressItem->adjustSelection(
                    qMin(symbol, pressSymbol), qMax(symbol, pressSymbol), selectGranularity);
                selection.clear();
                selection.insert(pressItem, value);
                if (!selectionMade &&
                    (value == FullItemSel || rangeFrom(value) != rangeTo(value))) {
                    selectionMade = true;
                    setFocus();
                }
                repaintItem(pressItem);
                updateDragSelection(nullptr, nullptr, false, false);
            } else {
                dragRangeUpdate(item, inItem);
            }
        }
        if (!textlnkDown()) {
            if (pointerAction == PointerSelecting && selectionIsText() &&
                (!rangeFirst || !rangeLast)) {
                cursor = Qt::IBeamCursor;
            }
        } else {
            cursor = Qt::PointingHandCursor;
        }
    }

    if (pointerAction == PointerSelecting) {
        checkSelectingScroll(local);
    } else {
        updateDragSelection(nullptr, nullptr, false, false);
        noSelectingScroll();
    }

    if (linkChanged || cursor != cursorShape) {
        cursorShape = cursor;
        setCursor(Qt::CursorShape(cursor));
    }
}

// A range of whole messages from the pressed one to the one under the pointer; the same steps
// whichever way the pointer went from the press.
void HistoryInnerBase::dragRangeUpdate(HistoryItem *item, QPoint inItem) {
    HistoryItem *first = pressItem;
    HistoryItem *last = item;
    const auto stepFrom = [&](HistoryItem *from) {
        return (first == last) ? nullptr : nextItem(from);
    };
    const int dragDistance = QApplication::startDragDistance();
    if (first && !first->hasPoint(pressPoint.x(), pressPoint.y())) {
        if (pressPoint.y() >= first->height() - st::msgMargin.bottom() ||
            (item == first && inItem.y() < pressPoint.y() + dragDistance)) {
            first = stepFrom(first);
        }
    }
    if (item != pressItem && inItem.y() < st::msgMargin.top()) {
        last = (first == last) ? nullptr : prevItem(last);
    }
    bool selects = false;
    if (first) {
        HistoryItem *found = nullptr;
        for (HistoryItem *walk = first; walk;) {
            if (!skipsInRange(walk)) {
                found = walk;
                break;
            }
            if (walk == last) {
                break;
            }
            walk = nextItem(walk);
        }
        if (found) {
            const auto i = selection.constFind(found);
            selects = (i == selection.cend() || i.value() != FullItemSel);
        }
    }
    updateDragSelection(first, last, selects, false);
}

void HistoryInnerBase::updateDragSelection(HistoryItem *first, HistoryItem *last, bool selecting,
                                           bool force) {
    if (first != rangeFirst || last != rangeLast || selecting != rangeSelects) {
        rangeFirst = first;
        rangeLast = last;
        rangeSelects = selecting;
        if (rangeFirst && rangeLast) {
            const int firstTop =
                rangeFirst->y() + (rangeFirst->block() ? rangeFirst->block()->y : 0);
            const int lastTop = rangeLast->y() + (rangeLast->block() ? rangeLast->block()->y : 0);
            if (lastTop < firstTop) {
                std::swap(rangeFirst, rangeLast);
            }
        }
        if (!selectionMade && rangeFirst && rangeLast && rangeSelects) {
            selectionMade = true;
            setFocus();
        }
        update();
    } else if (force) {
        update();
    }
}

void HistoryInnerBase::checkSelectingScroll(QPoint point) {
    if (!scrollArea) {
        return;
    }
    const int top = scrollArea->scrollTop();
    if (point.y() < top) {
        edgeScrollDelta = point.y() - top;
    } else if (point.y() >= top + scrollArea->height()) {
        edgeScrollDelta = point.y() - top - scrollArea->height() + 1;
    } else {
        edgeScrollDelta = 0;
    }
    if (edgeScrollDelta) {
        if (!edgeScrollTimer.isActive()) {
            edgeScrollTimer.start(kEdgeScrollIntervalMs);
        }
    } else {
        edgeScrollTimer.stop();
    }
}

void HistoryInnerBase::noSelectingScroll() { edgeScrollTimer.stop(); }

int HistoryInnerBase::edgeScrollTick(int delta) {
    return (delta > 0) ? qMin(delta * 3 / 20 + 1, kEdgeScrollCap)
                       : qMax(delta * 3 / 20 - 1, -kEdgeScrollCap);
}

void HistoryInnerBase::onScrollTimer() {
    if (scrollArea) {
        scrollArea->scrollToY(scrollArea->scrollTop() + edgeScrollTick(edgeScrollDelta));
    }
}

void HistoryInnerBase::onScrollerScrolled() {
    onListScroll();
    updateSelected();
}

void HistoryInnerBase::onScrollerGeometryChanged() {
    const QPoint cursor = QCursor::pos();
    if (pointerAction == PointerIdle && !touch.scrolling() &&
        !rect().contains(mapFromGlobal(cursor))) {
        return;
    }
    dragActionUpdate(cursor);
}

void HistoryInnerBase::onVisibleChanged() {
    QTimer::singleShot(0, this, &HistoryInnerBase::onListScroll);
}

void HistoryInnerBase::itemRemoved(HistoryItem *item) {
    if (selection.remove(item) && chatScreen) {
        chatScreen->updateTopBarSelection();
    }
    if (pointerAction == PointerIdle) {
        return;
    }
    if (item == pressItem) {
        dragActionCancel();
    }
    updateSelected();
    if (rangeFirst == item) {
        rangeFirst = nullptr;
    }
    if (rangeLast == item) {
        rangeLast = nullptr;
    }
    updateDragSelection(rangeFirst, rangeLast, rangeSelects, true);
}

void HistoryInnerBase::itemReplaced(HistoryItem *before, HistoryItem *after) {
    if (pressItem == before) {
        pressItem = after;
    }
    const auto i = selection.find(before);
    if (i != selection.end()) {
        const uint32 value = i.value();
        selection.erase(i);
        selection.insert(after, value);
    }
    if (rangeFirst == before) {
        rangeFirst = after;
    }
    if (rangeLast == before) {
        rangeLast = after;
    }
}

// ---- selection ----

void HistoryInnerBase::selectItem(HistoryItem *item) {
    if (selectionIsText()) {
        selection.clear();
    }
    if (selection.size() >= kMaxSelectedItems && !selection.contains(item)) {
        return;
    }
    selection.insert(item, FullItemSel);
    if (chatScreen) {
        chatScreen->updateTopBarSelection();
        chatScreen->update();
    }
}

void HistoryInnerBase::unselectItem(HistoryItem *item) {
    if (!selection.remove(item)) return;
    if (chatScreen) {
        chatScreen->updateTopBarSelection();
        chatScreen->update();
    }
    update();
}

void HistoryInnerBase::clearSelectedItems(bool onlyTextSelection) {
    if (!selection.isEmpty() && (!onlyTextSelection || selectionIsText())) {
        selection.clear();
        if (chatScreen) {
            chatScreen->updateTopBarSelection();
            chatScreen->update();
        }
    }
}

void HistoryInnerBase::clearSelectedOneItem(bool onlyTextSelection) {
    if (selection.isEmpty() || (onlyTextSelection && !selectionIsText())) {
        return;
    }
    HistoryItem *item = App::histItemById(App::contextItem());
    if (!item || !selection.remove(item)) {
        return;
    }
    if (chatScreen) {
        chatScreen->updateTopBarSelection();
        chatScreen->update();
    }
}

void HistoryInnerBase::fillSelectedItems(QMap<QString, HistoryItem *> &items, bool) const {
    if (!selectingItems()) {
        return;
    }
    for (auto i = selection.cbegin(); i != selection.cend(); ++i) {
        HistoryItem *item = i.key();
        if (isSelectableMessage(item)) {
            items.insert(item->uuid(), item);
        }
    }
}

void HistoryInnerBase::getSelectionState(int &selectedForForward, int &selectedForDelete) const {
    selectedForForward = selectedForDelete = 0;
    for (auto i = selection.cbegin(); i != selection.cend(); ++i) {
        if (i.key()->type() == HistoryItemMessage && i.value() == FullItemSel) {
            ++selectedForForward;
            if (i.key()->canDelete()) {
                ++selectedForDelete;
            }
        }
    }
    if (!selectedForForward && !selectedForDelete && !selection.isEmpty()) {
        selectedForForward = -1;
    }
}

bool HistoryInnerBase::canCopySelected() const { return !selection.isEmpty(); }

bool HistoryInnerBase::canDeleteSelected() const {
    if (!selectingItems()) {
        return false;
    }
    int forward = 0, forDelete = 0;
    getSelectionState(forward, forDelete);
    return forward == forDelete;
}

bool HistoryInnerBase::canSendMessages() const {
    if (!history) {
        return false;
    }
    Xmpp::Peer *peer = Xmpp::peerData()->peer(history->peerName());
    if (!peer) {
        return false;
    }
    if (!cSecurityMode() && peer->name() != Xmpp::customerServer()) {
        return false;
    }
    if (peer->isUser()) {
        return true;
    }
    if (peer->isGroup()) {
        return HistoryRights::maySendInGroup(static_cast<Xmpp::Group *>(peer),
                                             chatScreen && chatScreen->isInAttention());
    }
    return peer->isCustomerServer() || peer->isChannel() || peer->isBot();
}

void HistoryInnerBase::copySelectedText() {
    const QString text = getSelectedText();
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

void HistoryInnerBase::deleteMultiMessage() {
    if (chatScreen) {
        chatScreen->onDeleteSelected();
    }
}

// ---- presses, releases, clicks and keys ----

bool HistoryInnerBase::startCaret(uint16 symbol) {
    const uint32 caret = caretAt(symbol);
    if (caret == FullItemSel || selectingItems()) {
        return false;
    }
    if (!selection.isEmpty()) {
        repaintItem(selection.cbegin().key());
    }
    selection.clear();
    selection.insert(pressItem, caret);
    return true;
}

void HistoryInnerBase::dragActionStart(const QPoint &screenPos, Qt::MouseButton button) {
    dragActionUpdate(screenPos);
    if (button != Qt::LeftButton) {
        return;
    }
    if (App::pressedItem() != App::hoveredItem()) {
        repaintItem(App::pressedItem());
        App::pressedItem(App::hoveredItem());
        repaintItem(App::pressedItem());
    }
    if (textlnkDown() != textlnkOver()) {
        repaintItem(App::pressedLinkItem());
        textlnkDown(textlnkOver());
        App::pressedLinkItem(App::hoveredLinkItem());
        repaintItem(App::pressedLinkItem());
        repaintItem(App::pressedItem());
    }

    pointerAction = PointerIdle;
    pressItem = App::histItemById(App::mousedItem());
    pressPoint = pressItem ? mapMouseToItem(mapFromGlobal(screenPos), pressItem) : QPoint();
    HistoryListHost *host = historyListHost();
    pressActivatedWindow = host && host->takeInactivePress();

    const bool onBubble = !App::hoveredItem().isEmpty();
    if (textlnkDown()) {
        pointerAction = PointerDragArmed;
    } else if (selectingItems()) {
        if (pressItem && selection.contains(pressItem) && onBubble) {
            pointerAction = PointerDragArmed;
        } else if (!pressActivatedWindow) {
            pointerAction = PointerSelectArmed;
        }
    }
    if (pointerAction == PointerIdle && pressItem) {
        uint16 symbol = 0;
        bool after = false, upon = false;
        if (multiClickTimer.isActive() &&
            (screenPos - multiClickPoint).manhattanLength() < QApplication::startDragDistance()) {
            pressItem->getSymbol(symbol, after, upon, pressPoint.x(), pressPoint.y());
            if (upon && startCaret(symbol)) {
                pressSymbol = symbol;
                pointerAction = PointerSelecting;
                selectGranularity = TextSelectParagraphs;
                dragActionUpdate(pointerScreenPos);
                multiClickTimer.start(QApplication::doubleClickInterval());
            }
        } else if (onBubble) {
            pressItem->getSymbol(symbol, after, upon, pressPoint.x(), pressPoint.y());
        }
        if (selectGranularity != TextSelectParagraphs) {
            if (onBubble) {
                pressSymbol = symbol;
                const bool onSelection = upon && selectionIsText() &&
                                         selection.cbegin().key() == pressItem &&
                                         rangeFrom(selection.cbegin().value()) <= pressSymbol &&
                                         pressSymbol < rangeTo(selection.cbegin().value());
                if (onSelection) {
                    pointerAction = PointerDragArmed;
                } else if (!pressActivatedWindow) {
                    if (hoverCursorState == HistoryInDateCursorState) {
                        pointerAction = PointerDragArmed;
                    } else {
                        if (after && pressSymbol < 0xFFFF) {
                            ++pressSymbol;
                        }
                        if (startCaret(pressSymbol)) {
                            pointerAction = PointerSelecting;
                            repaintItem(pressItem);
                        } else {
                            pointerAction = PointerSelectArmed;
                        }
                    }
                }
            } else if (!pressActivatedWindow) {
                pointerAction = PointerSelectArmed;
            }
        }
    }
    if (!pressItem) {
        pointerAction = PointerIdle;
    } else if (pointerAction == PointerIdle) {
        pressItem = nullptr;
    }
}

void HistoryInnerBase::dragActionFinish(const QPoint &screenPos, Qt::MouseButton button) {
    dragActionUpdate(screenPos);

    TextLinkPtr activate;
    if (textlnkOver() && textlnkOver() == textlnkDown() && pointerAction != PointerDragging) {
        activate = textlnkDown();
        if (pointerAction == PointerDragArmed && !pressActivatedWindow && selectingItems() &&
            button != Qt::RightButton &&
            togglesSelection(activate, App::histItemById(App::pressedLinkItem()))) {
            activate.reset();
        }
    }
    if (textlnkDown()) {
        repaintItem(App::pressedLinkItem());
        textlnkDown(TextLinkPtr());
        App::pressedLinkItem(QString());
        if (!textlnkOver() && cursorShape != Qt::ArrowCursor) {
            cursorShape = Qt::ArrowCursor;
            setCursor(Qt::ArrowCursor);
        }
    }
    repaintItem(App::pressedItem());
    App::pressedItem(QString());
    selectionMade = false;

    if (activate) {
        dragActionCancel();
        activate->onClick(button);
        return;
    }
    if (pointerAction == PointerSelectArmed && !pressActivatedWindow && selectingItems()) {
        if (selection.contains(pressItem)) {
            selection.remove(pressItem);
        } else if (isSelectableMessage(pressItem) && selection.size() < kMaxSelectedItems) {
            selection.insert(pressItem, FullItemSel);
        }
        repaintItem(pressItem);
    } else if (pointerAction == PointerDragArmed && !pressActivatedWindow &&
               button != Qt::RightButton) {
        const auto i = selection.constFind(pressItem);
        if (i != selection.cend() && i.value() == FullItemSel) {
            selection.remove(pressItem);
            repaintItem(pressItem);
        } else if (i == selection.cend() && isSelectableMessage(pressItem) && selectingItems()) {
            if (selection.size() < kMaxSelectedItems) {
                selection.insert(pressItem, FullItemSel);
            }
            repaintItem(pressItem);
        } else {
            selection.clear();
            update();
        }
    } else if (pointerAction == PointerSelecting) {
        if (rangeFirst && rangeLast) {
            applyDragSelection(&selection);
            rangeFirst = rangeLast = nullptr;
        } else if (!selection.isEmpty() && !pressActivatedWindow) {
            const uint32 value = selection.cbegin().value();
            if (isTextRange(value) && rangeFrom(value) == rangeTo(value)) {
                selection.clear();
                if (HistoryListHost *host = historyListHost()) {
                    host->setInnerFocus();
                }
            }
        }
    }
    pointerAction = PointerIdle;
    selectGranularity = TextSelectSymbols;
    noSelectingScroll();
    if (chatScreen) {
        chatScreen->updateTopBarSelection();
    }
}

void HistoryInnerBase::mousePressEvent(QMouseEvent *e) {
    if (contextMenu) {
        e->accept();
        return;
    }
    HistoryItem *item = itemByPoint(e->pos());
    App::mousedItem(item ? item->uuid() : QString());
    if (e->button() == Qt::LeftButton && isCardMessage(item) && selection.isEmpty()) {
        const QPoint inItem = mapMouseToItem(e->pos(), item);
        if (item->hasPoint(inItem.x(), inItem.y())) {
            cardPress(item, inItem);
            return;
        }
    }
    dragActionStart(e->globalPos(), e->button());
}

void HistoryInnerBase::cardPress(HistoryItem *item, QPoint inItem) {
    // The card's JSON comes from the peer: anything but an object with a string "name" is
    // not a card to act on.
    const QJsonDocument document = QJsonDocument::fromJson(item->message()->content().toUtf8());
    if (!document.isObject() || !document.object().value(QStringLiteral("name")).isString()) {
        return;
    }
    const QString name = document.object().value(QStringLiteral("name")).toString();
    HistoryListHost *host = historyListHost();
    if (name.isEmpty() || !host) {
        return;
    }
    if (name == Xmpp::selfName()) {
        host->showSelfCardHintLayer();
        return;
    }
    if (Xmpp::Peer::checkNameIsUser(name)) {
        host->searchCardPeer(HistoryListHost::CardPeer::User, name);
    } else if (Xmpp::Peer::checkNameIsGroup(name)) {
        host->searchCardPeer(HistoryListHost::CardPeer::Group, name);
    } else if (Xmpp::Peer::checkNameIsBot(name)) {
        host->searchCardPeer(HistoryListHost::CardPeer::Bot, name);
    } else if (Xmpp::Peer::checkNameIsChannel(name)) {
        host->searchCardPeer(HistoryListHost::CardPeer::Channel, name);
    }
    Xmpp::Peer *peer = Xmpp::peerData()->peer(name);
    if (!peer) {
        return;
    }
    const int width = history ? history->getWidth() : 0;
    const Xmpp::Message *message = item->message();
    if (inItem.x() > width - st::msgMargin.right() && inItem.x() < width && item->out() &&
        message->chatType() == Xmpp::Message::GroupChat &&
        message->readState() == Xmpp::Message::groupSomeoneRead) {
        return;
    }
    if (Xmpp::Peer::checkNameIsGroup(name) && Xmpp::peerData()->groupIsDissolution(name)) {
        host->showGroupNotFound();
    } else {
        host->showPeerProfile(peer);
    }
}

void HistoryInnerBase::mouseReleaseEvent(QMouseEvent *e) {
    if (!rect().contains(e->pos())) {
        leaveEvent(e);
    }
    dragActionFinish(e->globalPos(), e->button());
}

void HistoryInnerBase::mouseMoveEvent(QMouseEvent *e) {
    if (!(e->buttons() & (Qt::LeftButton | Qt::MiddleButton)) &&
        (textlnkDown() || pointerAction != PointerIdle)) {
        mouseReleaseEvent(e);
    }
    HistoryItem *item = itemByPoint(e->pos());
    if (isCardMessage(item)) {
        const QPoint inItem = mapMouseToItem(e->pos(), item);
        setCursor(item->hasPoint(inItem.x(), inItem.y()) ? Qt::PointingHandCursor
                                                         : Qt::ArrowCursor);
    }
    dragActionUpdate(e->globalPos());
}

void HistoryInnerBase::mouseDoubleClickEvent(QMouseEvent *e) {
    if (!history) {
        return;
    }
    const bool textRunning = (pointerAction == PointerSelecting) && selectionIsText();
    const bool idleFree = (pointerAction == PointerIdle) && !selectingItems();
    if (pressItem && selectGranularity == TextSelectSymbols && (textRunning || idleFree)) {
        uint16 symbol = 0;
        bool after = false, upon = false;
        pressItem->getSymbol(symbol, after, upon, pressPoint.x(), pressPoint.y());
        if (!upon) {
            return;
        }
        pressSymbol = symbol;
        selectGranularity = TextSelectWords;
        if (pointerAction == PointerIdle) {
            pointerAction = PointerSelecting;
            if (!selection.isEmpty()) {
                repaintItem(selection.cbegin().key());
            }
            selection.clear();
            selection.insert(pressItem, caretAt(symbol));
        }
        mouseMoveEvent(e);
        multiClickPoint = e->globalPos();
        multiClickTimer.start(QApplication::doubleClickInterval());
    } else {
        mousePressEvent(e);
    }
}

void HistoryInnerBase::enterEvent(QEvent *e) { QWidget::enterEvent(e); }

void HistoryInnerBase::leaveEvent(QEvent *e) {
    if (textlnkOver()) {
        repaintItem(App::hoveredItem());
        repaintItem(App::hoveredLinkItem());
        setTextlnkOver(TextLinkPtr());
        App::hoveredLinkItem(QString());
        App::hoveredItem(QString());
        if (!textlnkDown() && cursorShape != Qt::ArrowCursor) {
            cursorShape = Qt::ArrowCursor;
            setCursor(Qt::ArrowCursor);
        }
    }
    QWidget::leaveEvent(e);
}

void HistoryInnerBase::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    updateSelected();
}

void HistoryInnerBase::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        if (chatScreen) {
            chatScreen->onListEscapePressed();
        }
    } else if (e == QKeySequence::Copy && !selection.isEmpty()) {
        copySelectedText();
    } else if (e == QKeySequence::Delete) {
        int forward = 0, forDelete = 0;
        getSelectionState(forward, forDelete);
        if (forward > 0 && forward == forDelete) {
            deleteMultiMessage();
        }
    } else {
        e->ignore();
    }
}

// ---- touch and tips ----

bool HistoryInnerBase::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (touch.touchEvent(static_cast<QTouchEvent *>(e))) {
            return true;
        }
        break;
    default: break;
    }
    return QWidget::event(e);
}

void HistoryInnerBase::showTouchContextMenu(const QPoint &screenPos) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, mapFromGlobal(screenPos), screenPos);
    showContextMenu(&e, true);
}

int HistoryInnerBase::scrollTop() const { return scrollArea ? scrollArea->scrollTop() : 0; }

int HistoryInnerBase::scrollTopMax() const { return scrollArea ? scrollArea->scrollTopMax() : 0; }

void HistoryInnerBase::scrollToY(int y) {
    if (scrollArea) {
        scrollArea->scrollToY(y);
    }
}

void HistoryInnerBase::onShowLinkTip() {
    const int d = QApplication::startDragDistance();
    const QPoint local = mapFromGlobal(pointerScreenPos);
    const QRect keep(local.x() - d, local.y() - d, 2 * d, 2 * d);
    const TextLinkPtr link = textlnkOver();
    if (link && !link->fullDisplayed()) {
        QToolTip::showText(pointerScreenPos, link->readable(), this, keep);
    } else if (hoverCursorState == HistoryInDateCursorState && pointerAction == PointerIdle) {
        if (const HistoryItem *item = App::histItemById(App::hoveredItem())) {
            QToolTip::showText(pointerScreenPos, langLongDateTimeText(item->date()), this, keep);
        }
    }
}
