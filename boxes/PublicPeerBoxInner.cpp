/*
 * Shows public people or groups as a painted list, which gives way to search results while a
 * filter is set. Painting drives the loading: a paint near the end of the list leads through
 * preloadPeerData() and sendLoadRequest() to the subclass's queryPeers(), and the reply signal
 * comes back to onPublicPeerQueryReceived(), which merges the peers and resizes the widget.
 * Replies and failures are matched by request id, so clearing a stored id is how an outstanding
 * request is given up. Both views share records owned by _pool; the key vectors hold the display
 * order and the maps find a record by name.
 */
#include "boxes/PublicPeerBoxInner.h"

#include "app/AppResources.h"
#include "app/DefaultAvatars.h"
#include "app/GenderIcon.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/PublicPeerBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>

namespace {

// Drops the fraction, so a row height built from half a photo size stays a whole number of pixels
// and the rows stack without gaps.
int publicRowPixels(double value) { return int(value); }

// Size in the painter's units rather than in image pixels: a 40x40 pixmap with a device ratio of 2
// gives 20x20. A null or missing pixmap gives an invalid QSize, whose isEmpty() is true, so a
// caller can test the size before it dereferences the pointer.
QSize publicLogicalSize(const QPixmap *pixmap) {
    if (!pixmap || pixmap->isNull()) return QSize();
    const qreal ratio = qMax<qreal>(1, pixmap->devicePixelRatio());
    return QSize(int(pixmap->width() / ratio), int(pixmap->height() / ratio));
}

ImagePtr publicPhoto(const QString &name, const QString &source) {
    return ImagePtr(name, source, 0, false, QString(), 0, 0);
}

} // namespace

// ---- records ----

void publicPeerBoxInner::PublicPeerData::parseBy(Xmpp::User *user) {
    // The values are copied, and the record keeps no pointer to the user.
    name = user->name();
    nickname = user->nickname();
    remark = user->remark();
    gender = user->gender();
    location = user->location();
    avatarThumb = user->avatarThumb();
    avatar = user->avatarSrc();
    orvoId = user->orvoId();
    departmentId = user->departmentID();
    department = user->department();
    departmentGroup = user->departmentGroup();
    nameText = user->dispalyNameOnly();
    // The thumbnail is preferred, then the full avatar, then a built-in picture chosen by gender.
    if (validString(avatarThumb)) {
        photo = publicPhoto(name, avatarThumb);
    } else if (validString(avatar)) {
        photo = publicPhoto(name, avatar);
    } else {
        // Unknown takes the male picture.
        photo = userDefAvatar(gender == Xmpp::User::Female ? 1 : 0);
    }
    photo->load(false, true);
    contact = Xmpp::peerData()->isContact(name);
    // A pooled record can be parsed again, which wipes its marks. That is why merge() sets kept
    // only after this call.
    hover = selected = kept = false;
}

// Fills the same fields with a group's values: remark holds the group's news, contact tells
// whether the own account is a member, and both avatar fields hold the one group picture.
// parseToPeer() relies on this mapping when it writes them back.
void publicPeerBoxInner::PublicPeerData::parseBy(Xmpp::Group *group) {
    name = group->name();
    nickname = group->nickname();
    remark = group->news();
    owner = group->owner();
    memberCount = group->memberCount();
    selfMember = group->members().contains(Xmpp::selfName());
    orvoId = group->orvoId();
    nameText = group->displayName();
    Xmpp::User *ownerUser = Xmpp::peerData()->user(owner);
    // The owner may be a person the registry does not know; the owner line then has its label but
    // no name.
    ownerText = ownerUser ? ownerUser->displayName() : QString();
    avatarThumb = avatar = group->avatar();
    photo = validString(avatar) ? publicPhoto(name, avatar) : groupDefAvatar();
    photo->load(false, true);
    contact = selfMember;
    security = group->security();
    hover = selected = kept = false;
}

bool publicPeerBoxInner::PublicPeerData::isUser() const {
    return Xmpp::Peer::checkNameIsUser(name);
}

bool publicPeerBoxInner::PublicPeerData::isGroup() const {
    return Xmpp::Peer::checkNameIsGroup(name);
}

// Builds a new peer from the copied values. The record keeps no pointer to it, so its lifetime is
// the caller's concern. Any name that isUser() does not accept becomes a group, without a further
// check.
Xmpp::Peer *publicPeerBoxInner::PublicPeerData::parseToPeer() const {
    if (isUser()) {
        auto *user = new Xmpp::User(name);
        // Switched off ahead of the setters below, so that they all run with it off; the group
        // branch keeps the same order.
        user->setAutoSave(false);
        user->setNickname(nickname);
        user->setRemark(remark);
        user->setGender(gender);
        user->setLocation(location);
        user->setOrvoId(orvoId);
        user->setAvatarThumb(avatarThumb);
        user->setAvatarSrc(avatar);
        user->setDepartment(department);
        user->setDepartmentID(departmentId);
        user->setDepartmentGroup(departmentGroup);
        return user;
    }
    auto *group = new Xmpp::Group(name);
    group->setAutoSave(false);
    group->setNickname(nickname);
    group->setNews(remark);
    group->setOrvoId(orvoId);
    group->setAvatar(avatarThumb);
    group->setOwner(owner);
    group->setSecurity(security);
    // The page names no members: the group is left without a member list rather than one
    // the server never sent.
    return group;
}

// ---- the list ----

publicPeerBoxInner::publicPeerBoxInner(PeerType type, publicPeerBox *host)
    : TWidget(nullptr),
      _host(host),
      _type(type),
      _rowHeight(publicRowPixels(st::contactsPadding.top() + st::contactsPhotoSize +
                                 st::contactsPhotoSize / 2.0 + st::contactsPadding.top())),
      _linkRowHeight(publicRowPixels(st::contactsPadding.top() + st::contactsPhotoSize +
                                     st::contactsPadding.bottom())) {
    // One timer serves both the page request and the search request. Starting it for one restarts
    // the wait for the other, and it is stopped only when neither is outstanding.
    _watchdog.setSingleShot(true);
    _watchdog.setInterval(kPageWatchdogMs);
    connect(&_watchdog, &QTimer::timeout, this, &publicPeerBoxInner::onPageWatchdog);
    // The failure signal is not specific to this list; onQueryFailed() picks out its own requests
    // by id. Without a manager there is nothing to connect, and queryPeers() returns an empty id.
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::directoryQueryFailed, this,
                &publicPeerBoxInner::onQueryFailed);
}

publicPeerBoxInner::~publicPeerBoxInner() { clearAllData(); }

// Called from the subclass constructors and not from the base one, where the subclass part does
// not exist yet and its overrides could not be reached.
void publicPeerBoxInner::init() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One page of rows: the next page is asked for when less than this is left below the painted
    // area.
    _preloadDistance = _rowHeight * kPageSize;
    updateFilter(QString());
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    refresh();
}

// Starts a search, or goes back to the plain list when the filter is empty. The listed pages stay
// in _listKeys and _listMap, so going back needs no new query.
void publicPeerBoxInner::updateFilter(const QString &filter) {
    _resultKeys.clear();
    _resultMap.clear();
    _filter = filter;
    // Forgetting the id makes a late reply to the earlier text fail the id check instead of
    // filling the new results.
    _filterRequest.clear();
    _searching = false;
    if (!filter.isEmpty()) {
        _searching = true;
        _filterRequest = queryPeers(0, kFilterCount, filter);
        if (_filterRequest.isEmpty()) {
            _searching = false; // not sent: "No result" rather than waiting forever
        } else {
            _watchdog.start();
        }
    }
    refresh();
    updateDetailButton();
}

// The plain list has one row more than it has records, because the link to the other list is row
// 0; search results have no such row.
int publicPeerBoxInner::rowCount() const {
    return filtering() ? _resultKeys.size() : 1 + _listKeys.size();
}

// Fits the height to the rows of the current view, or to the room for the message when there are
// none. It has to run after each change to the keys, since preloadPeerData() measures the distance
// to the end from height().
void publicPeerBoxInner::refresh() {
    int h;
    if (!filtering()) {
        h = _listKeys.isEmpty() ? _linkRowHeight + int(st::noContactsHeight)
                                : _linkRowHeight + _listKeys.size() * _rowHeight;
    } else {
        h = _resultKeys.isEmpty() ? int(st::noContactsHeight) : _resultKeys.size() * _rowHeight;
    }
    resize(width(), h);
    update();
}

// Returns to the state before the first page. Nothing is requested here: the paint scheduled by
// refresh() finds an empty list and asks for page 0. The records stay in _pool and are reused when
// their names come back.
void publicPeerBoxInner::reset() {
    _resultMap.clear();
    _listMap.clear();
    _resultKeys.clear();
    _listKeys.clear();
    _loading = false;
    _pagingEnded = false;
    _pausedAfterFailure = false;
    _pageCounter = 0;
    _filter.clear();
    _searching = false;
    _total = 0;
    _selfListed = false;
    _lastIndex = 0;
    _mouseSel = false;
    _hoverRow = -1;
    _lastMousePos = QPoint();
    // With both ids cleared, replies still under way match nothing and are dropped.
    _pageRequest.clear();
    _filterRequest.clear();
    _watchdog.stop();
    refresh();
    updateSelectedRow();
}

// Takes the lower edge of the painted area in widget coordinates. It does nothing while a page is
// outstanding, after the last page, during the pause that follows a failure, or while a filter is
// set.
void publicPeerBoxInner::preloadPeerData(int bottom) {
    if (_pagingEnded || _pausedAfterFailure) return;
    if (!_loading && height() - bottom < _preloadDistance && _filter.isEmpty()) sendLoadRequest();
}

void publicPeerBoxInner::sendLoadRequest() {
    if (_loading) return;
    // The counter is the index of the next page: at 2 the query starts at record 2 * kPageSize. It
    // moves on only once the request has been sent, and onQueryFailed() moves it back by one.
    const QString request = queryPeers(_pageCounter * kPageSize, kPageSize, QString());
    if (request.isEmpty()) return; // not sent: the next paint near the end asks again
    _loading = true;
    _pageRequest = request;
    ++_pageCounter;
    _watchdog.start();
}

// Adds the peers to one view, keeping the order in which they arrive, and returns true if the own
// account was left out. Null peers and peers without a name are skipped. A name already in keys is
// not listed twice, but its record is refreshed. The peers are only read here and remain the
// sender's.
bool publicPeerBoxInner::merge(QVector<Xmpp::Peer *> *peers, QVector<QString> &keys,
                               QMap<QString, PublicPeerData *> &map, bool *appended) {
    bool selfLeftOut = false;
    for (Xmpp::Peer *peer : *peers) {
        if (!peer || peer->name().isEmpty()) continue;
        const QString name = peer->name();
        // A person is never offered to themself; a host that keeps the own account ticked
        // (the member picker) shows it as chosen.
        if (peer->isUser() && name == Xmpp::selfName() &&
            !(_host && _host->shouldKeepChecked(name))) {
            selfLeftOut = true;
            continue;
        }
        PublicPeerData *record = map.value(name);
        // The plain list and the results point to the same record for a name, so a mark set in one
        // view also shows in the other.
        if (!record) record = _pool.value(name);
        if (!record) record = new PublicPeerData;
        if (!keys.contains(name)) {
            keys.append(name);
            if (appended) *appended = true;
        }
        if (Xmpp::User *user = peer->isUser() ? peer->asUser() : nullptr) {
            record->parseBy(user);
        } else if (Xmpp::Group *group = peer->isGroup() ? peer->asGroup() : nullptr) {
            record->parseBy(group);
        } else {
            record->name = name;
        }
        record->kept = _host && _host->shouldKeepChecked(record->name);
        map.insert(name, record);
        // The pool is the owner: a record missing from it would never be deleted.
        if (!_pool.contains(name)) _pool.insert(name, record);
    }
    return selfLeftOut;
}

void publicPeerBoxInner::onPublicPeerQueryReceived(QString requestId, QVector<Xmpp::Peer *> *peers,
                                                   quint64 total, QString filter) {
    // An empty id has to be refused first, since it would equal _pageRequest or _filterRequest
    // whenever nothing is outstanding.
    if (!peers || requestId.isEmpty()) return;
    if (filter.isEmpty()) {
        // Pages asked by other lists with the same operation are theirs.
        if (requestId != _pageRequest) return;
        _pageRequest.clear();
        // The timer keeps running if a search is still waiting for its answer.
        if (_filterRequest.isEmpty()) _watchdog.stop();
        _total = int(total);
        bool appended = false;
        // The server's total counts the own account, which the list leaves out.
        if (merge(peers, _listKeys, _listMap, &appended)) _selfListed = true;
        _loading = false;
        // A short or empty page, or one of names already listed, is the server's last: no
        // paint asks for another, however short the list is.
        if (!appended || peers->size() < kPageSize || total == 0) _pagingEnded = true;
        if (_host) _host->updateTitle();
    } else {
        // The id and the text must both match, so an answer to an earlier text cannot replace the
        // current results.
        if (requestId != _filterRequest || filter != _filter) return;
        _filterRequest.clear();
        if (_pageRequest.isEmpty()) _watchdog.stop();
        // Results are replaced and not appended: a search is a single query for up to kFilterCount
        // peers and has no further pages.
        _resultMap.clear();
        _resultKeys.clear();
        _searching = false;
        merge(peers, _resultKeys, _resultMap, nullptr);
        if (_host) _host->updateTitle();
    }
    refresh();
}

// The id is taken by value, because onPageWatchdog() passes the member that is cleared here; a
// reference would turn empty halfway through.
void publicPeerBoxInner::onQueryFailed(QString requestId) {
    if (requestId.isEmpty()) return;
    if (requestId == _pageRequest) {
        LOG_W(QStringLiteral("publicPeerBoxInner: page failed. %1").arg(requestId));
        _pageRequest.clear();
        _loading = false;
        _pageCounter = qMax(0, _pageCounter - 1); // the same page is asked again
        // Not from the next paint: a server that refuses at once would be asked without end.
        _pausedAfterFailure = true;
    } else if (requestId == _filterRequest) {
        LOG_W(QStringLiteral("publicPeerBoxInner: search failed. %1").arg(requestId));
        _filterRequest.clear();
        // Ends the waiting state, so the repaint shows the message for no results in place of the
        // loading text.
        _searching = false;
    } else {
        // The failed request belongs to some other list, so the state and the timer here stay as
        // they are.
        return;
    }
    if (_pageRequest.isEmpty() && _filterRequest.isEmpty()) _watchdog.stop();
    refresh();
}

// Treats unanswered requests as failed. refresh() inside onQueryFailed() only schedules a paint,
// so by the time it runs the pause is lifted and the same page can be asked for again.
void publicPeerBoxInner::onPageWatchdog() {
    if (!_pageRequest.isEmpty()) {
        onQueryFailed(_pageRequest);
        // A page never answered may be asked again at once: the watchdog's wait is long.
        _pausedAfterFailure = false;
    }
    if (!_filterRequest.isEmpty()) onQueryFailed(_filterRequest);
}

// Lifts the pause after a refused page. The repaint then reaches preloadPeerData(), which asks for
// the page again if the end of the list is near.
void publicPeerBoxInner::onAreaScrolled() {
    if (!_pausedAfterFailure) return;
    _pausedAfterFailure = false;
    update();
}

// For the plain list this is the server's total and not the number of rows loaded: a total of 37
// gives 36 once a page has contained the own account.
int publicPeerBoxInner::allCount() const {
    return filtering() ? _resultKeys.size() : qMax(0, _total - (_selfListed ? 1 : 0));
}

// The names come from the map, so they are in alphabetical key order and not in the order of the
// rows.
QStringList publicPeerBoxInner::currentPeers() const {
    return filtering() ? _resultMap.keys() : _listMap.keys();
}

// Goes through the pool, so it also reaches records outside the current view. An unknown name is
// ignored, and no repaint is scheduled here.
void publicPeerBoxInner::setPeerSelected(const QString &name, bool selected) {
    if (PublicPeerData *record = _pool.value(name)) record->selected = selected;
}

// Covers the current view only: while filtering, a person ticked in the plain list but absent from
// the results is not returned. The pointers still belong to _pool.
QMap<QString, publicPeerBoxInner::PublicPeerData *> publicPeerBoxInner::selectedPeers() const {
    QMap<QString, PublicPeerData *> out;
    const QMap<QString, PublicPeerData *> &map = filtering() ? _resultMap : _listMap;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value() && it.value()->selected) out.insert(it.key(), it.value());
    return out;
}

void publicPeerBoxInner::selectSkip(int) { update(); }

void publicPeerBoxInner::selectSkipPage(int pixels, int direction) {
    const int rows = pixels / _rowHeight;
    if (rows) selectSkip(direction * rows);
}

// The keys are left in place; rowRecord() returns null for them, and the painting code skips such
// rows.
void publicPeerBoxInner::clearFilterData() { _resultMap.clear(); }
void publicPeerBoxInner::clearPeerData() { _listMap.clear(); }
// Deletes the records both maps point to, so the maps must be emptied first, as clearAllData()
// does.
void publicPeerBoxInner::clearQueryData() {
    qDeleteAll(_pool);
    _pool.clear();
}
void publicPeerBoxInner::clearAllData() {
    clearFilterData();
    clearPeerData();
    clearQueryData();
}

// Turns a row number into its record. In the plain list row 1 is _listKeys.at(0), and the link row
// gives null; so does a row past the end, which lets callers ask for row + 1 without a check.
publicPeerBoxInner::PublicPeerData *publicPeerBoxInner::rowRecord(int row) const {
    if (filtering()) {
        if (row < 0 || row >= _resultKeys.size()) return nullptr;
        return _resultMap.value(_resultKeys.at(row));
    }
    if (row < 1 || row > _listKeys.size()) return nullptr;
    return _listMap.value(_listKeys.at(row - 1));
}

// The band of a row in widget coordinates. With a link row of 50 and rows of 70, row 2 of the
// plain list starts at 50 + 70 = 120. A negative row gives an empty rectangle, which
// updateSelectedRow() takes as nothing to repaint.
QRect publicPeerBoxInner::rowRect(int row) const {
    if (row < 0) return QRect();
    if (filtering()) return QRect(0, row * _rowHeight, width(), _rowHeight);
    if (row == 0) return QRect(0, 0, width(), _linkRowHeight);
    return QRect(0, _linkRowHeight + (row - 1) * _rowHeight, width(), _rowHeight);
}

bool publicPeerBoxInner::highlighted(const PublicPeerData *record) const {
    if (record->selected || record->kept) return true;
    return _memberGroup && _memberGroup->members().contains(record->name);
}

QColor publicPeerBoxInner::textPen(const PublicPeerData *record) const {
    return (record->selected || record->kept) ? st::white->color : st::contactsStatusFg->color;
}

// Paints in row coordinates: the caller has moved the painter to the top of the row and restores
// it afterwards.
void publicPeerBoxInner::paintItem(Painter &p, PublicPeerData *record, bool separator) {
    const int w = width();
    const bool chosen = highlighted(record);
    // The style's secondary active colour is white, on which a chosen row's white text
    // would vanish: chosen rows take the active colour.
    p.fillRect(0, 0, w, _rowHeight,
               chosen ? st::dlgActiveBG->brush
                      : (record->hover ? st::contactsBgOver->brush : st::white->brush));
    const int size = int(st::contactsPhotoSize);
    if (!record->photo->isNull()) {
        record->photo->load(false, true);
        p.drawPixmapLeft(st::contactsPadding.left(), (_rowHeight - size) / 2, w,
                         record->photo->pixCircled(size, size));
    }
    p.setPen(chosen ? st::white : st::black);
    const int nameLeft =
        int(st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left());
    const int nameWidth =
        qMax(0, int(w - nameLeft - st::contactsPadding.right() - st::publicPeerBoxNameSkip));
    const style::Font &status = st::contactsStatusFont;
    const int h = status->height;
    int top;
    if (record->isUser()) {
        if (validString(record->departmentGroup)) {
            // Counts the lines to centre in the row: a department text wider than the name column
            // is expected to wrap and is given one line more.
            const int k = status->width(record->departmentGroup) > nameWidth ? 3 : 2;
            top = int((_rowHeight - k * h - int(st::publicPeerBoxItemSkip)) / 2.0);
        } else {
            top = (_rowHeight - h) / 2;
        }
    } else if (record->isGroup()) {
        // A group has its name and owner lines, and a third line only when there is an Orvo ID;
        // paintItemExtraInfo() draws by the same test.
        const int k = validString(record->orvoId) ? 3 : 2;
        top = int((_rowHeight - k * h - int(st::publicPeerBoxItemSkip)) / 2.0);
    } else {
        top = st::contactsPadding.top();
    }
    p.setFont(status);
    p.drawTextLeft(nameLeft, top, w, status->elided(record->nameText, nameWidth));
    int left = nameLeft;
    paintItemExtraInfo(p, record, left, top);
    if (separator) {
        p.setPen((record->selected || record->kept) ? st::white : st::boxScrollShadowBg);
        p.drawLine(10, _rowHeight - 1, w, _rowHeight - 1);
    }
}

void publicPeerBoxInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);
    p.fillRect(r, st::white->brush);
    const style::Font &font = st::noContactsFont;
    if (!filtering()) {
        if (_listKeys.isEmpty()) {
            if (r.top() < _linkRowHeight) {
                // The link row leaves the painter moved down by its height, so the state has to be
                // restored before anything else is drawn.
                p.save();
                paintFirstLinkItem(p);
                p.restore();
            }
            _lastIndex = 0;
            if (_host) _host->updateTitle();
            // A paused list still shows the loading text, because the failed page will be asked
            // for again and the list is not known to be empty.
            const bool loading = _loading || _pausedAfterFailure;
            const QString text = loading ? lang(lng_public_contacts_loading)
                                         : (_type == PeerTypeUser ? lang(lng_no_public_contacts)
                                                                  : lang(lng_no_public_groups));
            // Shortening the box by one line moves the centred message up by half a line; the
            // loading text stays in the middle.
            const int d = loading ? 0 : font->height;
            p.setFont(font);
            p.setPen(st::noContactsColor);
            p.drawText(QRect(0, _linkRowHeight, width(), int(st::noContactsHeight) - d),
                       Qt::AlignCenter, text);
        } else {
            int last = 0;
            for (int row = 0; row <= _listKeys.size(); ++row) {
                const QRect band = rowRect(row);
                if (!band.intersects(r)) continue;
                last = row;
                if (row == 0) {
                    p.save();
                    paintFirstLinkItem(p);
                    p.restore();
                    continue;
                }
                PublicPeerData *record = rowRecord(row);
                if (!record) continue;
                PublicPeerData *next = rowRecord(row + 1);
                // The line is left out below the last row and between a chosen row and an unchosen
                // one after it. Two chosen rows in succession do get a line, which paintItem()
                // draws in white.
                const bool separator =
                    next && (!(record->selected || record->kept) || next->selected || next->kept);
                p.save();
                p.translate(0, band.top());
                paintItem(p, record, separator);
                p.restore();
            }
            _lastIndex = last;
            if (_host) _host->updateTitle();
        }
        // QRect::bottom() is the last row of pixels inside the rectangle, so a rectangle from 0
        // with height 100 gives 99; adding one gives the true lower edge.
        preloadPeerData(r.bottom() + 1);
        return;
    }
    if (_resultKeys.isEmpty()) {
        _lastIndex = 0;
        if (_host) _host->updateTitle();
        const QString text = _searching ? lang(lng_public_contacts_loading)
                                        : (_type == PeerTypeUser ? lang(lng_no_public_contacts)
                                                                 : lang(lng_no_public_groups));
        const int d = _searching ? 0 : font->height;
        p.setFont(font);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, 0, width(), int(st::noContactsHeight) - d), Qt::AlignCenter, text);
        return;
    }
    int last = 0;
    for (int row = 0; row < _resultKeys.size(); ++row) {
        const QRect band = rowRect(row);
        if (!band.intersects(r)) continue;
        // Counted from 1, so that _lastIndex means the same as in the plain list, where the link
        // row takes number 0.
        last = row + 1;
        PublicPeerData *record = rowRecord(row);
        if (!record) continue;
        PublicPeerData *next = rowRecord(row + 1);
        const bool separator =
            next && (!(record->selected || record->kept) || next->selected || next->kept);
        p.save();
        p.translate(0, band.top());
        paintItem(p, record, separator);
        p.restore();
    }
    _lastIndex = last;
    if (_host) _host->updateTitle();
}

void publicPeerBoxInner::mouseMoveEvent(QMouseEvent *e) {
    setCursor(Qt::PointingHandCursor);
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    updateSel();
}

void publicPeerBoxInner::enterEvent(QEvent *) { setMouseTracking(true); }

void publicPeerBoxInner::leaveEvent(QEvent *) {
    setCursor(Qt::ArrowCursor);
    _mouseSel = false;
    setMouseTracking(false);
    if (_hoverRow >= 0) {
        // Cleared while _hoverRow still names the row; afterwards the record could no longer be
        // found and would stay highlighted.
        if (PublicPeerData *record = rowRecord(_hoverRow)) record->hover = false;
        updateSelectedRow();
    }
    _hoverRow = -1;
    updateDetailButton();
}

// Moves the highlight to the row under the last mouse position. The old row is unmarked and
// repainted before _hoverRow changes, since updateSelectedRow() repaints whichever row that member
// names.
void publicPeerBoxInner::updateSel() {
    if (!_mouseSel) {
        updateDetailButton();
        return;
    }
    if (_hoverRow >= 0) {
        if (PublicPeerData *record = rowRecord(_hoverRow)) record->hover = false;
        updateSelectedRow();
    }
    _hoverRow = -1;
    const QPoint local = mapFromGlobal(_lastMousePos);
    int row;
    if (!filtering()) {
        // With a link row of 50 and rows of 70, y = 130 gives 80 / 70 + 1 = 2, the second record.
        row = local.y() <= _linkRowHeight ? 0 : (local.y() - _linkRowHeight) / _rowHeight + 1;
        if (row == 0) {
            _hoverRow = 0;
            if (!_switchEnabled) setCursor(Qt::ArrowCursor);
            updateSelectedRow();
            return;
        }
    } else {
        row = local.y() / _rowHeight;
    }
    // Integer division rounds towards zero, so y = -5 in the results would give row 0; a point
    // above the widget is therefore ruled out explicitly.
    PublicPeerData *record = local.y() < 0 ? nullptr : rowRecord(row);
    if (!record) {
        _hoverRow = -1;
        setCursor(Qt::ArrowCursor);
        updateDetailButton();
        return;
    }
    _hoverRow = row;
    record->hover = true;
    updateSelectedRow();
}

void publicPeerBoxInner::updateSelectedRow() {
    const QRect band = rowRect(_hoverRow);
    if (!band.isEmpty()) update(band);
    updateDetailButton();
}

void publicPeerBoxInner::mousePressEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    if (e->button() != Qt::LeftButton) return;
    chooseParticipant(mapFromGlobal(e->globalPos()));
    updateDetailButton();
}

// Maps the point to a row as updateSel() does. A click on the link row asks the host to switch
// lists, a click on a record hands it to the host, and a click below the last row does nothing.
void publicPeerBoxInner::chooseParticipant(QPoint point) {
    int row;
    if (!filtering()) {
        if (point.y() <= _linkRowHeight) {
            if (_switchEnabled && _host) _host->changeInner();
            return;
        }
        row = (point.y() - _linkRowHeight) / _rowHeight + 1;
    } else {
        if (point.y() < 0) return;
        row = point.y() / _rowHeight;
    }
    PublicPeerData *record = rowRecord(row);
    if (!record) return;
    // The host may close the box: keep nothing of this list after the call.
    QPointer<publicPeerBoxInner> alive(this);
    if (_host) _host->choosePeer(record);
    if (!alive) return;
    update(rowRect(row));
    // The separator between two rows is painted by the upper one and depends on whether the lower
    // one is chosen, so the row above is repainted too. The first record needs no such step: the
    // link row's line depends only on whether there are records.
    if ((!filtering() && row >= 2) || (filtering() && row >= 1)) update(rowRect(row - 1));
}

// ---- the link row ----

namespace PublicPeerRows {

// Draws the row that leads to the other list. A disabled row shows no hover background and uses
// another text colour. The shift moves the icon left, since the two lists pass different icons
// with different offsets.
void paintLinkRow(Painter &p, publicPeerBoxInner *list, int height, bool enabled, bool hovered,
                  bool hasRecords, const QPixmap *icon, int shift, const QString &text) {
    const int w = list->width();
    p.fillRect(0, 0, w, height,
               (enabled && hovered) ? st::contactsBgOver->brush : st::white->brush);
    if (icon && !icon->isNull())
        p.drawPixmapLeft(st::contactsNewItemIconPosition.x() - shift,
                         st::contactsNewItemIconPosition.y(), w, *icon);
    p.setFont(st::contactsNameFont);
    p.setPen(enabled ? st::contactsNewItemFg : st::searchedBarColor);
    p.drawTextLeft(
        int(st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left()),
        int(st::contactsNewItemTop), w, text);
    if (hasRecords) {
        p.setFont(st::contactsStatusFont);
        p.setPen(st::boxScrollShadowBg);
        p.drawLine(10, height - 1, w, height - 1);
    }
    // The painter stays moved to just below the row, so callers wrap this in save() and restore().
    p.translate(0, height);
}

} // namespace PublicPeerRows

// ---- people ----

publicUserBoxInner::publicUserBoxInner(PeerType type, publicPeerBox *host)
    : publicPeerBoxInner(type, host) {
    // By now the object is a publicUserBoxInner, so this reaches the init() below, which connects
    // the reply signal and then runs the base part.
    init();
}

void publicUserBoxInner::init() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::publicUserQueryReceived, this,
                &publicPeerBoxInner::onPublicPeerQueryReceived);
    publicPeerBoxInner::init();
}

void publicUserBoxInner::paintFirstLinkItem(Painter &p) {
    PublicPeerRows::paintLinkRow(p, this, _linkRowHeight, _switchEnabled, _hoverRow == 0,
                                 !_listMap.isEmpty(), App::publicGroupIcon(), 7,
                                 lang(lng_discover_interesting_group));
}

// Returns the id of the request, or an empty string when there is no manager; callers read an
// empty id as not sent and do not wait for an answer.
QString publicUserBoxInner::queryPeers(int start, int count, const QString &filter) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? manager->queryPublicUser(quint64(start), quint64(count), filter) : QString();
}

void publicUserBoxInner::paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left,
                                            int &top) {
    const style::Font &status = st::contactsStatusFont;
    const int x = left + status->width(record->nameText) + 5;
    // A kept row has no tick icon, only the chosen background. Other rows show the active tick
    // when selected and the plain one while hovered.
    if (!record->kept) {
        const style::sprite *check = record->selected
                                         ? &st::contactsCheckActiveIcon
                                         : (record->hover ? &st::contactsCheckIcon : nullptr);
        if (check)
            p.drawSpriteRight(st::contactsPadding.right() + st::contactsCheckPosition.x(),
                              (_rowHeight - check->pxHeight()) / 2, width(), *check);
    }
    const QPixmap *gender = App::genderIcon(record->gender);
    // The male icon's size is used for either gender, so the icons line up at the same height in
    // all rows.
    const QSize genderSize = publicLogicalSize(App::sexManIcon());
    if (gender && !gender->isNull())
        p.drawPixmap(x, top + (status->height - genderSize.height()) / 2, *gender);
    top += status->height;
    top += status->height;
    if (validString(record->departmentGroup)) {
        p.setFont(status);
        p.setPen(textPen(record));
        const int room = qMax(0, int(width() - left - st::contactsCheckIcon.pxWidth() -
                                     st::contactsPadding.right() - st::publicPeerBoxNameSkip));
        // The box reaches down to the bottom of the row, which leaves room for a long text to
        // wrap.
        const QRect box(left, top, room, _rowHeight - top);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, record->departmentGroup);
        top += status->height;
    }
}

// ---- groups ----

publicGroupBoxInner::publicGroupBoxInner(PeerType type, publicPeerBox *host)
    : publicPeerBoxInner(type, host) {
    init();
}

void publicGroupBoxInner::init() {
    _ownerLabel = QString(lang(lng_profile_admin)) + QStringLiteral(":");
    _orvoIdLabel = QString(lang(lng_settings_orvo_id)) + QStringLiteral(":");
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::publicGroupQueryReceived, this,
                &publicGroupBoxInner::onPublicGroupQueryReceived);
    publicPeerBoxInner::init();
}

void publicGroupBoxInner::onPublicGroupQueryReceived(QString requestId,
                                                     QVector<Xmpp::Peer *> *peers, quint64 total,
                                                     QString filter) {
    onPublicPeerQueryReceived(requestId, peers, total, filter);
}

void publicGroupBoxInner::paintFirstLinkItem(Painter &p) {
    PublicPeerRows::paintLinkRow(p, this, _linkRowHeight, _switchEnabled, _hoverRow == 0,
                                 !_listMap.isEmpty(), App::publicUserIcon(), 1,
                                 lang(lng_discover_interesting_person));
}

QString publicGroupBoxInner::queryPeers(int start, int count, const QString &filter) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    // The first page is asked for from 1 and later pages from their plain offset. Should a group
    // come back in two pages, merge() does not list it again.
    return manager
               ? manager->queryPublicGroup(quint64(start == 0 ? 1 : start), quint64(count), filter)
               : QString();
}

void publicGroupBoxInner::paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left,
                                             int &top) {
    const style::Font &status = st::contactsStatusFont;
    p.setFont(status);
    p.setPen(textPen(record));
    int x = left + status->width(record->nameText) + 5;
    // The right edge moves left as items are placed. At a width of 400 it starts at 385; a 20 wide
    // icon is drawn at 365 and leaves 360, and a 50 wide member count then starts at 310.
    int right = width() - 15;
    int countWidth = 0;
    if (record->contact) {
        const QString joined = lang(lng_joined_group);
        p.drawTextLeft(x, top, width(), status->elided(joined, qMax(0, right - x - 5)));
        x += status->width(joined) + 5;
    }
    if (record->security) {
        const QPixmap *icon = App::velskIcon();
        const QSize size = publicLogicalSize(icon);
        if (!size.isEmpty()) {
            p.drawPixmap(right - size.width(), (_rowHeight - size.height()) / 2, *icon);
            right -= size.width() + 5;
        }
    }
    // A count of zero draws nothing and leaves countWidth at 0, so the owner and Orvo ID values
    // get that room.
    if (record->memberCount > 0) {
        const QString count = lng_chat_status_members(lt_count, double(record->memberCount));
        countWidth = status->width(count);
        p.drawTextLeft(right - countWidth, (_rowHeight - status->height) / 2, width(), count);
        right -= countWidth + 5;
    }
    top += status->height;
    // The values start one column after the labels shown: without an Orvo ID line the owner's
    // name follows its own label, not the width of one that is not there.
    const bool hasOrvoId = validString(record->orvoId);
    const int labels = hasOrvoId ? qMax(status->width(_ownerLabel), status->width(_orvoIdLabel))
                                 : status->width(_ownerLabel);
    const int valueX = left + labels + 5;
    // The values are elided before the member count, which stands at the right in the middle of
    // the row and would otherwise be drawn over.
    const int valueWidth = qMax(0, int(width() - valueX - st::contactsCheckIcon.pxWidth() -
                                       countWidth - 5 - st::contactsPadding.right()));
    p.drawTextLeft(left, top, width(), _ownerLabel);
    p.drawTextLeft(valueX, top, width(), status->elided(record->ownerText, valueWidth));
    top += status->height;
    if (hasOrvoId) {
        p.drawTextLeft(left, top, width(), _orvoIdLabel);
        p.drawTextLeft(valueX, top, width(), status->elided(record->orvoId, valueWidth));
        top += status->height;
    }
}
