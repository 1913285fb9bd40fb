/*
 * Draws directory rows in coordinates that start at the row's own top left corner, so the row's
 * size and `left` decide where things go. Person and group rows hold a name and a resolver instead
 * of a record: each paint looks the record up again and draws nothing when there is none. A photo
 * or icon is placed from the left, a count or badge from the right edge inwards, and the name is
 * elided into what remains. The cached title lines are the only state painting changes in a node;
 * they are keyed on that remaining width, so the layout has to be computed before the title.
 */
#include "main/dialogs/organizationnodes.h"

#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "app/apputils.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QPainterPath>

// Second half of a paging row's key in the show list. For the top department that key has the same
// form as a person's, (0, text), so this text must not equal a user name.
const QString OrganizationInnerTips::OrganizationInnerTipsSymbols =
    QStringLiteral("OrganizationInnerTipsSymbols");
const QString OrganizationInnerSwitch::OrganizationInnerSwitchSymbols =
    QStringLiteral("OrganizationInnerSwitchSymbols");

namespace {

// The line takes the lowest pixels of the row, so it has to be drawn after or instead of a fill
// that covers them. A `left` beyond the row's width gives an empty line, not a negative width.
void separator(Painter &p, int left, const ListViewRow *row) {
    p.fillRect(left, row->height() - int(st::lineWidth), qMax(0, row->width() - left),
               int(st::lineWidth), st::shadowColor->brush);
}

// A pixmap's size in the interface's pixels (high-density pixmaps are twice as large).
QSize logicalSize(const QPixmap &pixmap) {
    // The floor of 1 keeps the division valid and never enlarges a pixmap: 32 pixels at ratio 2
    // give 16, at ratio 1 they stay 32.
    const qreal ratio = qMax<qreal>(1, pixmap.devicePixelRatio());
    return QSize(int(pixmap.width() / ratio), int(pixmap.height() / ratio));
}

// Leaves at least 4 pixels free above and below the photo: a row 40 high allows 32 at most, and
// one under 8 high gives 0.
int photoSize(const ListViewRow *row) {
    return qMax(0, qMin(int(st::publicPeerBoxPeerPhotoSize), row->height() - 8));
}

// A circular photo at `left`, centred vertically; the photo loads on first paint.
int paintPhoto(Painter &p, int left, const ListViewRow *row, Xmpp::Peer *peer) {
    // The returned x counts the photo's width even when the peer has no photo, so names line up in
    // one column in all rows of the same height.
    const int size = photoSize(row);
    if (Xmpp::PeerImage *photo = peer->photo()) {
        if (!photo->loaded()) photo->load();
        p.drawPixmap(left, (row->height() - size) / 2, photo->pixCircled(size, size));
    }
    return left + size + int(st::publicPeerBoxNameSkip);
}

} // namespace

OrganizationInnerOrgnization::OrganizationInnerOrgnization(quint64 parentId, quint64 selfId,
                                                           const QString &name, quint64 count)
    : _parentId(parentId), _selfId(selfId), _name(name), _count(count) {}

// The set answers whether the name is known without a walk through the list; only a repeated name
// pays for the linear removeOne. A repeat leaves loadedUserCount() unchanged.
void OrganizationInnerOrgnization::addLoadedUser(const QString &name) {
    if (_loadedNames.contains(name)) {
        _loaded.removeOne(name);
    } else {
        _loadedNames.insert(name);
    }
    _loaded.append(name);
}

void OrganizationInnerOrgnization::paint(Painter &p, int left, QPoint mousePos, ListViewRow *row,
                                         bool, QColor, bool) {
    separator(p, left, row);
    const int h = row->height();
    const int side = int(st::organizationSpreadIconSize);
    // The fold mark appears only when there is something to unfold: a known sub-department or a
    // nonzero member count from the constructor.
    if (_hasSub || _count > 0) {
        // The mark grows by a pixel on every side while the pointer is over the row.
        const QPoint local(mousePos.x(), mousePos.y() - row->y());
        const int g = QRect(0, 0, row->width(), h).contains(local) ? 1 : 0;
        const int l = left, t = (h - side) / 2, b = t + side;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // With left 10, side 12, width 8 and a row 40 high, t is 14 and b is 26, so without hover
        // the corners are (10,26), (18,18) and (18,26), the right angle at the bottom right.
        if (_spread) {
            // A filled triangle pointing to the bottom right.
            const int w = int(st::organizationSpreadTriangleWidth);
            const QPointF corners[3] = {QPointF(l - g, b + g), QPointF(l + w + g, b - w - g),
                                        QPointF(l + w + g, b + g)};
            p.setPen(st::gray);
            p.setBrush(st::gray->brush);
            p.drawPolygon(corners, 3);
        } else {
            // An outlined triangle pointing right.
            const int w = int(st::organizationSpreadTriangleInWidth);
            const QPointF corners[3] = {QPointF(l - g, t - g), QPointF(l - g, b + g),
                                        QPointF(l + w + g, t + side / 2.0)};
            p.setPen(QColor(192, 192, 192));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(corners, 3);
        }
        p.restore();
    }
    const int skip = int(st::publicPeerBoxPeerSpreadSkip);
    // The mark's column is reserved even when no mark was drawn, so department names at one depth
    // start at the same x.
    int x = left + side + skip;
    if (const QPixmap *icon = App::organizationIcon(); icon && !icon->isNull()) {
        const QSize size = logicalSize(*icon);
        p.drawPixmap(x, (h - size.height()) / 2, *icon);
        x += size.width() + skip;
    }

    QString count;
    // A zero count leaves the text empty and its width 0, which hands that space to the name
    // below.
    if (_count) count = lng_chat_status_members(lt_count, double(_count));
    const style::Font &statusFont = st::contactsStatusFont;
    const int right = row->width() - int(st::publicPeerBoxPeerMarginRight);
    const int w = count.isEmpty() ? 0 : statusFont->width(count);
    if (!count.isEmpty()) {
        p.setFont(statusFont);
        p.setPen(st::contactsStatusFg);
        p.drawText(right - w, (h - statusFont->height) / 2 + statusFont->ascent, count);
    }
    const style::Font &font = st::contactsNameFont;
    p.setFont(font);
    p.setPen(st::linksDateColor);
    // drawText takes a baseline, hence the ascent added to the centred top. The name ends one skip
    // before the count, and the room is clamped at 0 for narrow rows.
    p.drawText(x, (h - font->height) / 2 + font->ascent,
               font->elided(_name, qMax(0, right - x - w - skip)));
}

OrganizationInnerPeer::OrganizationInnerPeer(const QString &name, Resolver resolver)
    : _name(name), _resolver(std::move(resolver)) {}

void OrganizationInnerPeer::paint(Painter &p, int left, QPoint, ListViewRow *row, bool selected,
                                  QColor activeColour, bool filterMode) {
    paintPerson(p, left, row, selected, activeColour, filterMode, st::linksDateColor->color);
}

void OrganizationInnerPeer::paintPerson(Painter &p, int left, ListViewRow *row, bool selected,
                                        QColor activeColour, bool filterMode, QColor namePen) {
    // An empty std::function throws when called, so it is tested first. A name that resolves to
    // nothing, or to a peer that is not a user, leaves the row blank, without even a separator.
    Xmpp::Peer *peer = _resolver ? _resolver(_name) : nullptr;
    Xmpp::User *user = peer ? peer->asUser() : nullptr;
    if (!user) return;
    // The fill begins one pixel down and reaches the row's bottom edge, so a selected row draws no
    // separator of its own.
    if (selected) {
        p.fillRect(0, 1, row->width(), row->height() - 1, activeColour);
    } else {
        separator(p, left, row);
    }
    const int x = paintPhoto(p, left, row, user);
    const int room = qMax(0, row->width() - x - int(st::publicPeerBoxPeerMarginRight));
    const bool contact = Xmpp::peerData()->isContact(user->name());
    // Clipping is done only when its inputs change. The empty-title test covers the first paint,
    // when the stored width of 0 could already equal the room in a very narrow row.
    if (room != _titleWidth || contact != _titleContact || _title.isEmpty()) {
        _titleContact = contact;
        QString title = user->displayName();
        if (contact)
            title += QStringLiteral(" (") + QString(lang(lng_public_already_friend_tip)) +
                     QStringLiteral(")");
        // The index passed lies five characters before the end and is held at 0 for short titles:
        // 12 characters pass 7, 3 characters pass 0.
        _title = App::clipsStringToWidthWithEndIndex(title, room, st::dlgDateFont,
                                                     qMax(0, title.size() - 5));
        _titleWidth = room;
    }
    QString second = filterMode ? user->dutyAndOrganizationPrefix() : user->dutyAndGroupPrefix();
    const style::Font &nameFont = st::contactsNameFont;
    const style::Font &statusFont = st::contactsStatusFont;
    const int h = row->height();
    // This is the top for a name standing alone; a second line moves it up. With a row of 50, a
    // name height of 18 and a status height of 14, it goes from 16 to 9.
    int top = (h - nameFont->height) / 2;
    if (!second.isEmpty()) {
        second = App::clipsStringToWidthWithEndIndex(second, room, st::dlgDateFont,
                                                     qMax(0, second.size() - 5));
        second = App::clipsStringToWidth(second, room, st::contactsNameFont);
        top = (h - nameFont->height - statusFont->height) / 2;
        p.save();
        p.setFont(statusFont);
        p.setPen(st::contactsStatusFg);
        p.drawText(x, top + nameFont->height + statusFont->ascent,
                   statusFont->elided(second, room));
        p.restore();
    }
    p.setFont(nameFont);
    p.setPen(namePen);
    // The cached title was clipped with another font's metrics, so it is elided again in the font
    // it is drawn in. The gender icon then follows the width of this final text, not that of the
    // full title.
    const QString name = nameFont->elided(_title, room);
    p.drawText(x, top + nameFont->ascent, name);
    const QPixmap *gender = App::genderIcon(user->gender());
    if (gender && !gender->isNull()) {
        const QSize size = logicalSize(*gender);
        p.drawPixmap(x + nameFont->width(name) + int(st::publicPeerBoxPeerSpreadSkip),
                     top + (nameFont->height - size.height()) / 2, *gender);
    }
}

// Only the name's pen depends on the selection here; the second line keeps the status colour on
// both backgrounds.
void PublicSelectInnerPeer::paint(Painter &p, int left, QPoint, ListViewRow *row, bool selected,
                                  QColor activeColour, bool filterMode) {
    paintPerson(p, left, row, selected, activeColour, filterMode,
                selected ? st::white->color : st::black->color);
}

OrganizationInnerTips::OrganizationInnerTips(quint64 departmentId, const QString &text)
    : _departmentId(departmentId), _text(text) {}

// The text is centred over the whole row, so `left` is ignored, and it takes the font and pen the
// painter already has.
void OrganizationInnerTips::paint(Painter &p, int, QPoint, ListViewRow *row, bool, QColor, bool) {
    p.drawText(QRect(0, 0, row->width(), row->height()), Qt::AlignCenter, _text);
}

OrganizationInnerSwitch::OrganizationInnerSwitch(quint64 parentId, State state)
    : _parentId(parentId), _state(std::move(state)) {}

void OrganizationInnerSwitch::paint(Painter &p, int left, QPoint, ListViewRow *row, bool, QColor,
                                    bool) {
    // Without a callback the state is -1. That and any value other than 0 or 1 draw neither icon
    // nor text, just the separator.
    const int state = _state ? _state() : -1;
    const QPixmap *icon = nullptr;
    QString text;
    if (state == 0) {
        icon = App::publicGroupIcon();
        text = lang(lng_discover_interesting_group);
    } else if (state == 1) {
        icon = App::publicUserIcon();
        text = lang(lng_discover_interesting_person);
    }
    const int h = row->height();
    if (icon && !icon->isNull()) p.drawPixmap(left, (h - logicalSize(*icon).height()) / 2, *icon);
    if (!text.isEmpty()) {
        // The text stands at one place in both states.
        const QPixmap *widest = App::publicGroupIcon();
        const int iconWidth = widest && !widest->isNull() ? logicalSize(*widest).width() : 0;
        const style::Font &font = st::contactsNameFont;
        p.setFont(font);
        p.setPen(st::contactsNewItemFg);
        p.drawTextLeft(left + iconWidth + int(st::publicPeerBoxPeerSpreadSkip),
                       (h - font->height) / 2, row->width(), text);
    }
    separator(p, int(st::publicPeerBoxPeerSpreadSkip), row);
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
    const int h = row->height();
    const int skip = int(st::publicPeerBoxPeerSpreadSkip);
    // `right` is the edge still free and moves left with each item. With a row of 300, margin 10,
    // icon 16, skip 6 and count text 60, it goes 290, 274, 268 and ends at 202; with x at 60 the
    // name gets 142.
    int right = row->width() - int(st::publicPeerBoxPeerMarginRight);
    const int x = paintPhoto(p, left, row, group);
    if (group->security()) {
        if (const QPixmap *icon = App::velskIcon(); icon && !icon->isNull()) {
            const QSize size = logicalSize(*icon);
            right -= size.width();
            p.drawPixmap(right, (h - size.height()) / 2, *icon);
            right -= skip;
        }
    }
    const style::Font &statusFont = st::contactsStatusFont;
    if (group->memberCount() > 0) {
        const QString count = lng_chat_status_members(lt_count, double(group->memberCount()));
        const int w = statusFont->width(count);
        p.setFont(statusFont);
        p.setPen(st::contactsStatusFg);
        p.drawText(right - w, (h - statusFont->height) / 2 + statusFont->ascent, count);
        right -= w + skip;
    }
    const int room = qMax(0, right - x);
    // The room also depends on the badge and the width of the count text, so a change from 99 to
    // 100 members can rebuild the title although the row kept its size.
    if (room != _titleWidth || _title.isEmpty()) {
        _titleMember = group->containsMember(Xmpp::selfName());
        _title = group->displayName();
        if (_titleMember) _title += QLatin1Char(' ') + QString(lang(lng_joined_group));
        _titleWidth = room;
    }
    const QString ownerLabel = QString(lang(lng_profile_admin)) + QStringLiteral(":");
    // An owner without a record gives an empty name, but the label is still drawn, which is why
    // the height below always counts one status line.
    Xmpp::User *owner = Xmpp::peerData()->user(group->owner());
    const QString ownerName = owner ? owner->displayName() : QString();
    const bool hasId = !group->orvoId().isEmpty();
    const QString idLabel = QString(lang(lng_settings_orvo_id)) + QStringLiteral(":");
    const style::Font &nameFont = st::contactsNameFont;
    // Centres two or three lines as one block: with a row of 60, name height 18 and status height
    // 14, the top is 7 with an id and 14 without.
    int top = (h - nameFont->height - statusFont->height - (hasId ? statusFont->height : 0)) / 2;
    p.setFont(nameFont);
    p.setPen(st::black);
    p.drawText(x, top + nameFont->ascent, nameFont->elided(_title, room));
    top += nameFont->height;
    p.setFont(statusFont);
    p.setPen(st::contactsStatusFg);
    // `top` is captured by reference and advanced at the end, so the order of the calls is the
    // order of the lines. Only the value is elided; the label keeps its full width.
    const auto line = [&](const QString &label, const QString &value) {
        const int wl = statusFont->width(label);
        p.drawText(x, top + statusFont->ascent, label);
        p.drawText(x + wl + skip, top + statusFont->ascent,
                   statusFont->elided(value, qMax(0, room - wl - skip)));
        top += statusFont->height;
    };
    line(ownerLabel, ownerName);
    if (hasId) line(idLabel, group->orvoId());
}
