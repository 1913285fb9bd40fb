/*
 * Shows who has and who has not read a group message as two lists, each under its own title with a
 * count. The box passes arriving names to both MembersReadGroupMessageInner lists, which keep them
 * sorted, and then refreshes them. Scrolling loads photos ahead and moves the hover under a
 * resting pointer. Row texts are taken from the peer registry at the first painting and then kept,
 * while the peer and its photo are looked up at each painting. A click on a known member closes
 * the layer and leads to the profile.
 */
#include "boxes/MembersReadGroupMessageBox.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/GroupBoxTargets.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/peer/Group.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>

namespace {

int readStatusRowHeight() {
    return st::contactsPadding.top() + st::contactsPhotoSize + st::contactsPadding.bottom();
}

QString readStatusCount(const QString &title, const QStringList &names) {
    return names.isEmpty() ? title : title + QStringLiteral(" (%1)").arg(names.size());
}

} // namespace

MembersReadGroupMessageInner::MembersReadGroupMessageInner(const QString &group, QWidget *parent)
    : TWidget(parent), _group(group), _rowHeight(readStatusRowHeight()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
}

void MembersReadGroupMessageInner::addNames(const QStringList &names) {
    Xmpp::Peers *peers = Xmpp::peerData();
    // Rows sort by the lower-case nick characters, or by the name where there are none. The key is
    // computed for every comparison and not stored with the row.
    const auto key = [this, peers](const QString &name) {
        const QString chars = peers ? peers->groupMemberNickChars(_group, name) : QString();
        return (chars.isEmpty() ? name : chars).toLower();
    };
    for (const QString &name : names) {
        // Names may come again in a later call; within a list each is kept once, and an empty one
        // not at all.
        if (name.isEmpty() || _rows.contains(name)) continue;
        // After every row whose key is not greater: equal keys keep the order given.
        const QString k = key(name);
        const auto at = std::upper_bound(
            _rows.begin(), _rows.end(), k,
            [&key](const QString &value, const QString &row) { return value < key(row); });
        // Inserting here keeps the rows sorted, which the next binary search relies on. With keys
        // a, c, c a new b goes to index 1 and a new c to index 3.
        _rows.insert(at, name);
    }
}

void MembersReadGroupMessageInner::refresh() {
    // Has to follow addNames(), which changes neither the height nor starts a photo load. Without
    // rows a fixed height remains.
    resize(width(), _rows.isEmpty() ? int(st::noContactsHeight) : _rows.size() * _rowHeight);
    update();
    loadProfilePhotos(0);
}

void MembersReadGroupMessageInner::loadProfilePhotos(int yFrom) {
    QWidget *area = parentWidget();
    const int visible = area ? area->height() : (App::wnd() ? App::wnd()->height() : height());
    // Photos are fetched for five visible heights from yFrom on, so they are requested before the
    // user scrolls to them. With rows 50 high, an area of 300 and yFrom 120, the end is 1620 and
    // rows 2 to 32 are asked for, row 2 being partly visible.
    const int yTo = yFrom + 5 * visible;
    if (yTo < 0 || _rows.isEmpty()) return;
    if (yFrom < 0) yFrom = 0;
    Xmpp::Peers *peers = Xmpp::peerData();
    for (int i = yFrom / _rowHeight; i < _rows.size() && i * _rowHeight < yTo; ++i) {
        Xmpp::Peer *peer = peers ? peers->peer(_rows.at(i)) : nullptr;
        if (Xmpp::PeerImage *photo = peer ? peer->photo() : nullptr) {
            if (!photo->loaded()) photo->load();
        }
    }
}

const MembersReadGroupMessageInner::ContactData &
MembersReadGroupMessageInner::rowData(const QString &name) {
    auto found = _records.find(name);
    if (found != _records.end()) return found.value();
    // The entry is made first and filled in place. The returned reference points into _records, so
    // use it only until another row is looked up. For an unknown peer just the name is filled in.
    ContactData &data = _records[name];
    Xmpp::Peers *peers = Xmpp::peerData();
    QString nick = peers ? peers->groupMemberNick(_group, name) : QString();
    if (nick.isEmpty()) nick = name;
    data.name.setText(st::contactsNameFont, nick, _textNameOptions);
    Xmpp::Peer *peer = peers ? peers->peer(name) : nullptr;
    if (peer && peer->isUser()) {
        const Xmpp::User *user = peer->asUser();
        data.status.setText(st::contactsStatusFont, user->remark(), _textNameOptions);
        data.orvo = int(user->orvo());
    } else if (peer && peer->isGroup()) {
        data.status.setText(st::contactsStatusFont, static_cast<Xmpp::Group *>(peer)->news(),
                            _textNameOptions);
        data.orvo = 1;
    }
    return data;
}

void MembersReadGroupMessageInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.fillRect(r, st::white->brush);
    if (_rows.isEmpty()) return;
    const int from = qMax(0, r.top() / _rowHeight);
    // QRect::bottom() is the last line inside, so one is added to get the end: with rows 50 high,
    // a rectangle from 50 to 99 paints row 1 only, as 100 < 100 is false.
    for (int i = from; i < _rows.size() && i * _rowHeight < r.bottom() + 1; ++i) {
        p.save();
        p.translate(0, i * _rowHeight);
        paintRow(p, _rows.at(i), i == _hovered);
        p.restore();
    }
}

void MembersReadGroupMessageInner::paintRow(Painter &p, const QString &name, bool hovered) {
    const int w = width();
    p.fillRect(0, 0, w, _rowHeight, (hovered ? st::contactsBgOver : st::white)->brush);
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Peer *peer = peers ? peers->peer(name) : nullptr;
    if (Xmpp::PeerImage *photo = peer ? peer->photo() : nullptr) {
        p.drawPixmapLeft(st::contactsPadding.left(), st::contactsPadding.top(), w,
                         photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
    }
    const ContactData &data = rowData(name);
    p.setPen(st::black);
    const int nameLeft =
        st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left();
    const int textWidth = w - nameLeft - st::contactsPadding.right() -
                          (2 * st::contactsCheckPosition.x() + st::contactsCheckIcon.pxWidth()) -
                          20;
    const bool user = peer && peer->isUser();
    // The name moves up only when a user's status is drawn below it; otherwise it is centred in
    // the row.
    const int nameTop = user && !data.status.isEmpty()
                            ? st::contactsPadding.top() + st::contactsNameTop
                            : (_rowHeight - st::contactsNameFont->height) / 2;
    data.name.drawLeftElided(p, nameLeft, nameTop, textWidth, w);
    if (!user) return;
    p.setFont(st::contactsStatusFont);
    p.setPen(st::contactsStatusFg);
    data.status.drawLeftElided(p, nameLeft, st::contactsPadding.top() + st::contactsStatusTop,
                               textWidth, w);
    const QPixmap *icon = data.orvo == Xmpp::User::Dorsk   ? App::dorskIcon()
                          : data.orvo == Xmpp::User::Velsk ? App::velskIcon()
                                                           : nullptr;
    // Both icons take their top from the same pixmap, so they start at one height. Sizes are
    // divided by the pixel ratio because a pixmap counts device pixels: 40 pixels at ratio 2 take
    // up 20.
    const QPixmap *placing = App::dorskIcon();
    if (!icon || !placing) return;
    const double ratio = placing->devicePixelRatio();
    const int top = int((_rowHeight - placing->height() / ratio) / 2.);
    const int iconWidth = int(icon->width() / icon->devicePixelRatio());
    p.drawPixmapLeft(w - st::contactsPadding.right() - st::contactsCheckPosition.x() - iconWidth,
                     top, w, *icon);
}

void MembersReadGroupMessageInner::updateSel() {
    if (!_mouseSel) return;
    // Scrolling moves the list without a mouse event, so the row is worked out anew from the last
    // global position.
    const QPoint local = mapFromGlobal(_lastMousePos);
    QWidget *area = parentWidget();
    // The list can reach beyond its visible area, and a pointer outside that area must hover
    // nothing. With three rows 50 high, y = 149 is row 2 and y = 150 is none.
    const bool inside = !area || area->rect().contains(area->mapFromGlobal(_lastMousePos));
    const int row = inside && local.y() >= 0 && local.y() < _rows.size() * _rowHeight
                        ? local.y() / _rowHeight
                        : -1;
    if (row == _hovered) return;
    if (_hovered >= 0) update(0, _hovered * _rowHeight, width(), _rowHeight);
    _hovered = row;
    if (_hovered >= 0) update(0, _hovered * _rowHeight, width(), _rowHeight);
}

void MembersReadGroupMessageInner::mouseMoveEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    updateSel();
}

void MembersReadGroupMessageInner::enterEvent(QEvent *) { setMouseTracking(true); }

void MembersReadGroupMessageInner::leaveEvent(QEvent *) {
    // Keeps a later scroll from hovering a row after the pointer has gone.
    _mouseSel = false;
    setMouseTracking(false);
    if (_hovered >= 0) update(0, _hovered * _rowHeight, width(), _rowHeight);
    _hovered = -1;
}

void MembersReadGroupMessageInner::mousePressEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    // The row is worked out from this press, since no move need have come before it.
    updateSel();
    if (e->button() == Qt::LeftButton) chooseRow(_hovered);
    update();
}

bool MembersReadGroupMessageInner::chooseRow(int index) {
    if (index < 0 || index >= _rows.size()) return false;
    const QString name = _rows.at(index);
    Xmpp::Peers *peers = Xmpp::peerData();
    // Checked before anything is closed, so a click on an unknown member leaves the box open.
    if (!peers || !peers->peer(name)) return false;
    GroupBoxTargets *targets = groupBoxTargets();
    targets->hideSettings(true);
    // The layer deletes this list with its box once it has faded: nothing of it is used
    // after this point.
    Ui::hideLayer(false);
    if (targets->hasStack()) targets->showBackFromStack();
    // Stepping back may change the registry: the member is looked up again.
    if (Xmpp::Peer *peer = peers->peer(name)) targets->showPeerProfile(peer);
    // True says that the layer was told to close; if the second lookup failed, no profile was
    // opened.
    return true;
}

MembersReadGroupMessageBox::MembersReadGroupMessageBox(const QString &group, int burnType,
                                                       const QStringList &unread,
                                                       const QStringList &read)
    : DoubleItemListBox(st::contactsScroll, st::boxWideWidth),
      _group(group),
      _burnType(burnType),
      _unreadInner(new MembersReadGroupMessageInner(group, this)),
      _readInner(new MembersReadGroupMessageInner(group, this)) {
    // The lists are still children of the box here, since init() comes later, so
    // loadProfilePhotos() takes the box's own height for this first load.
    groupMessageStatusFetched(unread, read);

    const int rowHeight = readStatusRowHeight();
    const Ui::BoxLayer *layer = Ui::boxLayer();
    const double windowHeight = layer ? layer->windowHeight() : double(st::wndDefHeight);
    // Half of the rows that fit, rounded down once at the end. With a window of 600, foot 50,
    // titles 50, skips 10 and rows 50, 470 / 50 / 2 is 4.7 and each list gets 4 rows.
    _rowsPerList = int(((windowHeight - st::organizationContactFootHeight - 2 * st::boxTitleHeight +
                         2 * st::boxScrollSkip) /
                        rowHeight) /
                       2);
    // The group may be unknown here (left, or not loaded): the window alone decides then.
    Xmpp::Peers *peers = Xmpp::peerData();
    const Xmpp::Group *known = peers ? peers->group(group) : nullptr;
    const int members = known ? known->members().size() : -1;
    // A small group needs less room: with 4 rows per list and 5 members, 8 > 5 and each list gets
    // 5 / 2 + 1 = 3 rows. The added one keeps at least one row for an empty group.
    if (members >= 0 && 2 * _rowsPerList > members) _rowsPerList = members / 2 + 1;
    setMaxHeight(2 * st::boxTitleHeight + 2 * st::boxScrollSkip + 2 * rowHeight * _rowsPerList);

    init(_unreadInner, _readInner, st::boxScrollSkip, st::boxTitleHeight, 0);
    connect(firstArea(), &ScrollArea::scrolled, _unreadInner,
            &MembersReadGroupMessageInner::updateSel);
    connect(firstArea(), &ScrollArea::scrolled, this, &MembersReadGroupMessageBox::onScroll);
    connect(secondArea(), &ScrollArea::scrolled, _readInner,
            &MembersReadGroupMessageInner::updateSel);
    connect(secondArea(), &ScrollArea::scrolled, this, &MembersReadGroupMessageBox::onScroll);
    prepare();
}

// The scroll areas give their content back when they go: the box frees it.
MembersReadGroupMessageBox::~MembersReadGroupMessageBox() {
    delete _unreadInner;
    delete _readInner;
}

void MembersReadGroupMessageBox::groupMessageStatusFetched(const QStringList &unread,
                                                           const QStringList &read) {
    // Names are added to those already there, so the result may come in several portions.
    _unread += unread;
    _read += read;
    _unreadInner->addNames(unread);
    _readInner->addNames(read);
    _unreadInner->refresh();
    _readInner->refresh();
}

QString MembersReadGroupMessageBox::unreadTitle() const {
    return readStatusCount(_burnType == 1 ? lang(lng_not_burn_message_members)
                                          : lang(lng_unread_message_members),
                           _unread);
}

QString MembersReadGroupMessageBox::readTitle() const {
    return readStatusCount(
        _burnType == 1 ? lang(lng_burn_message_members) : lang(lng_read_message_members), _read);
}

void MembersReadGroupMessageBox::onScroll() {
    // Both lists are asked whichever was scrolled; photos already loaded are skipped.
    _unreadInner->loadProfilePhotos(firstArea()->scrollTop());
    _readInner->loadProfilePhotos(secondArea()->scrollTop());
}

void MembersReadGroupMessageBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, unreadTitle());
    // The maximum height set in the constructor is two equal halves of title, rows and skip, so
    // the second title starts in the middle: at 260 in a box 520 high.
    const int middle = height() / 2;
    p.fillRect(0, middle, width(), st::boxTitleHeight,
               (cSecurityMode() ? st::boxBlueTitleSecBg : st::boxBlueTitleBg)->brush);
    p.setFont(st::boxTitleFont);
    p.setPen(st::white);
    p.drawTextLeft(st::boxBlueTitlePosition.x(), middle + st::boxBlueTitlePosition.y(), width(),
                   readTitle());
}

void MembersReadGroupMessageBox::resizeEvent(QResizeEvent *e) {
    DoubleItemListBox::resizeEvent(e);
    // Only the width follows the box; the height belongs to refresh(), which sets it from the
    // rows.
    _unreadInner->resize(width(), _unreadInner->height());
    _readInner->resize(width(), _readInner->height());
}
