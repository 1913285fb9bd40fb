#include "history/HistoryInner.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/HistoryListContent.h"
#include "history/HistoryListPlacement.h"
#include "history/HistoryListTraffic.h"
#include "history/HistoryRights.h"
#include "history/HistoryWidgetBase.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"
#include "ui/widgets/twidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPaintEvent>

#include <climits>

namespace Placement = HistoryListPlacement;
namespace Geometry = HistoryListGeometry;

namespace {

int padding() { return int(st::historyPadding); }

} // namespace

HistoryInner::HistoryInner(HistoryWidgetBase *chatScreen, ScrollArea *scrollArea, History *history)
    : HistoryInnerBase(chatScreen, scrollArea, history), loader(history, this) {
    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
    setMouseTracking(true);
    cleanUnread();
}

HistoryInner::~HistoryInner() {
    readReport.timer()->stop();
    delete contextMenu;
    contextMenu = nullptr;
    pointerAction = PointerIdle;
}

bool HistoryInner::isActive() const { return loader.isActive(); }

int HistoryInner::scrollTopNow() const { return scrollArea ? scrollArea->scrollTop() : 0; }

int HistoryInner::scrollTopMaxNow() const { return scrollArea ? scrollArea->scrollTopMax() : 0; }

int HistoryInner::currentTopOffset() const {
    return Placement::topOffset(scrollArea ? scrollArea->height() : 0,
                                history ? history->getHeight() : 0, padding());
}

// ---- positioning ----

void HistoryInner::readyToShowAt(const QString &uid) {
    showAtMsgUid = uid;
    if (history && history->isReadyFor(uid)) {
        historyFirstLoaded();
        recountMsgHeight(nullptr);
        // A chat never scrolled keeps the largest int as its saved scroll top: the distance
        // is then hugely negative and the target lands at the end.
        updateListViewSize(
            true, true, uid.isEmpty(), false,
            Placement::savedDistance(history->getHeight(), history->getLastScrollTop()));
        showAtMsgUID(showAtMsgUid);
        onScrollerScrolled();
        if (chatScreen) chatScreen->doneShow();
    } else {
        showAtMsgUid.clear();
        firstLoadMessages();
    }
    if (chatScreen) emit chatScreen->historyShown(history, showAtMsgUid);
}

void HistoryInner::showAtMsgUID(const QString &uid) {
    if (!history) return;
    if (history->isReadyFor(uid)) {
        clearDelayedShowAt();
        setMsgUid(uid);
        scrollToItem(uid.isEmpty() ? nullptr : App::histItemById(history->peerName(), uid));
    } else {
        delayedShowAt(uid);
    }
}

void HistoryInner::delayedShowAt(const QString &uid) {
    if (!history || uid.isEmpty()) return;
    // A message the registry does not know, or one the server never numbered, cannot be
    // paged in: the view stays.
    const Xmpp::Message *message = Xmpp::messageData()->message(uid);
    if (!message || message->seqNo() <= 0) return;
    delayedShowAtMsgUid = uid;
    if (!scrollArea) return;
    if (scrollTopNow() == 0) {
        // Already at the top: no scroll will come to ask for the older page.
        onListScroll();
    } else {
        scrollArea->scrollToY(0);
    }
}

void HistoryInner::clearDelayedShowAt() { delayedShowAtMsgUid.clear(); }

void HistoryInner::fastShowAtEnd() {
    if (!history) return;
    history->getReadyFor(QString());
    setMsgUid(QString());
    if (history->isReadyFor(QString())) {
        if (scrollArea) scrollArea->scrollToY(INT_MAX);
    } else {
        firstLoadMessages();
    }
}

void HistoryInner::scrollToItem(HistoryItem *item) {
    const int top = itemTop(item);
    if (top >= 0 && scrollArea) scrollArea->scrollToY(top);
}

void HistoryInner::setMsgUid(const QString &uid) {
    if (uid == showAtMsgUid) return;
    const QString previous = showAtMsgUid;
    showAtMsgUid = uid;
    // The chat list marks a searched message by this uid.
    if (HistoryListContent *content = historyListContent()) {
        content->dlgUpdatedByUid(history, previous);
    }
}

// ---- layout and loading ----

int HistoryInner::recountMsgHeight(HistoryItem *item) {
    if (!history) return 0;
    int s = history->getLastScrollTop();
    const int before = historyTop;
    history->geomResize(scrollArea ? scrollArea->width() : width(), &s, item);
    return Placement::relaidScrollTop(s, before, currentTopOffset());
}

// The first flag that is set decides where the view goes: keepDistance keeps the distance from
// the bottom; restore keeps the end when at the bottom, else the distance (never above the
// top); toUnreadBar moves a view at the bottom to the unread bar; otherwise a view at the
// bottom stays at the end and any other stays.
void HistoryInner::updateListViewSize(bool keepDistance, bool restore, bool atBottom,
                                      bool toUnreadBar, qint64 distance) {
    if (!history || !scrollArea) return;
    historyTop = currentTopOffset();
    const int h = Placement::listHeight(history->getHeight(), padding(), historyTop);
    if (width() != scrollArea->width() || height() != h) {
        resize(scrollArea->width(), h);
        dragActionUpdate(QCursor::pos());
    } else {
        update();
    }
    const Placement::ViewTarget target = Placement::placeView(
        {keepDistance, restore, atBottom, toUnreadBar}, h, distance, history->getUnreadBar());
    switch (target.kind) {
    case Placement::ViewTarget::Stay: break;
    case Placement::ViewTarget::ScrollTo: scrollArea->scrollToY(target.y); break;
    case Placement::ViewTarget::ToUnreadBar: scrollToItem(history->getUnreadBar()); break;
    }
}

void HistoryInner::updateHistory() {
    if (!history) return;
    const qint64 d = qint64(height()) - scrollTopNow();
    const bool b = Placement::atBottom(scrollTopNow(), scrollTopMaxNow());
    countHistoryShowFromUnread();
    const HistoryItem *from = history->getShowFrom();
    if (from && from->block() && !history->getUnreadBar()) {
        const qint64 top = Placement::itemTopAtEnd(height(), history->getHeight(), padding(),
                                                   from->block()->y, from->y());
        if (Placement::wantsUnreadBar(top, scrollTopMaxNow(), int(st::unreadBarHeight))) {
            history->addUnreadBar();
        }
    }
    recountMsgHeight(nullptr);
    updateListViewSize(false, false, b, true, d);
}

void HistoryInner::updateMsg(const HistoryItem *item) {
    if (!item || item->detached() || item->history() != history) return;
    update(0, itemTop(item), width(), item->height());
}

void HistoryInner::firstLoadMessages() {
    if (!loader.canLoad(HistoryPageLoader::Page::First)) return;
    setMsgUid(QString());
    if (!loader.loadFirst()) return;
    current = Geometry::Cursor();
}

void HistoryInner::loadMessages() { loader.loadOlder(); }

void HistoryInner::loadMessagesDown() { loader.loadNewer(); }

void HistoryInner::historyFirstLoaded() { countHistoryShowFromUnread(); }

void HistoryInner::countHistoryShowFromUnread() {
    if (!history) return;
    if (history->getUnreadCount() > 0) {
        history->updateShowFrom();
    } else {
        history->setShowFrom(nullptr);
    }
}

void HistoryInner::checkActivation() {
    if (history && history->loadedAtBottom()) {
        if (TWindow *window = App::wnd()) window->checkHistoryActivation();
    }
}

void HistoryInner::firstPageLoaded(const QString &peer, const QVector<QString> &uids) {
    HistoryPageLoader::mergeOlder(history, peer, uids);
    historyFirstLoaded();
    recountMsgHeight(nullptr);
    updateListViewSize(true, true, true, history->getUnreadBar(), 0);
    if (chatScreen) chatScreen->doneShow();
    // A chat whose stored history fits the view (none at all, a few tips) cannot be scrolled
    // to its top: it asks the server for what lies below at once.
    if (history->loadedAtTop()) onListScroll();
}

void HistoryInner::olderPageLoaded(const QString &peer, const QVector<QString> &uids) {
    // Taken before the page goes in above: the rows on screen keep their distance from the
    // bottom, so they do not move.
    const qint64 d = qint64(height()) - scrollTopNow();
    const bool b = Placement::atBottom(scrollTopNow(), scrollTopMaxNow());
    HistoryPageLoader::mergeOlder(history, peer, uids);
    recountMsgHeight(nullptr);
    updateListViewSize(false, true, b, false, d);
    const QString delayed = delayedShowAtMsgUid;
    clearDelayedShowAt();
    if (!delayed.isEmpty()) showAtMsgUID(delayed);
    checkActivation();
    // A view still near the top asks the server at once.
    if (history->loadedAtTop()) onListScroll();
}

void HistoryInner::newerPageLoaded(const QString &peer, const QVector<QString> &uids) {
    const qint64 d = qint64(height()) - scrollTopNow();
    const bool b = Placement::atBottom(scrollTopNow(), scrollTopMaxNow());
    HistoryPageLoader::mergeNewer(history, peer, uids);
    recountMsgHeight(nullptr);
    updateListViewSize(false, false, b, false, d);
    checkActivation();
}

void HistoryInner::onListScroll() {
    App::checkImageCacheSize();
    if (chatScreen) chatScreen->updateToEndVisibility();
    if (!scrollArea) return;
    const Placement::ScrollLoads loads =
        Placement::scrollLoads(scrollTopNow(), scrollTopMaxNow(), scrollArea->height());
    if (loads.newer) loadMessagesDown();
    if (loads.older) loadMessages();
    updateSelected();
}

// ---- read report ----

void HistoryInner::cleanUnread() { readReport.cleanUnread(history); }

// ---- geometry ----

void HistoryInner::adjustCurrent(int y) const {
    Geometry::adjustCurrent(history, historyTop, y, &current);
}

HistoryItem *HistoryInner::itemByPoint(QPoint point) const {
    if (!history || history->isEmpty()) return nullptr;
    adjustCurrent(point.y());
    return Geometry::itemAt(history, current);
}

QPoint HistoryInner::mapMouseToItem(QPoint point, const HistoryItem *item) const {
    if (!history) return QPoint();
    return Geometry::mapToItem(point, item, height(), history->getHeight(), padding());
}

HistoryItem *HistoryInner::prevItem(HistoryItem *item) const {
    return Geometry::prevItem(history, item);
}

HistoryItem *HistoryInner::nextItem(HistoryItem *item) const {
    return Geometry::nextItem(history, item);
}

void HistoryInner::applyDragSelection(SelectedItems *toItems) const {
    Geometry::applyDragSelection(history, rangeFirst, rangeLast, rangeSelects, toItems);
}

int HistoryInner::itemTop(const HistoryItem *item) const {
    if (!item || item->detached() || item->history() != history) return -1;
    return historyTop + item->block()->y + item->y();
}

// A text range: exactly that text. Whole messages: one entry per attached message that is not
// a contact card, "Name, [yyyy.MM.dd hh:mm]\n" and its text, top to bottom, joined by an empty
// line. A range being dragged counts as applied.
QString HistoryInner::getSelectedText() const {
    SelectedItems copy = selection;
    if (pointerAction == PointerSelecting && rangeFirst && rangeLast) {
        applyDragSelection(&copy);
    }
    if (copy.isEmpty()) return QString();
    if (copy.cbegin().value() != FullItemSel) {
        return copy.cbegin().key()->selectedText(copy.cbegin().value());
    }
    QMap<qint64, QString> entries;
    for (auto i = copy.cbegin(); i != copy.cend(); ++i) {
        const HistoryItem *item = i.key();
        if (item->detached() || (item->message() && item->message()->isCardMessage())) continue;
        const QString name = item->from() ? item->from()->displayName() : QString();
        entries.insert(qint64(item->block()->y) + item->y(),
                       name + item->date().toString(QStringLiteral(", [yyyy.MM.dd hh:mm]\n")) +
                           item->selectedText(FullItemSel));
    }
    return QStringList(entries.values()).join(QStringLiteral("\n\n"));
}

// ---- painting ----

void HistoryInner::paintEvent(QPaintEvent *e) {
    if (TWindow *window = App::wnd()) {
        if (window->contentOverlapped(this, e)) return;
    }
    if (!App::main()) return;
    Painter p(this);
    const QRect r = e->rect();
    if (r != rect()) p.setClipRect(r);
    if (!history || history->isEmpty()) {
        const QPixmap *dog = cChatDogImage();
        if (dog && !dog->isNull()) {
            const QSize picture(st::msgDogImg.pxWidth(), st::msgDogImg.pxHeight());
            p.drawPixmap(Geometry::emptyPicturePosition(size(), picture), *dog);
        }
        return;
    }
    const Geometry::PaintWalk walk =
        Geometry::paintWalk(history, historyTop, r, &current, selection, rangeFirst, rangeLast,
                            rangeSelects, [&p](HistoryItem *item, uint32 sel, int y) {
                                p.translate(0, y);
                                item->draw(p, sel);
                                p.translate(0, -y);
                            });
    Xmpp::Peer *peer = history->getPeer();
    if (!walk.topUid.isEmpty() && !walk.bottomUid.isEmpty() && peer && !peer->isCustomerServer()) {
        historyListTraffic()->requestChatMsgStatus(peer, walk.topUid, walk.bottomUid);
    }
}

// ---- keys, drag-out, menu ----

void HistoryInner::keyPressEvent(QKeyEvent *e) {
    HistoryInnerBase::keyPressEvent(e);
    HistoryListContent *content = historyListContent();
    if (!history || !content || !content->hasForwardingItems()) return;
    if (e->key() != Qt::Key_Enter && e->key() != Qt::Key_Return) return;
    Xmpp::Peer *peer = history->getPeer();
    if (!peer || !peer->isGroup()) return;
    auto *group = static_cast<Xmpp::Group *>(peer);
    if (!group->voiceState()) return;
    bool asAttention = chatScreen && chatScreen->isInAttention();
    if (asAttention) {
        chatScreen->hideAttention(false);
        if (!HistoryRights::attentionOnSend(group)) asAttention = false;
    }
    e->accept();
    content->finishForwarding(history, false, asAttention);
}
