/*
 * Turns a group into an ordered list of names with a record for each, and lays it out row by row
 * as tiles. setGroup() fills _records and _order and sets _count; countHeight(), indexInPeer() and
 * paintEvent() all work from that count and the same tile size, so layout, hit test and painting
 * agree on where a tile lies. Mouse moves only mark rows for repainting, and paintEvent() looks up
 * the hovered tile itself. A left release goes through choosePeer() and leaves as chosen().
 */
#include "chat/GroupMemberInner.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

double nodeWidth() { return st::groupMemberInnerNodeWidth; }
double nodeHeight() { return st::groupMemberInnerNodeHeight; }

} // namespace

GroupMemberInner::GroupMemberInner(QWidget *panel) : QWidget(nullptr) {
    Q_UNUSED(panel); // put into the panel's scroll area by the panel
    if (TWindow *window = App::wnd()) {
        // paintTile() requests avatars that are not loaded yet and shows a default meanwhile; this
        // repaint brings in the real ones.
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
}

GroupMemberInner::~GroupMemberInner() { qDeleteAll(_records); }

void GroupMemberInner::setGroup(Xmpp::Group *group) {
    if (!group) return;
    _group = group;
    Xmpp::Peers *peers = Xmpp::peerData();
    const QString self = Xmpp::selfName();
    const QString owner = group->owner();
    QStringList candidates;
    QString ownerName;
    bool ownerFound = false;
    for (const QString &name : group->members()) {
        Xmpp::User *user = peers->user(name);
        // A member without a user object gets neither a record nor a tile.
        if (!user) continue;
        const QString shown =
            name == self ? lang(lng_from_you) : peers->groupMemberSimpleNick(group->name(), name);
        // A reference to the map's slot: a new name starts as null and gets its record here, while
        // a known name keeps its address, so pointers already handed out stay valid.
        memberInfo *&record = _records[name];
        if (!record) record = new memberInfo;
        record->name = name;
        record->gender = user->gender();
        record->nickname = user->nickname();
        record->alias = user->alias();
        record->signature = user->remark();
        record->contactFlag = peers->isContact(name);
        // The laid-out text is rebuilt only when the shown name has changed.
        if (shown != record->shownName) {
            record->shownName = shown;
            // Other users' names: plain text, never markup.
            record->nameText.setText(st::mediaFont, shown, _textPlainOptions);
        }
        user->photo();
        record->avatar = user->photoHandle();
        // A name listed twice gets one tile. The owner is noted only when found among the members,
        // so an owner who is not listed adds no tile.
        if (!candidates.contains(name)) {
            if (!ownerFound && name == owner) {
                ownerName = name;
                ownerFound = true;
            }
            candidates << name;
        }
    }
    _order = peers->sortUsersByNameList(candidates);

    // The managers to the front, in the order they have now.
    QList<int> indices;
    for (const QString &manager : group->managers().keys()) {
        // A manager who is not in the list gives -1; the range check below drops it.
        indices << _order.indexOf(manager);
    }
    std::sort(indices.begin(), indices.end());
    QStringList managers;
    // Collected from last to first, because prepending one by one reverses them again. With the
    // order A B C D and managers B and D, the indices are 1 and 3, the list is D, B, and the
    // result is B D A C.
    for (int i = indices.size() - 1; i >= 0; --i) {
        const int at = indices.at(i);
        if (at >= 0 && at < _order.size() && !_order.at(at).isEmpty()) managers << _order.at(at);
    }
    for (const QString &manager : std::as_const(managers)) {
        _order.removeAll(manager);
        if (_records.contains(manager)) _order.prepend(manager);
    }

    // Done after the managers, so the owner comes first even when also a manager: with owner C, B
    // D A C becomes C B D A.
    _order.removeAll(ownerName);
    if (!ownerName.isEmpty()) _order.prepend(ownerName);

    // _count must equal the size of _order: the hit test and the painting use it as the limit for
    // _order.at().
    _count = _order.size();
    const int h = countHeight(width());
    if (h != height()) resize(width(), h);
    // A new group can need the same height, and then no resize would cause a repaint.
    update();
}

// The records stay, so a pointer from chosen() outlives the group. The count is zeroed before
// countHeight(), which then gives 0.
void GroupMemberInner::clearGroup() {
    _order.clear();
    _count = 0;
    _group = nullptr;
    resize(width(), countHeight(width()));
}

int GroupMemberInner::countHeight(int width) const {
    // The same rule as perRow(), but for a width the grid may not have yet. Raising the width to
    // one tile keeps the divisor below at 1 or more. With tiles of 100 × 120, a width of 350 and 7
    // members, there are 3 per row, (7 + 2) / 3 = 3 rows and a height of 360.
    const int per = int(std::max(double(width), nodeWidth()) / nodeWidth());
    const int rows = (_count + per - 1) / per;
    return int(rows * nodeHeight());
}

int GroupMemberInner::indexInPeer(QPointF point) const {
    const double w = nodeWidth();
    const double h = nodeHeight();
    // The conversion cuts towards zero, so a point just left of or above the grid falls into
    // column or row 0 with a negative offset, which the margin tests refuse. At x = -5 and a width
    // of 100, the column is 0 and the offset -5.
    const int row = int(std::floor(point.y()) / h);
    const int yInNode = int(std::floor(point.y())) - int(row * h);
    const int column = int(std::floor(point.x()) / w);
    const int xInNode = int(std::floor(point.x())) - int(column * w);
    const int per = perRow();
    const int index = column + row * per;
    // The column test covers the strip right of the last full column. With 3 tiles of 100 in a
    // width of 350, x = 320 gives column 3, which would otherwise name the first tile of the next
    // row.
    if (index < 0 || index >= _count || column >= per) return -1;
    if (yInNode < int(st::groupMemberInnerNodeMarginTop) ||
        yInNode > h - st::groupMemberInnerNodeMarginBottom) {
        return -1;
    }
    if (xInNode < int(st::groupMemberInnerNodeMarginLeft) ||
        xInNode > w - st::groupMemberInnerNodeMarginRight) {
        return -1;
    }
    return index;
}

void GroupMemberInner::choosePeer(QPointF point) {
    const int index = indexInPeer(point);
    if (index < 0) return;
    if (memberInfo *member = _records.value(_order.at(index), nullptr)) emit chosen(member);
}

// The grid can come to lie under a resting pointer when the scroll area changes; tracking is then
// turned on without waiting for an enter event.
void GroupMemberInner::onParentGeometryChanged() {
    if (rect().contains(mapFromGlobal(QCursor::pos()))) setMouseTracking(true);
}

void GroupMemberInner::enterEvent(QEvent *) { setMouseTracking(true); }

void GroupMemberInner::leaveEvent(QEvent *) { setMouseTracking(false); }

// Read from the width whenever asked: a grid resized while hidden gets its resize event
// only when shown.
int GroupMemberInner::perRow() const { return std::max(1, int(width() / nodeWidth())); }

void GroupMemberInner::resizeEvent(QResizeEvent *) { update(); }

void GroupMemberInner::mouseMoveEvent(QMouseEvent *e) {
    const int h = int(nodeHeight());
    const int row = int(std::floor(e->localPos().y()) / nodeHeight());
    // Both the row left behind and the row under the pointer are repainted, so the old highlight
    // goes and the new one appears.
    if (_hoverRow >= 0 && _hoverRow != row) {
        update(0, _hoverRow * h, width(), h);
        _hoverRow = row;
    }
    update(0, row * h, width(), h);
    const Qt::CursorShape shape =
        indexInPeer(e->localPos()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
}

void GroupMemberInner::mouseReleaseEvent(QMouseEvent *e) {
    // Qt sends the release to the widget that got the press, even outside it; the rectangle test
    // makes dragging off the grid cancel the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) choosePeer(e->localPos());
}

void GroupMemberInner::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    const QRect r = e->rect();
    const double h = nodeHeight();
    const int per = perRow();
    // Only rows touching the exposed area are painted. With 3 tiles per row, a height of 120, 7
    // members and an area from y = 130 to 250, first is 3 and last is 9, cut to 7.
    const int first = std::min(int(r.top() / h) * per, _count);
    const int last = std::min(int(r.bottom() / h + 1) * per, _count);
    const int hovered = indexInPeer(mapFromGlobal(QCursor::pos()));
    int x = 0;
    double y = (first / per) * h;
    for (int index = first, column = 0; index < last; ++index) {
        if (const memberInfo *member = _records.value(_order.at(index), nullptr)) {
            paintTile(p, *member, x, int(y), index == hovered);
        }
        // The position advances even when a record is missing, so the later tiles stay where
        // indexInPeer() expects them.
        x += int(nodeWidth());
        if (++column == per) {
            column = 0;
            x = 0;
            y += h;
        }
    }
}

void GroupMemberInner::paintTile(QPainter &p, const memberInfo &member, int x, int y,
                                 bool highlighted) {
    const int w = int(nodeWidth());
    const int h = int(nodeHeight());
    const int left = int(st::groupMemberInnerNodeMarginLeft);
    const int top = int(st::groupMemberInnerNodeMarginTop);
    const int right = int(st::groupMemberInnerNodeMarginRight);
    const int bottom = int(st::groupMemberInnerNodeMarginBottom);
    const int s = int(st::dlgPhotoSize);
    if (highlighted) {
        p.setOpacity(0.2);
        // The highlight leaves out the margins, where indexInPeer() finds no tile.
        p.fillRect(x + left, y + top, w - left - right, h - top - bottom, Qt::gray);
        p.setOpacity(1.);
    }
    // 20 pixels are kept for the name. With h = 120 and s = 60, the avatar starts 20 below the
    // tile's top and the name at 82.
    const int avatarTop = y + (h - 20 - s) / 2;
    Xmpp::PeerImagePtr avatar = member.avatar;
    if (avatar && !avatar->loaded()) {
        avatar->load();
        // Resets only the local copy; the record keeps its avatar for the next paint.
        avatar.reset();
    }
    if (!avatar) {
        Xmpp::PeerEnvironment *environment = Xmpp::peerEnvironment();
        avatar = environment ? environment->userDefAvatar(0) : Xmpp::PeerImagePtr();
    }
    // If there is no default avatar either, the tile shows just the name.
    if (avatar) p.drawPixmap(x + (w - s) / 2, avatarTop, avatar->pixCircled(s, s));
    p.setPen(st::black->pen);
    member.nameText.drawElided(p, x + left, avatarTop + s + 2, w - left - right, 1,
                               Qt::AlignHCenter);
}
