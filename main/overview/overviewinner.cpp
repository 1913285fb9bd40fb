/*
 * Shows a chat's shared files, a channel's articles or the own cloud's categories as a scrolling
 * list and carries out what the user does with the rows. Each category has its own model, while a
 * search fills another model with the same row objects, and shownModel() picks between them.
 * preloadMore() notes each page request in `_pending`; the answer handlers accept only what is
 * noted there, insert the rows and lay the list out again. Mouse events drive a small state
 * machine that ends in a click, a selected range or a drag. Menu slots find their row by the uid
 * stored on the open menu.
 */
#include "main/overview/overviewinner.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryDragFormats.h"
#include "history/HistoryDragOut.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPointer>
#include <QTouchEvent>

namespace {

// The rows of a model that are entries (date rows left out): what the server counts.
quint64 entryCount(const OverviewModel *model) {
    // Counted anew on each call, so removed rows are reflected in where the next page starts. With
    // 50 entries under 3 date rows the result is 50.
    quint64 entries = 0;
    for (int i = 0; i < model->rowCount(); ++i) {
        const OverviewModelNode *node = model->nodeByRow(i);
        if (node && node->isEntry()) ++entries;
    }
    return entries;
}

// The query's own request text for a category: the page of the category starting at `index`.
bool sendPage(Xmpp::XmppManager *manager, const QString &peer, qint64 category, quint64 index,
              QString *requestId) {
    // Negative categories have queries of their own and everything else goes to the cloud query.
    // Only the article query fills `requestId`; the other answers are matched by category.
    if (category == -2)
        return manager->querySessionFile(peer, 4, index, OverviewInner::kPageSize, QString());
    if (category == -3)
        return manager->querySingleFile(peer, index, OverviewInner::kPageSize, QString());
    if (category == -4) {
        *requestId = manager->queryChannelArticleHistory(peer, index, OverviewInner::kPageSize);
        // An empty id means the request was not sent, and the caller then lets the page be asked
        // for again.
        return !requestId->isEmpty();
    }
    // The cast expects a category of 0 or more; -1 would turn into 18446744073709551615.
    return !manager
                ->queryOrvoCloudCategoryMsg((unsigned long long)category, index,
                                            OverviewInner::kPageSize)
                .isEmpty();
}

// Both kinds of files query are answered through the same slots, which are not told the category.
// This test finds the waiting one in `_pending`.
bool isFilesCategory(qint64 category) { return category == -2 || category == -3; }

} // namespace

OverviewInner::OverviewInner(OverviewInnerHost *host, ScrollArea *scroll, Xmpp::Peer *peer,
                             MediaOverviewType type, qint64 category)
    : _host(host), _scroll(scroll), _peer(peer), _type(type), _category(category) {
    // Category -3 needs its own model class, and this is the place that makes it; ensureModel()
    // creates the plain kind.
    if (category == -3) {
        _models.insert(category, std::make_shared<OverviewCleanFileModel>());
    } else {
        _models.insert(category, std::make_shared<OverviewModel>());
    }
    _width = st::wndMinWidth;
    resize(_width, height());
    // The context item is shared by the whole application. A file row's download() falls back on
    // it, so one left by another screen must not linger.
    App::setContextItem(QString());
    // Without tracking, Qt reports moves only while a button is held, and rows would not light up
    // under the mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    if (TWindow *window = App::wnd()) connect(window, SIGNAL(imageLoaded()), this, SLOT(update()));
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        // The connections are made only if a manager exists at this moment. The two files signals
        // share one slot, as do their failures, so the slot has to find out from `_pending` which
        // category was asked.
        connect(manager, &Xmpp::XmppManager::sessionFileQueryReceived, this,
                &OverviewInner::onSessionFileQueryReceived);
        connect(manager, &Xmpp::XmppManager::singleFileQueryReceived, this,
                &OverviewInner::onSessionFileQueryReceived);
        connect(manager, &Xmpp::XmppManager::sessionFileQueryFailed, this,
                &OverviewInner::onSessionFileQueryFailed);
        connect(manager, &Xmpp::XmppManager::singleFileQueryFailed, this,
                &OverviewInner::onSessionFileQueryFailed);
        connect(manager, &Xmpp::XmppManager::queryOrvoCloudCategoryMsgResult, this,
                &OverviewInner::onOrvoCloudMsgQueryReceived);
        connect(manager, &Xmpp::XmppManager::queryChannelArticleHistoryResult, this,
                &OverviewInner::onQueryChannelArticleHistoryReceived);
        connect(manager, &Xmpp::XmppManager::groupFilesCleaned, this,
                &OverviewInner::onGroupFilesCleaned);
        connect(manager, &Xmpp::XmppManager::remoteDestroyReceived, this,
                &OverviewInner::onRemoteDestroyReceived);
    }
}

OverviewInner::~OverviewInner() = default;

// The own chat is the one that holds cloud categories, so this answer switches on filing, dragging
// out and double clicks. Without a peer it is false.
bool OverviewInner::selfChat() const { return _peer && _peer->name() == Xmpp::selfName(); }

// Null for a category that has not been opened. The model stays owned by `_models`, so the pointer
// must not be deleted or kept beyond it.
OverviewModel *OverviewInner::model(qint64 category) const { return _models.value(category).get(); }

// Can be null, for instance in search mode before a text was entered. Row numbers hold only for
// the model they came from, since the same row has another number in the search.
OverviewModel *OverviewInner::shownModel() const {
    if (_host && _host->inSearch()) return _search.get();
    return model(_category);
}

OverviewModel *OverviewInner::ensureModel(qint64 category) {
    if (!_models.contains(category)) _models.insert(category, std::make_shared<OverviewModel>());
    return model(category);
}

// Categories -3 and -4 count from 1 and the others from 0. With 30 entries loaded the next page
// starts at 31 or 30, and an empty list starts at 1 or 0.
quint64 OverviewInner::nextIndex(qint64 category) const {
    const OverviewModel *m = model(category);
    const quint64 entries = m ? entryCount(m) : 0;
    return (category == -3 || category == -4) ? entries + 1 : entries;
}

// cloudLoaded() means both that a page is on its way and that the end was reached. It is set
// before the request goes out and taken back by a full page or a failure, so repeated scrolling
// does not send the same request twice.
void OverviewInner::preloadMore() {
    if (!cSecurityMode() || !_peer) return;
    OverviewModel *m = model(_category);
    if (!m) return;
    {
        // The lock covers only the test and the set, so two callers cannot both find the flag
        // clear. It is released before the request is sent.
        QMutexLocker lock(&_pagingMutex);
        if (m->cloudLoaded()) return;
        m->setCloudLoaded(true);
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    Pending pending;
    pending.index = nextIndex(_category);
    if (!manager ||
        !sendPage(manager, _peer->name(), _category, pending.index, &pending.requestId)) {
        LOG_W(QStringLiteral("overview page of category %1 not sent").arg(_category));
        // Nothing was noted in `_pending`, so no answer would ever clear the flag; clearing it
        // here lets a later scroll try again.
        m->setCloudLoaded(false);
        return;
    }
    // Answers are accepted only against this note. There is one per category, and a new request
    // replaces it.
    _pending.insert(_category, pending);
}

// Turns messages into rows and skips what cannot become one: a null entry, a message of another
// chat unless `anyChat` is set, one without a history, or one for which no row is made.
void OverviewInner::insertPage(OverviewModel *target, const QVector<Xmpp::Message *> &msgs,
                               bool anyChat) {
    const QString peerName = _peer ? _peer->name() : QString();
    for (Xmpp::Message *message : msgs) {
        if (!message) continue;
        // A page of another chat's files (an answer that is not ours) adds nothing here.
        if (!anyChat && message->with() != peerName) continue;
        // The row's actions look up the history item later, the photo viewer among them, so one is
        // created here if the chat has not loaded the message yet.
        HistoryItem *item = App::histItemById(message->with(), message->uniqueId());
        if (!item) {
            History *history = App::history(message->with());
            if (!history || !history->getPeer()) continue;
            item = history->createItem(nullptr, message);
        }
        if (const OverviewNodePtr node =
                OverviewModel::createOverviewModelNode(message, int(_category)))
            target->insertNode(node);
    }
}

// The answer may belong to a category that is not shown, so every model is laid out. refresh()
// comes last because the content height follows from that layout.
void OverviewInner::afterPage() {
    for (const auto &m : qAsConst(_models))
        m->setRowsWidth(_width - _margins.left() - _margins.right());
    refresh();
}

void OverviewInner::onSessionFileQueryReceived(QVector<Xmpp::Message *> *msgs, qulonglong total,
                                               QString) {
    if (!cSecurityMode() || !msgs) return;
    // Only the list's own outstanding files request is answered here.
    qint64 asked = 0;
    // The answer carries no category, so the first files request found waiting is taken as the one
    // it belongs to. If none waits, it is dropped.
    bool found = false;
    for (auto i = _pending.cbegin(); i != _pending.cend(); ++i) {
        if (isFilesCategory(i.key())) {
            asked = i.key();
            found = true;
            break;
        }
    }
    if (!found) return;
    // Removed before the rows go in, so a repeated answer finds no request and adds nothing.
    _pending.remove(asked);
    OverviewModel *target = ensureModel(asked);
    // A full page means there may be more, so paging opens again; a shorter one is the end. If the
    // page size were 50, an answer of 50 would allow another request and one of 49 would not.
    if (msgs->size() > kPageSize - 1) target->setCloudLoaded(false);
    insertPage(target, *msgs, asked == -3);
    if (_host) _host->setCountInTopBar(total);
    afterPage();
}

// A failure does not say which files request it belongs to, so every waiting one is dropped and
// its category may ask again.
void OverviewInner::onSessionFileQueryFailed(QString) {
    for (auto i = _pending.begin(); i != _pending.end();) {
        if (isFilesCategory(i.key())) {
            if (OverviewModel *m = model(i.key())) m->setCloudLoaded(false);
            // erase() gives the next position, which is why the loop advances by itself only in
            // the other branch.
            i = _pending.erase(i);
        } else {
            ++i;
        }
    }
}

void OverviewInner::onOrvoCloudMsgQueryReceived(bool ok, unsigned long long categoryId,
                                                QVector<Xmpp::Message *> &msgs,
                                                unsigned long long total, QString) {
    // An unsigned id too large for the signed type turns negative here and is turned away below,
    // so it cannot pass for one of the special categories such as -2.
    const qint64 category = qint64(categoryId);
    // Cloud category ids are 0 and above; an id out of that range is no category of ours.
    if (category < 0 || !_pending.contains(category)) return;
    _pending.remove(category);
    OverviewModel *target = model(category);
    if (!target) return;
    // The request is already off the list at this point, so clearing the flag is enough to allow a
    // new one.
    if (!ok || !cSecurityMode()) {
        target->setCloudLoaded(false); // the next scroll asks again
        return;
    }
    if (msgs.size() > kPageSize - 1) target->setCloudLoaded(false);
    // The answer was matched by its category id, so messages are taken whichever chat they belong
    // to.
    insertPage(target, msgs, true);
    afterPage();
    if (_host) _host->setCategoryMsgCount(category, total);
}

void OverviewInner::onQueryChannelArticleHistoryReceived(QString id, QString channelName,
                                                         QStringList articleContent, quint64 total,
                                                         int errorcode, QString) {
    // Article answers are matched by the id that was returned on sending. An answer with another
    // id is ignored and leaves the waiting request in place.
    const auto pending = _pending.constFind(-4);
    if (pending == _pending.cend() || pending->requestId != id) return;
    _pending.remove(-4);
    OverviewModel *target = ensureModel(-4);
    // An error or an answer for another channel adds no rows but opens paging again.
    if (errorcode != 0 || !_peer || channelName != _peer->name()) {
        target->setCloudLoaded(false);
        return;
    }
    // Counts the articles received and not the rows made from them, so one that yields no row does
    // not end the paging early.
    if (articleContent.size() > kPageSize - 1) target->setCloudLoaded(false);
    for (const QString &article : qAsConst(articleContent)) {
        if (const OverviewNodePtr node = OverviewModel::createOverviewModelArticle(article))
            target->insertNode(node);
    }
    if (_host) _host->setCountInTopBar(total);
    afterPage();
}

// Filters only the rows already loaded for the current category and asks the server for nothing.
// The found rows are the same objects as in the category's model, so laying out the search changes
// their positions there as well.
void OverviewInner::search(const QString &text) {
    if (text.isEmpty()) {
        // The search laid the shared rows out anew: every category puts them back.
        for (const auto &m : qAsConst(_models)) m->refreshY(0);
        refresh();
        update();
        return;
    }
    if (_search) {
        _search->clear();
    } else {
        _search = std::make_unique<OverviewModel>();
    }
    if (OverviewModel *m = model(_category)) {
        for (int i = 0; i < m->rowCount(); ++i) {
            const OverviewNodePtr node = m->sharedNodeByRow(i);
            // Date rows are skipped, so the text is compared with entry titles only.
            if (!node || !node->isEntry()) continue;
            // Every character of the text, in order, not necessarily adjacent.
            int from = 0;
            // For the title "report.txt" the text "rpt" matches: r at 0, p at 2, t at 5. "tr" does
            // not, because no r follows the first t. The case of the letters counts, and each
            // match starts after the one before, so one letter cannot serve twice.
            bool all = true;
            for (const QChar c : text) {
                const int at = node->title.indexOf(c, from, Qt::CaseSensitive);
                if (at < 0) {
                    all = false;
                    break;
                }
                from = at + 1;
            }
            if (all) _search->insertNode(node);
        }
    }
    _search->setRowsWidth(_width - _margins.left() - _margins.right());
    refresh();
    update();
}

void OverviewInner::switchType(MediaOverviewType type) {
    _type = type;
    update();
}

// Makes the model if it is the first visit, but requests no page; that takes a call of
// preloadMore(). Choosing the current category again only repaints.
void OverviewInner::switchCategory(qint64 category) {
    ensureModel(category);
    if (category != _category) {
        _category = category;
        afterPage();
    }
    update();
}

// To be called after rows were added, removed or laid out anew: the widget's height comes from the
// shown model, and without this the scroll range would stay as it was.
void OverviewInner::refresh() {
    OverviewModel *m = shownModel();
    _contentHeight = _margins.top() + (m ? m->contentHeight() : 0) + _margins.bottom();
    showAll();
    update();
}

// The steps depend on each other: the margins follow from the width, the row width from the
// margins, and the content height from the rows. The scroll position is handed back unchanged.
int OverviewInner::resizeToWidth(int width, int scrollTop, int minHeight) {
    if (width != _width || minHeight != _minHeight) {
        _minHeight = minHeight;
        _width = width;
        resetMargins();
        resize(_width, qMax(_minHeight, height()));
        const int rowWidth = _width - _margins.left() - _margins.right();
        for (const auto &m : qAsConst(_models)) m->setRowsWidth(rowWidth);
        if (_search) _search->setRowsWidth(rowWidth);
        refresh();
    }
    return scrollTop;
}

// Photos and songs keep their present height; other types take the height of their content.
// Neither goes below the minimum, so a short list still fills the view.
void OverviewInner::showAll() {
    const bool keeps = _type == OverviewPhotos || _type == OverviewSongs;
    resize(_width, qMax(_minHeight, keeps ? height() : _contentHeight));
}

void OverviewInner::resetMargins() {
    // A row is at most the style's width, centred; a narrower list gives it all its width.
    const int side = qMax(0, (_width - int(st::overviewNodeNormalFileWidth)) / 2);
    _margins = QMargins(side, 10, side, 10);
}

// Centred across and set a little above the middle: a picture of 100 x 160 in a list of 600 x 700
// goes to x 250 and y 540 * 4 / 9 = 240.
QPoint OverviewInner::emptyPicturePosition(QSize list, QSize picture) {
    return QPoint((list.width() - picture.width()) / 2,
                  ((list.height() - picture.height()) * 4) / 9);
}

// Draws only what touches the clip. The early break relies on the rows being ordered by `top`, so
// that nothing after the first row below the clip can be visible.
void OverviewInner::paintRows(Painter &p, OverviewModel *m, bool hideSender, const QRect &clip) {
    p.save();
    p.translate(_margins.left(), _margins.top());
    // The clip arrives in widget coordinates while `top` counts from inside the margins, so it is
    // shifted before the two are compared.
    const QRect content = clip.translated(-_margins.left(), -_margins.top());
    const OverviewModelNode *hover = m->hoverNode();
    for (int i = m->firstRowReaching(content.top()); i < m->rowCount(); ++i) {
        OverviewModelNode *node = m->nodeByRow(i);
        // A row without a height takes no place in the layout and is passed over.
        if (!node || node->height <= 0) continue;
        if (node->top > content.bottom()) break;
        if (node->top + node->height < content.top()) continue;
        bool separator = false;
        if (node->type == OverviewModelNode::TypeDate) {
            // A date row has a line unless it is the first row. An entry has one only when another
            // entry follows, so there is no line just above a date or at the end, where
            // nodeByRow() has to answer null.
            separator = i != 0;
        } else {
            const OverviewModelNode *next = m->nodeByRow(i + 1);
            separator = next && next->isEntry();
        }
        // The start can lie below the end: a drag from row 7 up to row 3 covers rows 3 to 7. Until
        // the button is released only this painting shows the range, and the stored selection is
        // untouched.
        bool selected = m->isSelected(node);
        // A selecting drag shows its range as it would leave the selection.
        if (_dragAction == Selecting && m == shownModel() && _dragFrom >= 0 && _dragTo >= 0 &&
            i >= qMin(_dragFrom, _dragTo) && i <= qMax(_dragFrom, _dragTo) && node->isEntry())
            selected = _dragSelecting;
        p.save();
        // Rows paint from their own corner at 0, 0, so the painter is moved for each one and
        // restored afterwards.
        p.translate(0, node->top);
        node->paint(p, separator, node == hover, selected, hideSender);
        p.restore();
    }
    p.restore();
}

void OverviewInner::paintEvent(QPaintEvent *e) {
    if (TWindow *window = App::wnd()) {
        // Nothing is drawn when the window reports the region as covered by something else.
        if (window->contentOverlapped(this, e->region())) return;
    }
    Painter p(this);
    p.setClipRect(e->rect());
    // Nothing to list: the empty picture, and under it what it means.
    const auto empty = [&] {
        const QPixmap *dog = cChatDogImage();
        const bool picture = dog && !dog->isNull();
        // Divided by the pixel ratio to get layout units. Without a picture the style's size is
        // used, so the text below keeps its place.
        const QSize size = picture ? dog->size() / dog->devicePixelRatio()
                                   : QSize(st::msgDogImg.pxWidth(), st::msgDogImg.pxHeight());
        const QPoint at = emptyPicturePosition(this->size(), size);
        if (picture) p.drawPixmap(at, *dog);
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, at.y() + size.height(), width(), st::noContactsHeight),
                   lang(lng_profile_no_media), style::al_center);
    };
    if (_host && _host->inSearch()) {
        // Search mode without a search made yet leaves the list blank and does not claim that
        // there is no media.
        if (!_search) return;
        if (_search->rowCount()) {
            paintRows(p, _search.get(), true, e->rect());
        } else {
            empty();
        }
        return;
    }
    OverviewModel *m = model(_category);
    if (_type == OverviewFiles && m && m->rowCount()) {
        // In the own chat's cloud categories the sender would add nothing, so it is hidden.
        // Category -3 shows it, because its files come from different chats.
        paintRows(p, m, _category != -3 && selfChat(), e->rect());
    } else {
        empty();
    }
}

// ---- Pointer: hover, clicks, range selection and the drag out

QPoint OverviewInner::nodePoint(const OverviewModelNode *node, QPoint listPos) const {
    // With margins of 100 and 10 and a row at 120, the list point 150, 145 becomes 50, 15 inside
    // the row.
    return listPos - QPoint(_margins.left(), _margins.top() + node->top);
}

void OverviewInner::clickNode(OverviewModelNode *node, QPoint listPos, Qt::MouseButton button) {
    if (!node) return;
    // The row may go while it acts.
    const OverviewModel *m = shownModel();
    // Holding a shared pointer keeps the row alive until the click has returned, even if the
    // action removes it from the model. A row the shown model no longer has gets no click.
    const OverviewNodePtr keep = m ? m->sharedNodeByUID(node->uid) : nullptr;
    if (!keep) return;
    if (button == Qt::LeftButton) {
        keep->click(nodePoint(keep.get(), listPos));
    } else if (button == Qt::RightButton) {
        keep->rightClick(nodePoint(keep.get(), listPos));
    }
    update();
}

// Works from the stored global position, so it can run again without a mouse event. It updates the
// highlighted row, moves the drag state on, extends a range being selected and sets the cursor
// last.
void OverviewInner::onUpdateSelected() {
    if (isHidden()) return;
    OverviewModel *m = shownModel();
    const QPoint p = mapFromGlobal(_lastMousePos);
    QPoint clamped = _host ? _host->clampMousePosition(p) : p;
    // True for the own chat's cloud categories, the ones whose rows can be dragged onto the
    // category column.
    const bool cloud = _category != -3 && selfChat();
    // Dragged out onto the column, the point may leave the list sideways.
    if (cloud && _dragAction == Dragging) clamped.setX(p.x());
    Qt::CursorShape shape = cursor().shape();
    if (m && _type == OverviewFiles) {
        const int left = _margins.left(), top = _margins.top();
        const bool outside = clamped.x() < left || clamped.x() > width() - _margins.right() ||
                             clamped.y() < top || clamped.y() > height() - _margins.bottom();
        // Repaints only the strip of one row, which keeps mouse moves cheap. It accepts null, as
        // there may have been no highlighted row before.
        const auto band = [this, top](const OverviewModelNode *node) {
            if (node) update(0, top + node->top, width(), node->height);
        };
        OverviewModelNode *under = m->nodeByPoint(clamped - QPoint(left, top));
        // hoverNode() is emptied as soon as the mouse leaves the rows, since it decides what is
        // highlighted and clicked. hoverRow(), set further down, can stay, since it decides how
        // far a selection reaches.
        if (outside) {
            if (OverviewModelNode *old = m->hoverNode()) {
                m->setHoverNode(nullptr);
                band(old);
            }
            shape = Qt::ArrowCursor;
        } else if (under) {
            shape = under->getCursor(nodePoint(under, clamped)).shape();
            if (under != m->hoverNode()) {
                band(m->hoverNode());
                m->setHoverNode(under);
                band(under);
            }
        } else {
            // Below the last row: a click there must not reach the row hovered before.
            if (OverviewModelNode *old = m->hoverNode()) {
                m->setHoverNode(nullptr);
                band(old);
            }
            shape = Qt::ArrowCursor;
        }
        // The hover row follows the mouse's height kept inside the rows.
        QPoint rowPoint = clamped;
        if (rowPoint.y() < top) rowPoint.setY(qMin(height(), top));
        else if (rowPoint.y() > height() - _margins.bottom())
            rowPoint.setY(qMax(height() - _margins.bottom(), 0));
        // Replaced only when a row is found, so below the last row the previous one stays and a
        // range can still end there.
        if (OverviewModelNode *row = m->nodeByPoint(rowPoint - QPoint(left, top)))
            m->setHoverRow(row);
    }
    // A selecting drag that leaves the list to the left, over the category column, commits
    // its range and turns into a drag of the whole selection.
    if (cloud && (_dragAction == PrepareSelect || _dragAction == Selecting) && p.y() > 0 &&
        p.y() < height() && p.x() < 0 && p.x() > -(_host ? _host->listLeft() : 0)) {
        // The range has to be stored before the state changes, because the drag carries the stored
        // selection. With the list 200 from the column's left edge, x from -199 to -1 counts as
        // over the column.
        if (_dragAction == Selecting && _dragFrom >= 0 && _dragTo >= 0) applyDragSelection();
        _dragAction = PrepareDrag;
    }
    // Small movements between press and release stay a click; the system's drag distance has to be
    // covered before the state moves on.
    if ((clamped - _dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        if (_dragAction == PrepareDrag) {
            // Set before the queued call, because onDragExec() runs only in this state. A release
            // that comes first resets it and the drag does not start.
            _dragAction = Dragging;
            // Out of the mouse handler: the drag runs its own event loop.
            QMetaObject::invokeMethod(this, "onDragExec", Qt::QueuedConnection);
        } else if (_dragAction == PrepareSelect) {
            _dragAction = Selecting;
        }
    }
    if (_dragAction == Selecting) {
        const OverviewModelNode *row = m ? m->hoverRow() : nullptr;
        const int to = row ? m->indexOfNode(row) : -1;
        // A range drag always adds to the selection. If the row is not found in the shown model,
        // the range stays as it was.
        if (_peer && row && to >= 0) updateDragModel(_dragFrom, to, true);
        // Gets the point before clamping, so the host can tell how far the mouse is beyond the
        // edge.
        if (_host) _host->checkSelectingScroll(p);
    } else if (_dragAction != Dragging) {
        if (_host) _host->noSelectingScroll();
    }
    if (shape != cursor().shape()) setCursor(shape);
}

// Mouse moves within one row change nothing and return early, without a repaint. A range of -1, -1
// stands for none.
void OverviewInner::updateDragModel(int from, int to, bool selecting) {
    if (from == _dragFrom && to == _dragTo && selecting == _dragSelecting) return;
    _dragFrom = from;
    _dragTo = to;
    _dragSelecting = selecting;
    update();
}

void OverviewInner::applyDragSelection() {
    if (_dragFrom < 0 || _dragTo < 0) return;
    OverviewModel *shown = shownModel();
    OverviewModel *category = model(_category);
    if (!shown || !category) return;
    // The range counts rows of the shown model: during a search those are the search's, so
    // the entries are named by uid in the category's selection, and in the search's for its
    // painting.
    for (int i = qMin(_dragFrom, _dragTo), last = qMax(_dragFrom, _dragTo); i <= last; ++i) {
        const OverviewModelNode *node = shown->nodeByRow(i);
        // Date rows inside the range are passed over, so only entries enter the selection.
        if (!node || !node->isEntry()) continue;
        for (OverviewModel *target : {category, shown}) {
            if (_dragSelecting) {
                target->addSelectedByUID(node->uid);
            } else {
                // Each model is asked for its own node by uid, because row numbers differ between
                // them.
                target->removeSelectedByNode(target->nodeByUID(node->uid));
            }
            // Outside a search both targets are the same model, so one pass is enough.
            if (target == category && shown == category) break;
        }
    }
    update();
}

// The old state is cleared first, so that the update which finds the row under the mouse cannot
// carry on an earlier drag. Buttons other than the left one stop after that update.
void OverviewInner::dragActionStart(const QPoint &screenPos, Qt::MouseButton button) {
    _dragAction = NoDrag;
    updateDragModel(-1, -1, false);
    dragActionUpdate(screenPos);
    if (button != Qt::LeftButton) return;
    OverviewModel *m = shownModel();
    const OverviewModelNode *row = m ? m->hoverRow() : nullptr;
    if (!row) return;
    // Only the start is set and _dragTo stays -1. Painting and applying both need the two ends, so
    // a press by itself selects nothing.
    _dragFrom = m->indexOfNode(row);
    const QPoint p = mapFromGlobal(screenPos);
    // Clamped the same way as in onUpdateSelected(), so the distance is measured between like
    // points.
    _dragStart = _host ? _host->clampMousePosition(p) : p;
    _pressWasInactive = false;
    if (TWindow *window = App::wnd(); window && window->inactivePress()) {
        _pressWasInactive = true;
        // The window's flag is taken back once it was read, so it counts for this press alone.
        window->inactivePress(false);
    }
    const OverviewModel *category = model(_category);
    // Pressing a row that is already selected prepares to drag the selection out; pressing another
    // one prepares a new range. Articles offer neither, and their click is handled on release.
    if (_category != -3 && selfChat() && category && category->isSelected(row->uid)) {
        _dragAction = PrepareDrag;
    } else {
        _dragAction = _category == -4 ? NoDrag : PrepareSelect;
    }
}

void OverviewInner::dragActionUpdate(const QPoint &screenPos) {
    _lastMousePos = screenPos;
    onUpdateSelected();
}

void OverviewInner::dragActionFinish(const QPoint &screenPos, Qt::MouseButton button) {
    // The row under the mouse is brought up to date first. This can itself turn a prepared
    // selection into a running one, and the switch then sees the new state.
    dragActionUpdate(screenPos);
    OverviewModel *m = shownModel();
    const QPoint listPos = mapFromGlobal(screenPos);
    switch (_dragAction) {
    case NoDrag:
        if (_category == -4 && m) clickNode(m->hoverNode(), listPos, button);
        break;
    case PrepareDrag:
    case PrepareSelect:
        // In select mode a click does not open the row but toggles it: a range of one row is
        // applied with the opposite of its present state.
        if (_selectMode) {
            const OverviewModelNode *row = m ? m->hoverRow() : nullptr;
            OverviewModel *category = model(_category);
            if (row && category) {
                const int index = m->indexOfNode(row);
                updateDragModel(index, index, !category->isSelected(row->uid));
                applyDragSelection();
            }
        } else if (m) {
            clickNode(m->hoverNode(), listPos, button);
        }
        break;
    case Dragging: break;
    case Selecting:
        if (_dragFrom >= 0 && _dragTo >= 0) applyDragSelection();
        break;
    }
    // Cleared only after the range was applied, since applyDragSelection() reads these fields.
    _dragAction = NoDrag;
    updateDragModel(-1, -1, false);
    if (_host) {
        _host->noSelectingScroll();
        _host->updateTopBarSelection();
    }
}

// Drops the gesture without storing the range. The range's ends may remain, but they are painted
// only in the selecting state.
void OverviewInner::dragActionCancel() {
    _dragAction = NoDrag;
    _dragStart = QPoint();
    if (_host) _host->noSelectingScroll();
}

// Runs from the event queue, so the state is checked again: the button may have been released in
// the meantime.
void OverviewInner::onDragExec() {
    if (_dragAction != Dragging) return;
    if (_host) _host->noSelectingScroll();
    auto *drag = new QDrag(App::wnd() ? static_cast<QObject *>(App::wnd()) : this);
    // QDrag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(cloudDragData());
    HistoryDrag::runDrag(drag);
    if (MainWidget *main = qobject_cast<MainWidget *>(App::main())) main->updateAfterDrag();
}

// With a menu open the press is swallowed, so that closing the menu does not also start a
// selection.
void OverviewInner::mousePressEvent(QMouseEvent *e) {
    if (_menu) {
        e->accept();
        return;
    }
    dragActionStart(e->globalPos(), e->button());
}

// A release that was not seen is made up for with the move event. Its button() is NoButton, so the
// gesture ends but clickNode() triggers neither kind of click.
void OverviewInner::mouseMoveEvent(QMouseEvent *e) {
    // The button went up where the list did not see it (a drag, another window).
    if (!(e->buttons() & (Qt::LeftButton | Qt::MiddleButton)) && _dragAction != NoDrag)
        mouseReleaseEvent(e);
    dragActionUpdate(e->globalPos());
}

void OverviewInner::mouseReleaseEvent(QMouseEvent *e) {
    dragActionFinish(e->globalPos(), e->button());
    // While a button is held Qt keeps sending the mouse to this widget, so a release outside
    // clears the highlight here by hand.
    if (!rect().contains(e->pos())) leaveEvent(e);
}

// Acts only in the own chat and on the highlighted row. The shared pointer keeps that row alive
// while its handler runs.
void OverviewInner::mouseDoubleClickEvent(QMouseEvent *e) {
    OverviewModel *m = model(_category);
    if (!m || e->button() != Qt::LeftButton || !selfChat()) return;
    const OverviewModelNode *hover = m->hoverNode();
    if (const OverviewNodePtr node = hover ? m->sharedNodeByUID(hover->uid) : nullptr)
        node->doubleClick(nodePoint(node.get(), e->pos()));
}

// Clears the highlight and repaints just that strip; otherwise the last row would stay lit after
// the mouse has gone.
void OverviewInner::leaveEvent(QEvent *e) {
    if (OverviewModel *m = shownModel()) {
        if (OverviewModelNode *old = m->hoverNode()) {
            m->setHoverNode(nullptr);
            update(0, _margins.top() + old->top, width(), old->height);
        }
    }
    TWidget::leaveEvent(e);
}

void OverviewInner::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Back) {
        if (_host) _host->goBack();
        e->accept();
        return;
    }
    e->ignore(); // Escape and the rest are the screen's
}

void OverviewInner::dragEnterEvent(QDragEnterEvent *e) {
    // Drops land on the widgets behind the list: the screen and its category column.
    e->ignore();
}

bool OverviewInner::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Touch goes to the touch handler first, and only what it does not take reaches the base
        // class.
        if (_touch.touchEvent(static_cast<QTouchEvent *>(e))) return true;
        break;
    default: break;
    }
    return TWidget::event(e);
}

void OverviewInner::showTouchContextMenu(const QPoint &screenPos) {
    (void)openContextMenu(contentPoint(mapFromGlobal(screenPos)), screenPos);
}

// Without a scroll area the position and its maximum are both 0, so there is nothing to scroll and
// scrollToY() does nothing.
int OverviewInner::scrollTop() const { return _scroll ? _scroll->scrollTop() : 0; }

int OverviewInner::scrollTopMax() const { return _scroll ? _scroll->scrollTopMax() : 0; }

void OverviewInner::scrollToY(int y) {
    if (_scroll) _scroll->scrollToY(y);
}

void OverviewInner::itemRemoved(HistoryItem *item) {
    if (!item) return;
    const QString uid = item->uuid();
    const QString with = item->peerName();
    // In category -3 of the own chat the rows come from many chats, so there the item's chat is
    // not compared.
    const bool anyChat = _category == -3 && selfChat();
    if (!anyChat && (!_peer || with != _peer->name())) return;
    OverviewModel *m = model(_category);
    // An item that has no row in the current category ends here, and the host's count is not
    // lowered for it.
    if (!m || !m->nodeByUID(uid)) return;
    // Taken out of the selection while the node still exists, since the call needs the node
    // itself.
    m->removeSelectedByNode(m->nodeByUID(uid));
    if (m->deleteNodeByUID(uid)) {
        if (_search) _search->deleteNodeByUID(uid);
        refresh();
        if (_host) _host->decreaseCategoryMsgCount(_category, 1);
    }
    if (_host) _host->updateTopBarSelection();
    update();
}

// Works on whichever category is named, but touches the layout and the top bar only if that one is
// shown. Unlike itemRemoved() it leaves the host's count alone.
void OverviewInner::itemsRemoved(const QVector<HistoryItem *> &items, qint64 category) {
    OverviewModel *m = model(category);
    if (!m) return;
    for (HistoryItem *item : items) {
        if (!item) continue;
        m->deleteNodeByUID(item->uuid());
        // The search holds rows of the current category, so it is changed only along with that
        // one.
        if (_search && category == _category) _search->deleteNodeByUID(item->uuid());
    }
    if (category == _category) {
        refresh();
        if (_host) _host->updateTopBarSelection();
    }
}

// The row reads its media record again before its strip is repainted, so progress and status are
// current when it is drawn.
void OverviewInner::msgUpdated(const HistoryItem *item) {
    if (!item || !_peer || item->peerName() != _peer->name()) return;
    OverviewModel *m = model(_category);
    OverviewModelNode *node = m ? m->nodeByUID(item->uuid()) : nullptr;
    if (!node) return;
    node->update();
    update(0, _margins.top() + node->top, width(), node->height);
}

// ---- Menus and actions

void OverviewInner::contextMenuEvent(QContextMenuEvent *e) {
    if (!rect().contains(mapFromGlobal(e->globalPos()))) return;
    if (openContextMenu(contentPoint(mapFromGlobal(e->globalPos())), e->globalPos())) e->accept();
}

// True only when a menu was put up. A point without a row gives none, and a menu still open is
// replaced by the new one.
bool OverviewInner::openContextMenu(QPoint contentPos, QPoint globalPos) {
    if (_menu) {
        // The old menu may still be handling an event, so it is deleted later; `_menu` is cleared
        // now, so the list no longer works with it.
        _menu->deleteLater();
        _menu = nullptr;
    }
    if (_category == -4) return false; // the articles have no menu
    OverviewModel *m = shownModel();
    OverviewModelNode *node = m ? m->nodeByPoint(contentPos) : nullptr;
    if (!node) return false;
    auto *menu = new PopupMenu(st::defaultPopupMenu);
    // The row is named by its uid: a row freed while the menu is open is not found again.
    menu->setProperty(OverviewModelNode::className(), node->uid);
    // select mode and the row's own selection are passed separately, as the menu differs for a row
    // outside the selection. The last flag is true only for files in category -3.
    const OverviewModelNode::DecorateCtxMenuParam param(
        contentPos, int(_category), _selectMode, _selectMode && m->isSelected(node), selfChat(),
        _type == OverviewFiles && _category == -3);
    if (!node->decorateContextMenu(menu, this, param)) {
        delete menu;
        return false;
    }
    _menu = menu;
    connect(menu, &QObject::destroyed, this, &OverviewInner::onMenuDestroy);
    menu->popup(globalPos);
    return true;
}

void OverviewInner::onMenuDestroy(QObject *menu) {
    // An old menu deleted late must not clear the pointer to a newer one, hence the comparison.
    if (menu == _menu) _menu = nullptr;
    update();
}

// Null when no menu is open or the row is gone from the shown model, and the slots then do
// nothing. The shared pointer keeps the row alive for the length of the action.
OverviewNodePtr OverviewInner::menuNode() const {
    if (!_menu) return nullptr;
    const OverviewModel *m = shownModel();
    return m ? m->sharedNodeByUID(_menu->property(OverviewModelNode::className()).toString())
             : nullptr;
}

// Returns the existing history item or creates one from the stored message. It is null without a
// message or when the chat has no history with a peer.
HistoryItem *OverviewInner::itemOf(Xmpp::Message *message) {
    if (!message) return nullptr;
    if (HistoryItem *item = App::histItemById(message->with(), message->uniqueId())) return item;
    History *history = App::history(message->with());
    return history && history->getPeer() ? history->createItem(nullptr, message) : nullptr;
}

namespace {

Xmpp::Message *storedMessage(const QString &uid) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->message(uid) : nullptr;
}

MainWidget *mainContentOf() { return qobject_cast<MainWidget *>(App::main()); }

// Only these four types carry a file that can be cleaned; cleaningGroups() leaves out the rest.
bool hasFile(const Xmpp::Message *message) {
    switch (message->type()) {
    case Xmpp::Message::Audio:
    case Xmpp::Message::Image:
    case Xmpp::Message::Video:
    case Xmpp::Message::File: return true;
    default: return false;
    }
}

} // namespace

// In select mode this is the category's whole selection, even if the menu was opened on a row
// outside it. Otherwise it is the menu's row, or nothing if that row is gone.
QStringList OverviewInner::actedUids() const {
    if (_selectMode) {
        if (const OverviewModel *m = model(_category)) return m->selectedUids();
        return QStringList();
    }
    const OverviewNodePtr node = menuNode();
    return node ? QStringList({node->uid}) : QStringList();
}

void OverviewInner::goToMessage() {
    const OverviewNodePtr node = menuNode();
    Xmpp::Message *message = node ? storedMessage(node->uid) : nullptr;
    if (!message) return;
    // The chat is taken from the message and not from this list, because a row of category -3 may
    // belong to another chat.
    if (MainWidget *main = mainContentOf())
        main->showPeerHistory(message->with(), node->uid, false);
}

void OverviewInner::forwardMessage() {
    const OverviewNodePtr node = menuNode();
    Xmpp::Message *message = node ? storedMessage(node->uid) : nullptr;
    HistoryItem *item = itemOf(message);
    if (!item) return;
    // forwardLayer() is given no message, so the item has to be named through the application's
    // context item first.
    App::setContextItem(item->uuid());
    if (MainWidget *main = mainContentOf()) main->forwardLayer(0);
}

void OverviewInner::deleteMessage() {
    const OverviewNodePtr node = menuNode();
    Xmpp::Message *message = node ? storedMessage(node->uid) : nullptr;
    HistoryItem *item = itemOf(message);
    if (!item) return;
    // Handed over the same way as for forwarding; the argument only tells an item still uploading
    // from a finished one.
    App::setContextItem(item->uuid());
    if (MainWidget *main = mainContentOf())
        main->deleteLayer(item->getMedia() && item->getMedia()->uploading() ? -2 : -1);
}

void OverviewInner::onForwardSelected() {
    if (_host) _host->forwardSelected();
}

void OverviewInner::onDeleteSelected() {
    if (_host) _host->deleteSelected();
}

void OverviewInner::selectMessage() {
    const OverviewNodePtr node = menuNode();
    OverviewModel *m = shownModel();
    if (!node || !m) return;
    if (m->isSelected(node.get())) {
        m->removeSelectedByNode(node.get());
    } else {
        m->addSelectedByUID(node->uid);
    }
    // During a search the menu works on the search's model, while actions on the selection read
    // the category's. Both are set alike so that they do not drift apart.
    if (OverviewModel *category = model(_category); category && category != m) {
        // A row picked in a search result is the category's row too.
        if (m->isSelected(node.get())) category->addSelectedByUID(node->uid);
        else category->removeSelectedByNode(node.get());
    }
    if (_host) _host->updateTopBarSelection();
    update();
}

void OverviewInner::onClearSelected() { clearSelectedItems(); }

// Returns early when nothing is selected, without a repaint or a top bar update. The search's copy
// of the selection is cleared along with the category's.
void OverviewInner::clearSelectedItems() {
    OverviewModel *m = model(_category);
    if (!m || !m->selectedNodeCount()) return;
    m->clearSelected();
    if (_search) _search->clearSelected();
    if (_host) _host->updateTopBarSelection();
    update();
}

void OverviewInner::getSelectionState(int &forForward, int &forDelete) const {
    forForward = forDelete = 0;
    const OverviewModel *m = model(_category);
    if (!m) return;
    int count = 0;
    m->cTravelSelected([&count](const QString &, const int &value, const OverviewModelNode *node) {
        // Only entries marked as selected that still have a row are counted. Returning true lets
        // the walk go on to the next one.
        if (value && node) ++count;
        return true;
    });
    forForward = forDelete = count;
}

void OverviewInner::fillSelectedItems(QMap<QString, HistoryItem *> &items, bool) {
    const OverviewModel *m = model(_category);
    if (!m) return;
    for (const QString &uid : m->selectedUids()) {
        // An entry whose message is no longer stored, or that is no ordinary message, is left out,
        // so the map can be smaller than the selection.
        HistoryItem *item = itemOf(storedMessage(uid));
        if (item && !item->uuid().isEmpty() && item->type() == HistoryItemMessage)
            items.insert(item->uuid(), item);
    }
}

// Each entry is forwarded to the own chat, and the uids of the resulting copies are queued for the
// cloud. An empty uid stands for no copy and is passed over.
void OverviewInner::storeToOrvoCloud() {
    if (!_menu) return;
    MainWidget *main = mainContentOf();
    const QString self = Xmpp::selfName();
    for (const QString &uid : actedUids()) {
        if (!storedMessage(uid) || !main) continue;
        for (const QString &copy : main->forwardMessage(self, uid, false))
            if (!copy.isEmpty()) App::pushUidToStoreOrvoCloud(copy, 1);
    }
    if (_selectMode) onClearSelected();
}

void OverviewInner::setToCategory() {
    // In select mode this also works without a menu, on the selection; otherwise the menu's row is
    // needed.
    if (!_selectMode && !_menu) return;
    chooseCategoryFor(actedUids());
}

void OverviewInner::chooseCategoryFor(const QStringList &uids) {
    QVector<int> seqNos;
    for (const QString &uid : uids) {
        Xmpp::Message *message = storedMessage(uid);
        // An entry the server has not numbered yet cannot be filed.
        if (message && message->seqNo() > 0) seqNos.push_back(message->seqNo());
    }
    if (seqNos.isEmpty()) return;
    const qint64 from = _category;
    MainEventBoxes *boxes = mainEventBoxes();
    // Only a cloud category, 0 or above, can be the source, so the files and article categories
    // stop here.
    if (!boxes || from < 0) return;
    // The chooser can stay open longer than this list lives; the guarded pointer turns null then
    // and the choice is ignored. The numbers are copied for the same reason, so later changes of
    // the selection do not alter them.
    QPointer<OverviewInner> self(this);
    LayeredWidget *box = boxes->createCategoryChooser([self, seqNos, from](quint64 chosen) {
        // Choosing the category the entries are in already sends nothing and keeps the selection.
        if (!self || qint64(chosen) == from) return;
        if (Xmpp::XmppManager *manager = Xmpp::manager())
            manager->setOrvoCloudCategoryMsg(chosen, seqNos, from);
        // No rows are moved at this point. Taking them out of the old category is the work of
        // moveCategoryMsgs().
        self->onClearSelected();
    });
    if (TWindow *window = App::wnd(); window && box) window->showLayer(box);
}

// The old category loses the moved rows one by one. The new one is emptied, so that its entries
// are loaded again together with the arrivals.
void OverviewInner::moveCategoryMsgs(const QVector<int> &seqNos, qint64 toCategory,
                                     qint64 fromCategory) {
    if (OverviewModel *from = model(fromCategory); from && _peer) {
        QVector<HistoryItem *> items;
        Xmpp::Messages *messages = Xmpp::messageData();
        for (int seqNo : seqNos) {
            Xmpp::Message *message =
                messages ? messages->messageBySeqno(_peer->name(), seqNo) : nullptr;
            // Numbers that lead to no stored message are passed over, and so are messages without
            // an item, so fewer rows may go than were named.
            if (!message || message->seqNo() <= 0) continue;
            if (HistoryItem *item = App::histItemById(message->with(), message->uniqueId()))
                items.push_back(item);
        }
        itemsRemoved(items, fromCategory);
    }
    if (OverviewModel *to = model(toCategory)) to->clear();
    if (toCategory == _category) {
        refresh();
        // No rows are left at this point, so the request starts at the first entry.
        preloadMore();
    }
}

// Groups the uids by chat and then by sender, because own and others' files are cleaned in
// different ways. Files a and b from one sender and c from another in the same chat give one chat
// with the lists [a, b] and [c]. Entries are made only for a file that passed the test, so no list
// is empty.
QMap<QString, QMap<QString, QStringList>>
OverviewInner::cleaningGroups(const QStringList &uids) const {
    QMap<QString, QMap<QString, QStringList>> groups;
    for (const QString &uid : uids) {
        Xmpp::Message *message = storedMessage(uid);
        if (!message || !hasFile(message)) continue;
        groups[message->with()][message->src()] << uid;
    }
    return groups;
}

namespace {

// The other side's files of a one-to-one chat cannot be destroyed at this account's word (the
// other side's client and the service rightly refuse): they go from this account's own
// history instead, from the service's copy (by their numbers, for this account only, which
// tells the account's other devices) and from this device (the store and the open chat), so
// that the person who cleaned them never sees them again. False, nothing changed, when the
// request could not be written.
bool forgetOthersFiles(Xmpp::XmppManager *manager, const QString &chat, const QStringList &uids) {
    // A message without a number cannot be named to the service. It is left out here but still
    // removed from this device below.
    QList<int> seqNos;
    for (const QString &uid : uids) {
        const Xmpp::Message *message = storedMessage(uid);
        if (message && message->seqNo() > 0) seqNos << message->seqNo();
    }
    const Xmpp::Peer *peer = Xmpp::peerData()->peer(chat);
    const bool kept = peer && peer->isCustomerServer();
    // The service is asked first, so that a request that fails returns before anything local has
    // changed. Without numbers, or for a customer service peer, this step is skipped and only the
    // local removal takes place.
    if (!seqNos.isEmpty() && !kept && !manager->deleteSessionMsgs(chat, seqNos)) return false;
    if (MainWidget *main = mainContentOf()) {
        main->deletePeerMsgByUids(chat, uids);
    } else {
        // Without the main widget there is no open chat to update, so the messages are taken
        // straight from the store.
        QVector<QString> keys;
        for (const QString &uid : uids) keys << uid;
        Xmpp::messageData()->removePeerMessages(chat, keys);
    }
    return true;
}

} // namespace

void OverviewInner::cleanFileSelectedItems() {
    const QMap<QString, QMap<QString, QStringList>> groups = cleaningGroups(actedUids());
    if (groups.isEmpty()) return;
    OverviewModel *m = model(_category);
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Starts out true without a manager: nothing can be sent then, and the end of the method loads
    // the category again.
    bool failed = !manager;
    int removed = 0;
    const QString self = Xmpp::selfName();
    for (auto chat = groups.cbegin(); chat != groups.cend(); ++chat) {
        if (Xmpp::Peer::checkNameIsGroup(chat.key())) {
            // A group's files, whoever sent them, go for every member at the word of its owner
            // or a manager, by one request; the rows stay until the service took it, and a
            // refusal is told (onGroupFilesCleaned). Only what the group's files list lists
            // is asked for.
            QStringList files;
            for (const QStringList &uids : *chat) {
                for (const QString &uid : uids) {
                    const Xmpp::Message *message = storedMessage(uid);
                    if (message && message->type() == Xmpp::Message::File) files << uid;
                }
            }
            if (files.isEmpty()) continue;
            // `failed` is not set here, since the group's rows were not touched and the list does
            // not have to be loaded again.
            if ((!manager || !manager->cleanGroupFiles(chat.key(), files)) && _host)
                _host->tellFailure(lang(lng_clean_files_not_sent));
            continue;
        }
        for (auto sender = chat->cbegin(); sender != chat->cend(); ++sender) {
            // Never an empty list: that destroys the whole chat on every device.
            if (sender->isEmpty() || !manager) continue;
            // The own files go for both sides; the other side's of a one-to-one chat from
            // this account's history.
            const bool others = sender.key() != self && Xmpp::Peer::checkNameIsUser(chat.key());
            const bool done = others ? forgetOthersFiles(manager, chat.key(), *sender)
                                     : manager->remoteDestroyMessages(chat.key(), *sender);
            // One refused request is enough to load the whole category again at the end, whichever
            // of the others went through.
            if (!done) failed = true;
            for (const QString &uid : *sender) {
                // The rows go at once, without waiting for an answer, and only those that were
                // really in the list are counted.
                if (m && m->deleteNodeByUID(uid)) ++removed;
                if (_search) _search->deleteNodeByUID(uid);
            }
        }
    }
    // Select mode can still hold entries that were not cleaned, such as group files awaiting their
    // answer; they are deselected too.
    if (m) m->clearSelected();
    if (failed && m) {
        // What the server did not take comes back: the category loads again, with its count.
        m->clear();
        preloadMore();
    } else if (removed > 0 && _host) {
        // Lowered only when every request went out; after a failure the reload brings the count.
        _host->decreaseCategoryMsgCount(_category, removed);
    }
    refresh();
    if (_host) _host->updateTopBarSelection();
}

// Speaks only of this chat and only of failures. A timeout has its own text, a refusal without a
// reason gets the general one, and a given reason is shown to the user.
void OverviewInner::onGroupFilesCleaned(QString group, QStringList, int result, QString why) {
    // Taken: the rows went with the destroy notice that came just before.
    if (!_peer || _peer->name() != group || result == Xmpp::XmppResultSuccess || !_host) return;
    // No answer says nothing of the files: the service may still take the request, and its
    // late answer comes here again.
    _host->tellFailure(result == Xmpp::XmppResultTimeout ? lang(lng_clean_files_unanswered)
                       : why.isEmpty()                   ? lang(lng_clean_files_not_sent)
                                                         : lng_clean_files_refused(lt_error, why));
}

void OverviewInner::onRemoteDestroyReceived(QString peer, QStringList uids) {
    // A notice for another chat is ignored, even if some of that chat's files are listed here.
    if (_peer && _peer->name() == peer) dropDestroyedRows(uids);
}

// Only rows still present are counted. When a notice names files that were already removed here,
// the host's count is not lowered a second time.
void OverviewInner::dropDestroyedRows(const QStringList &uids) {
    OverviewModel *m = model(_category);
    int removed = 0;
    for (const QString &uid : qAsConst(uids)) {
        // The selection lets go of the row first, while its node can still be looked up.
        if (m && m->nodeByUID(uid)) m->removeSelectedByNode(m->nodeByUID(uid));
        if (m && m->deleteNodeByUID(uid)) ++removed;
        if (_search) _search->deleteNodeByUID(uid);
    }
    if (removed > 0 && _host) _host->decreaseCategoryMsgCount(_category, removed);
    refresh();
    if (_host) _host->updateTopBarSelection();
    update();
}

// This slot and the four below run the row's own action for the menu's row. The pointer lives as
// long as the `if`, so the row lasts through the call, and if it has gone nothing happens.
void OverviewInner::downloadContextFile() {
    if (const OverviewNodePtr node = menuNode()) node->download(false);
}

void OverviewInner::cancelContextDownload() {
    if (const OverviewNodePtr node = menuNode()) node->cancelDownload();
}

void OverviewInner::showContextInFolder() {
    if (const OverviewNodePtr node = menuNode()) node->showInFolder();
}

void OverviewInner::saveContextFile() {
    if (const OverviewNodePtr node = menuNode()) node->saveAs();
}

void OverviewInner::openContextFile() {
    if (const OverviewNodePtr node = menuNode()) node->open();
}

// The drag carries only a marker and no uids. The selection stays in the model, where
// selectedSeqNos() can read which entries are meant.
QMimeData *OverviewInner::cloudDragData() {
    auto *data = new QMimeData;
    data->setData(QLatin1String(HistoryDrag::kMoveToOrvoCloud), QByteArray(HistoryDrag::kMarker));
    return data;
}

// Entries without a positive number are skipped, so the result can be shorter than the selection,
// or empty.
QVector<int> OverviewInner::selectedSeqNos() const {
    QVector<int> seqNos;
    const OverviewModel *m = model(_category);
    if (!m) return seqNos;
    for (const QString &uid : m->selectedUids()) {
        Xmpp::Message *message = storedMessage(uid);
        if (message && message->seqNo() > 0) seqNos.push_back(message->seqNo());
    }
    return seqNos;
}
