/*
 * Joins a list of files, a scroll area around it and, in the personal cloud, a category column
 * with a search field into one screen. The list holds the rows, the selection and the shown kind
 * and category; this code lays it out, scrolls it and asks it for more pages. The list reports
 * counts and selection changes back through the host methods, which pass them to the column and
 * the top bar. A show goes through fastShow or animShow and finishes in doneShow, which sets the
 * scroll top chosen earlier. A change of kind or category runs inside switchShown.
 */
#include "main/overview/overviewwidget.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "main/mainplaceholders.h"
#include "main/mainwidget.h"
#include "main/overview/overviewpinner.h"
#include "main/overview/overviewtypeinner.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/scrollarea.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

// The list receives this screen as its host before the column, the search field and the shadows
// exist, so it must not call the host while it is being constructed. The slide's callbacks
// likewise use members that are set later and may only run once construction is over.
OverviewWidget::OverviewWidget(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType,
                               qint64 category)
    : MainOverview(parent),
      _content(parent),
      _scroll(new ScrollArea(this, st::setScroll, true)),
      // Every kind opens on the files: the other kinds have no rows of their own here.
      _inner(new OverviewInner(this, _scroll, peer, OverviewFiles, category)),
      _slide(
          this, [this] { return _content ? _content->topBar() : nullptr; },
          [this] {
              // Brings back what animShow hid. doneShow has to come before the last two calls:
              // activate gives the focus to the list only when its scroll area is visible, and
              // onScroll returns at once while it is hidden.
              _sideShadow->setVisible(cWideMode());
              _topShadow->show();
              doneShow();
              activate();
              onScroll();
          }),
      _sideShadow(new PlainShadow(this, st::shadowColor)),
      _topShadow(new PlainShadow(this, st::shadowColor)),
      _typeScroll(new ScrollArea(this, st::setScroll, true)),
      _typeInner(new OverViewTypeInner({[this](qint64 id) { switchInnerCategory(id); },
                                        [this](const QVector<int> &seqNos, qint64 to, qint64 from) {
                                            _inner->moveCategoryMsgs(seqNos, to, from);
                                        },
                                        // What a drop of the list's drag files.
                                        [this] { return _inner->selectedSeqNos(); }},
                                       category)),
      _search(new FlatInput(this, st::dlgFilter, lang(lng_overview_type_search_ph))),
      _header(kindHeader(OverviewFiles)) {
    _inner->move(0, 0);
    _scroll->setWidget(_inner);
    _scroll->move(0, 0);
    _scroll->show();
    _sideShadow->setVisible(cWideMode());
    _typeScroll->setWidget(_typeInner);
    _typeScroll->setFocusPolicy(Qt::NoFocus);
    _typeScroll->move(0, st::overviewTypeInnerSearchHeight);
    // Column and field stay hidden until doneShow finds the cloud layout, so other chats never
    // show them.
    _typeScroll->hide();
    _search->hide();
    connect(_scroll, &ScrollArea::scrolled, this, &OverviewWidget::onScroll);
    connect(_scroll, &ScrollArea::scrolled, _inner, &OverviewInner::onUpdateSelected);
    connect(&_scrollTimer, &QTimer::timeout, this, &OverviewWidget::onScrollTimer);
    connect(_search, &FlatInput::changed, this, &OverviewWidget::onFilterUpdate);
}

// Worked out from the list's present state at each call, not stored, so the answer can change with
// a category switch.
bool OverviewWidget::cloudLayout() const {
    Xmpp::Peer *shown = _inner->peer();
    return shown && _inner->selfChat() && _inner->currentCategory() != -3;
}

// The minimum plus a fifth of what is left after that minimum and one normal file row. With a
// minimum of 200 and a row of 400, a screen of 1100 would give 200 + 500 * 0.2 = 300. On a narrow
// screen the remainder turns negative and the bound lifts the result back to the minimum.
int OverviewWidget::columnWidth(int screenWidth) {
    const int min = st::overviewTypeInnerMinWidth, max = st::overviewTypeInnerMaxWidth;
    const int w = int(min + (screenWidth - min - int(st::overviewNodeNormalFileWidth)) * 0.2);
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires.
    return qBound(min, w, qMax(min, max));
}

// List and column change together inside switchShown, so the column's current category matches the
// list when the scroll signals are connected again.
void OverviewWidget::switchInnerCategory(qint64 category) {
    switchShown([&] {
        _inner->switchCategory(category);
        _typeInner->setCurrentCategory(category);
    });
    // A search that runs goes on in the new category.
    if (_inSearch) _inner->search(_search->getLastText());
    // Asked however many rows remain, whereas onScroll asks only when few are left below.
    _inner->preloadMore();
    update();
}

// The flag is set before the list searches, so a list that asks inSearch() meanwhile gets the new
// state. An emptied field is passed on as well, which is how the list learns that the search
// ended.
void OverviewWidget::onFilterUpdate() {
    const QString text = _search->getLastText();
    _inSearch = !text.isEmpty();
    _inner->search(text);
    _typeInner->update();
}

// The scroll top is applied at every call, but the part after the check runs once per showing: a
// second fastShow does not load the categories again, while animShow clears _shown and so makes it
// run anew.
void OverviewWidget::doneShow() {
    _scroll->show();
    _scroll->scrollToY(_scrollSetAfterShow, -1);
    if (_shown) return;
    _shown = true;
    onUpdatePinner();
    if (cloudLayout()) {
        _typeScroll->show();
        _typeInner->show();
        _search->show();
        _typeInner->doneShow();
    }
}

OverviewWidget::~OverviewWidget() {
    // The list may be inside one of its own slots (a row that opened another page).
    _scroll->takeWidget();
    // Without a parent the list is not deleted along with this widget's children; deleteLater
    // frees it from the event loop, after any slot of its own has returned.
    _inner->setParent(nullptr);
    _inner->hide();
    _inner->deleteLater();
    // A scroll area lets its content go alive: the column, which answers every category
    // result of the session, would go on calling into this screen's list after it is gone.
    _typeScroll->takeWidget();
    delete _typeInner;
}

Xmpp::Peer *OverviewWidget::peer() const { return _inner->peer(); }

int OverviewWidget::lastScrollTop() const { return _scroll->scrollTop(); }

MediaOverviewType OverviewWidget::type() const { return _inner->type(); }

// Files, and any kind without a case of its own, get the files header.
QString OverviewWidget::kindHeader(MediaOverviewType type) {
    switch (type) {
    case OverviewPhotos: return lang(lng_profile_photos_header);
    case OverviewVideos: return lang(lng_profile_videos_header);
    case OverviewSongs: return lang(lng_profile_songs_header);
    case OverviewVoiceMessages: return lang(lng_profile_audios_header);
    case OverviewLinks: return lang(lng_profile_shared_links_header);
    default: break;
    }
    return lang(lng_profile_files_header);
}

void OverviewWidget::switchShown(const std::function<void()> &change) {
    // What is shown now starts at its top with nothing selected in the top bar; the scroll
    // back to the top is no scroll of the reader's, so the list's hover and paging wait for it.
    disconnect(_scroll, &ScrollArea::scrolled, this, &OverviewWidget::onScroll);
    disconnect(_scroll, &ScrollArea::scrolled, _inner, &OverviewInner::onUpdateSelected);
    _inner->setSelectMode(false);
    change();
    noSelectingScroll();
    if (_content && _content->topBar()) _content->topBar()->showSelected(0, false, true);
    // Read after the change, so the top bar reflects the selection of what is shown now.
    updateTopBarSelection();
    scrollReset();
    connect(_scroll, &ScrollArea::scrolled, this, &OverviewWidget::onScroll);
    connect(_scroll, &ScrollArea::scrolled, _inner, &OverviewInner::onUpdateSelected);
    // Called by hand because the move to the top went unheard; it asks for a page if the new rows
    // are few.
    onScroll();
    activate();
    if (_content && _content->topBar()) _content->topBar()->update();
}

// The count is left alone: title() leaves it out for the other kinds and shows it again on the
// return to the files.
void OverviewWidget::switchType(MediaOverviewType type) {
    switchShown([&] {
        _inner->switchType(type);
        _header = kindHeader(type);
    });
}

void OverviewWidget::scrollReset() { _scroll->scrollToY(0, -1); }

qint64 OverviewWidget::category() const { return _inner->currentCategory(); }

void OverviewWidget::clear() {}

void OverviewWidget::topBarClick() {
    if (_content) _content->showBackFromStack();
}

void OverviewWidget::updateWideMode() { _sideShadow->setVisible(cWideMode()); }

// During a slide the scroll area is hidden, so the screen itself holds the focus until the slide's
// end calls this again and hands it to the list.
void OverviewWidget::activate() {
    if (!_scroll->isHidden()) {
        _inner->setFocus();
    } else {
        setFocus();
    }
}

int OverviewWidget::countBestScroll() const {
    const int bottom = _scroll->scrollTopMax();
    const MediaOverviewType kind = _inner->type();
    if (kind == OverviewLinks) return 0;
    if (kind != OverviewSongs) return bottom;
    AudioPlayer *player = audioPlayer();
    if (!player) return bottom;
    SongMsgUid song;
    player->currentState(&song, nullptr, nullptr, nullptr, nullptr);
    // A negative top stands for no song to centre on, and the list then opens at the bottom.
    const int top = song ? _inner->itemTop(song.msgUuid) : -1;
    if (top < 0) return bottom;
    const int row = st::mediaPadding.top() + st::mediaThumbSize + st::mediaPadding.bottom();
    // Half of the space the row leaves free goes above it. For a view 600 high, a row of 60 and a
    // top of 1000, that is 1000 - 270 = 730, kept between the top and the furthest scroll
    // position.
    return qBound(0, top - (_scroll->height() - row) / 2, bottom);
}

// The pointer is only stored and the destructor does not delete it, so it must stay valid for as
// long as layouts run. The event handler can be called with null because it ignores its argument.
void OverviewWidget::setPinner(OverViewPinner *pinner) {
    _pinner = pinner;
    resizeEvent(nullptr);
}

// The layout comes before countBestScroll, which depends on the height of the view and the scroll
// range. A negative scroll top means that none was kept; zero is a real position.
void OverviewWidget::fastShow(bool, int lastScrollTop) {
    _slide.stop();
    show();
    resizeEvent(nullptr);
    _scrollSetAfterShow = lastScrollTop >= 0 ? lastScrollTop : countBestScroll();
    doneShow();
    _inner->preloadMore();
    activate();
}

void OverviewWidget::animShow(const QPixmap &previousContent, const QPixmap &previousTopBar,
                              bool back, int scrollTop) {
    resizeEvent(nullptr);
    _scroll->scrollToY(scrollTop >= 0 ? scrollTop : countBestScroll(), -1);
    _slide.start(previousContent, previousTopBar, back);
    // Read back instead of reusing the argument, so doneShow later restores the position the
    // scroll area really took.
    _scrollSetAfterShow = _scroll->scrollTop();
    _scroll->hide();
    _topShadow->hide();
    _typeScroll->hide();
    _search->hide();
    // Makes doneShow go through its first-show part again when the slide ends, which shows the
    // column and the field hidden above.
    _shown = false;
    show();
    if (MainTopBar *bar = _content ? _content->topBar() : nullptr) bar->update();
    // Asked directly, since onScroll does nothing while the scroll area is hidden.
    _inner->preloadMore();
}

bool OverviewWidget::animStep_show(double ms) { return _slide.step(ms); }

// The own cloud outside category -3 is tested first, so it keeps its title even in category -4. A
// count of 12 turns "Files overview" into "Files overview (12)"; before the first count arrives no
// brackets appear.
QString OverviewWidget::title() const {
    QString text = _header;
    if (_inner->currentCategory() != -3 && _inner->selfChat()) {
        text = lang(lng_overview_type_title);
    } else if (_inner->currentCategory() == -4) {
        text = lang(lng_media_type_channel_history);
    }
    // The server's count is that of the files the list pages in; another kind shows no rows
    // of them, so the number would count what is not there.
    if (!_count.isEmpty() && _inner->type() == OverviewFiles)
        text += QStringLiteral(" (%1)").arg(_count);
    return text;
}

void OverviewWidget::paintTopBar(QPainter &p, double over, int) {
    if (_slide.animating()) {
        _slide.paintTopBar(p);
    } else {
        PageBarSlide::paintBackTitle(p, over, title());
    }
}

void OverviewWidget::onScroll() {
    if (_scroll->isHidden()) return;
    // The next page while fewer than five screens of rows remain below.
    const int below = _inner->height() - (_scroll->scrollTop() + _scroll->height());
    // In a view 600 high the limit is 3000: a list of 4000 scrolled to 300 has 3100 below and asks
    // for nothing, while at 500 it has 2900 and asks.
    if (below < 5 * _scroll->height()) _inner->preloadMore();
    if (!_noDropResize) _inner->dropResizeIndex();
}

void OverviewWidget::resizeEvent(QResizeEvent *) {
    // The list keeps its scroll top across the layout: a narrower or wider list changes its
    // height, and the scroll area would otherwise follow it.
    const int kept = _scroll->scrollTop();
    // The column takes its computed width and the list the rest. Both branches set the scroll
    // area's geometry before the list is resized to the same width.
    if (cloudLayout()) {
        const int w = columnWidth(width());
        _scroll->setGeometry(w, 0, width() - w, height());
        _inner->resizeToWidth(width() - w, kept, height());
        if (_pinner)
            _pinner->setGeometry(_scroll->x(), _scroll->y(), _scroll->width(),
                                 st::overviewPinnerHeight);
        _typeScroll->setGeometry(0, st::overviewTypeInnerSearchHeight, w,
                                 height() - st::overviewTypeInnerSearchHeight);
        _typeInner->resizeToWidth(w, _typeScroll->height());
        const int fieldWidth = w - 2 * st::overviewTypeInnerSearchLeft;
        _search->resize(fieldWidth, _search->height());
        _search->move((w - fieldWidth) / 2,
                      (int(st::overviewTypeInnerSearchHeight) - _search->height()) / 2);
    } else {
        _scroll->setGeometry(0, 0, width(), height());
        _inner->resizeToWidth(width(), kept, height());
    }
    const int wanted = kept + (_content ? _content->contentScrollAddToY() : 0);
    if (wanted != _scroll->scrollTop()) {
        // Moving the list can run onScroll before scrollToY returns. The flag keeps that call from
        // dropping the list's resize index, which a scroll by the reader does drop.
        _noDropResize = true;
        _scroll->scrollToY(wanted, -1);
        _noDropResize = false;
    }
    const int line = int(st::lineWidth);
    // In wide mode the top shadow starts one line further right, leaving the left edge to the side
    // shadow.
    const int indent = cWideMode() ? line : 0;
    _topShadow->setGeometry(indent, 0, width() - indent, line);
    _sideShadow->setGeometry(0, 0, line, height());
}

void OverviewWidget::paintEvent(QPaintEvent *e) {
    TWindow *window = App::wnd();
    if (window && window->contentOverlapped(this, e->region())) return;
    QPainter p(this);
    // While sliding, only the slide's pictures are painted; the background and the column's lines
    // wait for its end.
    if (_slide.animating()) {
        _slide.paint(p, width(), height());
        return;
    }
    const MediaOverviewType kind = _inner->type();
    if (kind == OverviewVideos || kind == OverviewVoiceMessages) {
        paintChatBackground(p, _content, rect());
    } else {
        p.fillRect(e->rect(), st::white->brush);
    }
    if (cloudLayout() && !_typeScroll->isHidden()) {
        p.setPen(st::dlgActBG->pen);
        const int line = int(st::lineWidth);
        const int x = _typeScroll->width() + line;
        p.drawLine(x, 0, x, height());
        // The line fills the bottom of the search strip: with a strip of 50 and a line of 1 it
        // lies at 49, and the column starts at 50.
        const int y = int(st::overviewTypeInnerSearchHeight) - line;
        p.drawLine(0, y, _typeScroll->width(), y);
    }
}

void OverviewWidget::itemRemoved(HistoryItem *item) { _inner->itemRemoved(item); }

void OverviewWidget::msgUpdated(const QString &, const HistoryItem *item) {
    _inner->msgUpdated(item);
}

// Kept as text so that an empty string can mean no count yet, distinct from a real "0".
void OverviewWidget::setCountInTopBar(quint64 total) {
    _count = QString::number(total);
    if (_content && _content->topBar()) _content->topBar()->update();
}

void OverviewWidget::setCategoryMsgCount(qint64 category, quint64 count) {
    _typeInner->setCategoryMsgCount(category, count);
}

// The column's count is lowered for any category; the top bar's only when the category is
// negative, is the one shown and something was removed. A count of 12 less 5 becomes 7, and less
// 20 stops at 0.
void OverviewWidget::decreaseCategoryMsgCount(qint64 category, int by) {
    _typeInner->decreaseCategoryMsgCount(category, by);
    // The files of a chat or of the single chats show the server's count in the top bar: what
    // went from the list goes from that count as well, or it counts files no longer listed.
    if (category >= 0 || category != _inner->currentCategory() || by <= 0) return;
    bool ok = false;
    const qint64 shown = _count.toLongLong(&ok);
    // Before the first count there is no number to parse, and none is made up here.
    if (!ok) return;
    setCountInTopBar(quint64(qMax<qint64>(0, shown - by)));
}

void OverviewWidget::tellFailure(const QString &text) {
    if (TWindow *window = App::wnd()) window->showLayer(new InformBox(text));
}

void OverviewWidget::updateTopBarSelection() {
    int forForward = 0, forDelete = 0;
    _inner->getSelectionState(forForward, forDelete);
    // The forwardable entries are the number shown, or the deletable ones when none can be
    // forwarded. The second argument of showSelected is true only when both counts agree outside
    // the single-chat files: 3 and 3 pass, 3 and 2 do not.
    const int selected = forForward ? forForward : forDelete;
    _inner->setSelectMode(selected > 0);
    const bool singleChatFiles = _inner->type() == OverviewFiles && category() == -3;
    if (_content && _content->topBar()) {
        _content->topBar()->showSelected(unsigned(selected),
                                         forDelete == forForward && !singleChatFiles, true);
        _content->topBar()->update();
    }
    TWindow *window = App::wnd();
    // An open layer keeps the keyboard focus.
    if (!window || !window->layerShown()) _inner->setFocus();
    update();
}

void OverviewWidget::onForwardSelected() {
    if (_content) _content->forwardLayer(1);
}

// Only opens the question. onDeleteSelectedSure collects the selection afresh, so it acts on what
// is selected at that moment.
void OverviewWidget::onDeleteSelected() {
    QMap<QString, HistoryItem *> items;
    _inner->fillSelectedItems(items, true);
    if (!items.isEmpty() && _content) _content->deleteLayer(items.size());
}

void OverviewWidget::fillSelectedItems(QMap<QString, HistoryItem *> &items, bool forDelete) {
    _inner->fillSelectedItems(items, forDelete);
}

// Works in a fixed order: collect the ids, clear the selection, destroy the items, then ask for
// the deletion of the messages. The ids must be copied out first because the message pointers come
// from the items.
void OverviewWidget::onDeleteSelectedSure() {
    QMap<QString, HistoryItem *> items;
    _inner->fillSelectedItems(items, true);
    if (items.isEmpty()) return;
    // The messages' fields are read before their items go.
    QMap<QString, QMap<QString, QVector<QString>>> byChat;
    for (HistoryItem *item : qAsConst(items)) {
        Xmpp::Message *message = item->message();
        // An entry that fails this test is still destroyed below but takes no part in the deletion
        // request. The rest are grouped by chat and then by source: five messages of one chat from
        // two sources lead to two requests.
        if (!item->uuid().isEmpty() && item->type() == HistoryItemMessage && message)
            byChat[message->with()][message->src()].push_back(message->uniqueId());
    }
    // Done while the items still exist, so the selection does not hold on to destroyed ones.
    onClearSelected();
    for (HistoryItem *item : qAsConst(items)) item->destroy();
    for (auto chat = byChat.cbegin(); chat != byChat.cend(); ++chat) {
        Xmpp::Peers *peers = Xmpp::peerData();
        Xmpp::Peer *peer = peers ? peers->peer(chat.key()) : nullptr;
        if (!peer || !_content) continue;
        for (const QVector<QString> &uids : *chat)
            if (!uids.isEmpty()) _content->deleteMessages(peer, uids);
    }
    if (_content && _content->peer() == peer()) _content->itemResized(nullptr, false);
    if (TWindow *window = App::wnd()) window->hideLayer(false);
}

// Everything needed from the item, including whether it was the history's last message, is read
// before destroy(); afterwards only the copies are used.
void OverviewWidget::onDeleteContextSure() {
    HistoryItem *item = App::histItemById(App::contextItem());
    if (!item || item->type() != HistoryItemMessage) return;
    Xmpp::Message *message = item->message();
    History *history = item->history();
    const QVector<QString> ids{item->uuid()};
    const bool onServer = message && message->seqNo() > 0;
    const bool wasLast = history && history->getLastMsg() == item;
    Xmpp::Peer *historyPeer = history ? history->getPeer() : nullptr;
    item->destroy();
    // For a message without a positive sequence number no deletion is requested; if it was the
    // last one and the history has none left, the chat itself is checked instead.
    if (!onServer && wasLast && history && !history->getLastMsg() && _content)
        _content->checkPeerHistory(historyPeer);
    if (_content && _content->peer() == peer()) _content->itemResized(nullptr, false);
    if (TWindow *window = App::wnd()) window->hideLayer(false);
    if (onServer && _content && historyPeer) _content->deleteMessages(historyPeer, ids);
}

void OverviewWidget::onMoveToCategorySelected() { _inner->setToCategory(); }

void OverviewWidget::onClearSelected() { _inner->clearSelectedItems(); }

void OverviewWidget::onCleanFileSelected() { _inner->cleanFileSelectedItems(); }

// Three twentieths of the distance plus one, so even one pixel moves the list, up to 37 per tick.
// A distance of 40 gives 7, -40 gives -7, and 240 or more gives 37. Zero would give -1, which is
// why checkSelectingScroll stops the timer at zero.
int OverviewWidget::selectingScrollStep(int delta) {
    return delta > 0 ? qMin(delta * 3 / 20 + 1, 37) : qMax(delta * 3 / 20 - 1, -37);
}

// The point is in list coordinates, so the vertical limits move with the scroll top: scrolled to
// 300 with a view of 600, y stays within 300 to 899.
QPoint OverviewWidget::clampMousePosition(QPoint point) const {
    const int top = _scroll->scrollTop(), h = _scroll->height(), w = _scroll->width();
    if (point.x() < 0) point.setX(0);
    else if (point.x() >= w) point.setX(w - 1);
    if (point.y() < top) point.setY(top);
    else if (point.y() >= top + h) point.setY(top + h - 1);
    return point;
}

// The first pixel outside counts as one on either side: with a top of 300 and a height of 600, y
// 299 gives -1 and y 900 gives 1.
void OverviewWidget::checkSelectingScroll(QPoint point) {
    const int top = _scroll->scrollTop(), h = _scroll->height();
    if (point.y() < top) {
        _scrollDelta = point.y() - top;
    } else if (point.y() >= top + h) {
        _scrollDelta = point.y() - top - h + 1;
    } else {
        _scrollDelta = 0;
    }
    if (_scrollDelta) {
        _scrollTimer.start(15);
    } else {
        _scrollTimer.stop();
    }
}

// _scrollDelta keeps its last value, which does no harm because checkSelectingScroll sets it anew
// before starting the timer.
void OverviewWidget::noSelectingScroll() { _scrollTimer.stop(); }

// The timer repeats, so the list goes on scrolling while the mouse rests beyond the edge.
void OverviewWidget::onScrollTimer() {
    _scroll->scrollToY(_scroll->scrollTop() + selectingScrollStep(_scrollDelta));
}

// The column's width in the cloud layout, otherwise 0, as the last layout set it.
int OverviewWidget::listLeft() const { return _scroll->x(); }

void OverviewWidget::updateAfterDrag() { _inner->dragActionUpdate(QCursor::pos()); }
