#include "main/dialogs/organizationnodes.h"

#include "lang/lang.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QPainterPath>

const QString OrganizationInnerTips::OrganizationInnerTipsSymbols =
    QStringLiteral("OrganizationInnerTipsSymbols");

namespace {

void separator(Painter &p, int left, const ListViewRow *row) {
    p.fillRect(left, row->height() - int(st::lineWidth), qMax(0, row->width() - left),
               int(st::lineWidth), st::shadowColor->brush);
}

int photoSize(const ListViewRow *row) {
    return qMax(0, qMin(int(st::publicPeerBoxPeerPhotoSize), row->height() - 8));
}

// A circular photo at `left`, centred vertically; the photo loads on first paint.
int paintPhoto(Painter &p, int left, const ListViewRow *row, Xmpp::Peer *peer) {
    const int size = photoSize(row);
    if (Xmpp::PeerImage *photo = peer->photo()) {
        if (!photo->loaded()) photo->load();
        p.drawPixmap(left, (row->height() - size) / 2, photo->pixCircled(size, size));
    }
    return left + size + int(st::publicPeerBoxNameSkip);
}

// A name and, below it, a second line, elided to the room left of the right margin.
void paintTexts(Painter &p, int left, const ListViewRow *row, const QString &name,
                const QString &second) {
    const int right = row->width() - int(st::publicPeerBoxPeerMarginRight);
    const int room = qMax(0, right - left);
    const style::Font &nameFont = st::contactsNameFont;
    const style::Font &statusFont = st::contactsStatusFont;
    const int both = nameFont->height + (second.isEmpty() ? 0 : statusFont->height);
    int top = (row->height() - both) / 2;
    p.setFont(nameFont);
    p.setPen(st::black);
    p.drawText(left, top + nameFont->ascent, nameFont->elided(name, room));
    if (second.isEmpty()) return;
    top += nameFont->height;
    p.setFont(statusFont);
    p.setPen(st::contactsStatusFg);
    p.drawText(left, top + statusFont->ascent, statusFont->elided(second, room));
}

} // namespace

OrganizationInnerOrgnization::OrganizationInnerOrgnization(quint64 parentId, quint64 selfId,
                                                           const QString &name, quint64 count)
    : _parentId(parentId), _selfId(selfId), _name(name), _count(count) {}

void OrganizationInnerOrgnization::addLoadedUser(const QString &name) {
    _loaded.removeOne(name);
    _loaded.append(name);
}

void OrganizationInnerOrgnization::paint(Painter &p, int left, QPoint, ListViewRow *row, bool,
                                         QColor, bool) {
    separator(p, left, row);
    const int h = row->height();
    const int icon = int(st::organizationSpreadIconSize);
    int x = left;
    if (_hasSub || _count > 0) {
        // The triangle points down when spread, right when folded.
        QPainterPath path;
        const qreal cy = h / 2.0, r = icon / 2.0;
        if (_spread) {
            path.moveTo(x, cy - r / 2);
            path.lineTo(x + 2 * r, cy - r / 2);
            path.lineTo(x + r, cy + r / 2 + 1);
        } else {
            path.moveTo(x, cy - r);
            path.lineTo(x, cy + r);
            path.lineTo(x + r + 1, cy);
        }
        path.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, st::contactsStatusFg->brush);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    x += icon + int(st::organizationSpreadIconSkip);

    // The organisation icon: a small building of three floors.
    const int size = qMin(photoSize(row), 24);
    const QRect building(x, (h - size) / 2, size, size);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 192));
    p.drawRoundedRect(building, 4, 4);
    p.setBrush(QColor(Qt::white));
    const int cell = qMax(2, size / 6);
    for (int row2 = 0; row2 < 3; ++row2) {
        for (int col = 0; col < 2; ++col) {
            p.drawRect(building.x() + cell + col * cell * 2 + (col ? cell : 0),
                       building.y() + cell + row2 * cell * 3 / 2 + cell / 2, cell, cell);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    x += size + int(st::publicPeerBoxNameSkip);

    QString count;
    if (_count) count = lng_chat_status_members(lt_count, double(_count));
    const style::Font &font = st::contactsNameFont;
    const int right = row->width() - int(st::publicPeerBoxPeerMarginRight);
    int nameRight = right;
    if (!count.isEmpty()) {
        p.setFont(st::contactsStatusFont);
        p.setPen(st::contactsStatusFg);
        const int w = st::contactsStatusFont->width(count);
        p.drawText(right - w,
                   (h - st::contactsStatusFont->height) / 2 + st::contactsStatusFont->ascent,
                   count);
        nameRight = right - w - int(st::publicPeerBoxNameSkip);
    }
    p.setFont(font);
    p.setPen(st::black);
    p.drawText(x, (h - font->height) / 2 + font->ascent,
               font->elided(_name, qMax(0, nameRight - x)));
}

OrganizationInnerPeer::OrganizationInnerPeer(const QString &name, Resolver resolver)
    : _name(name), _resolver(std::move(resolver)) {}

void OrganizationInnerPeer::paint(Painter &p, int left, QPoint, ListViewRow *row, bool selected,
                                  QColor activeColour, bool) {
    Xmpp::Peer *peer = _resolver ? _resolver(_name) : nullptr;
    Xmpp::User *user = peer ? peer->asUser() : nullptr;
    if (!user) return;
    if (selected) {
        p.fillRect(0, 1, row->width(), row->height() - 1, activeColour);
    } else {
        separator(p, left, row);
    }
    const int x = paintPhoto(p, left, row, user);
    paintTexts(p, x, row, user->displayName(), user->department());
}

OrganizationInnerTips::OrganizationInnerTips(quint64 departmentId, const QString &text)
    : _departmentId(departmentId), _text(text) {}

void OrganizationInnerTips::paint(Painter &p, int, QPoint, ListViewRow *row, bool, QColor, bool) {
    p.drawText(QRect(0, 0, row->width(), row->height()), Qt::AlignCenter, _text);
}

OrganizationInnerGroup::OrganizationInnerGroup(const QString &name, Resolver resolver)
    : _name(name), _resolver(std::move(resolver)) {}

void OrganizationInnerGroup::paint(Painter &p, int left, QPoint, ListViewRow *row, bool selected,
                                   QColor activeColour, bool) {
    Xmpp::Group *group = _resolver ? _resolver(_name) : nullptr;
    if (!group) return;
    if (selected) {
        p.fillRect(0, 1, row->width(), row->height() - 1, activeColour);
    } else {
        separator(p, left, row);
    }
    const int x = paintPhoto(p, left, row, group);
    paintTexts(p, x, row, group->displayName(),
               lng_chat_status_members(lt_count, double(group->memberCount())));
}
