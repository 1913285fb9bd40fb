#include "boxes/OrganizationContactItems.h"

#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "app/apputils.h"
#include "boxes/OrganizationContactListView.h"
#include "lang/lang.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPolygonF>

namespace {

// The logical size of an icon of the interface.
QSizeF ocIconSize(const QPixmap *icon) {
    if (!icon || icon->isNull()) return QSizeF();
    const qreal ratio = icon->devicePixelRatio() > 0 ? icon->devicePixelRatio() : 1.;
    return QSizeF(icon->width() / ratio, icon->height() / ratio);
}

void ocSeparator(Painter &p, int from, int to, int h) {
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(from, h - 1, to, h - 1);
}

// The right edge the texts of a row keep clear of: the scroll bar and the row's margin.
int ocTextRight(const ListViewRow *row) {
    return row->width() - int(st::contactsScroll.width) - row->marginRight();
}

// The name (or second line) shortened as the rows do it: first the middle, keeping the last
// four characters and the `tail` (the mark), then from the front.
QString ocClipped(const QString &text, int tail, int width) {
    QString out =
        App::clipsStringToWidthWithEndIndex(text, width, st::dlgDateFont, text.size() - 5 - tail);
    return App::clipsStringToWidth(out, width, st::contactsNameFont);
}

} // namespace

// ---- department ----

OCDepartmentItem::OCDepartmentItem(quint64 id, const QString &name, quint64 memberCount,
                                   quint64 parentId)
    : OrganizationContactBase(OCNodeTypeDepartment, OCKey(QString(), id),
                              OCKey(QString(), parentId)),
      OrganizationItem(id, name, memberCount, parentId, true) {}

QString OCDepartmentItem::insertChildContact(const QString &name) {
    QMutexLocker lock(&_mutex);
    _contacts.removeAll(name);
    _contacts.append(name);
    return name;
}

void OCDepartmentItem::removeChildContact(const QString &name) {
    QMutexLocker lock(&_mutex);
    _contacts.removeAll(name);
}

bool OCDepartmentItem::visitIds(const Visitor &visit, bool fromLast) {
    const QVector<quint64> ids = children();
    for (int i = 0; i < ids.size(); ++i) {
        OCKey key(QString(), ids.at(fromLast ? ids.size() - 1 - i : i));
        if (visit(key)) return false;
    }
    return true;
}

bool OCDepartmentItem::visitNames(const Visitor &visit, bool fromLast) {
    const QVector<QString> names = _contacts;
    for (int i = 0; i < names.size(); ++i) {
        OCKey key(names.at(fromLast ? names.size() - 1 - i : i), 0);
        if (visit(key)) return false;
    }
    return true;
}

bool OCDepartmentItem::travelChildNode(const Visitor &visit, bool forward) {
    if (forward) return visitIds(visit, false) && visitNames(visit, false);
    return visitNames(visit, true) && visitIds(visit, true);
}

bool OCDepartmentItem::travelChildNodeToShow(const Visitor &visit, bool isRoot) {
    if (isRoot) return visitNames(visit, true) && visitIds(visit, true);
    return visitIds(visit, true) && visitNames(visit, true);
}

QString OCDepartmentItem::countText() const {
    const int total = qMax(0, _allPeersCount);
    return total >= 1 ? lng_chat_status_members(lt_count, double(total)) : QString();
}

void OCDepartmentItem::paint(Painter &p, int left, QPoint mousePos, ListViewRow *row,
                             OCItemPaintOption options) {
    const int h = row->height(), w = row->width();
    int x = left;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    ocSeparator(p, x, w, h);

    const qreal side = st::organizationSpreadIconSize;
    if (hasChildren()) {
        const QPoint inRow(mousePos.x(), mousePos.y() - row->y());
        const qreal d = QRect(0, 0, w, h).contains(inRow) ? 1 : 0;
        const qreal l = x, t = int((h - side) / 2), b = t + side;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (isSpread()) {
            const qreal tw = st::organizationSpreadTriangleWidth;
            p.setPen(QColor(Qt::gray));
            p.setBrush(QColor(Qt::gray));
            p.drawPolygon(QPolygonF({QPointF(int(l - d), int(b + d)),
                                     QPointF(int(l + tw + d), int(b - tw - d)),
                                     QPointF(int(l + tw + d), int(b + d))}));
        } else {
            const qreal tw = st::organizationSpreadTriangleInWidth;
            p.setPen(QColor(Qt::lightGray));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(
                QPolygonF({QPointF(int(l - d), int(t - d)), QPointF(int(l - d), int(b + d)),
                           QPointF(int(l + tw + d), int(t + side / 2))}));
        }
        p.restore();
    }
    x = int(x + side + st::publicPeerBoxPeerSpreadSkip);

    const QPixmap *icon = App::organizationIcon();
    const QSizeF iconSize = ocIconSize(icon);
    if (!iconSize.isEmpty()) p.drawPixmap(x, int((h - iconSize.height()) / 2), *icon);
    x += int(iconSize.width() + 2 * st::organizationSpreadIconSkip);

    const Text nameText(st::contactsNameFont, name(), _textPlainOptions, 0x7fffff);
    const Text countLine(st::contactsStatusFont, countText(), _textPlainOptions, 0x7fffff);
    const int right = ocTextRight(row);
    const int countWidth = countLine.isEmpty() ? 0 : countLine.maxWidth();
    p.setPen(options.selected ? st::white : st::linksDateColor);
    nameText.drawLeftElided(p, x, (h - nameText.minHeight()) / 2, qMax(0, right - x - countWidth),
                            w);
    if (countWidth) {
        p.setPen(options.selected ? st::white : st::contactsStatusFg);
        countLine.drawLeft(p, right - countWidth, (h - countLine.minHeight()) / 2, countWidth, w);
    }
}

void OCDepartmentItem::mouseHover(OrganizationContactListView *list, int index, ListViewRow *,
                                  QPoint) {
    if (list && hasChildren()) list->updateRowAt(index);
}

// ---- contact ----

OCContactItem::OCContactItem(const QString &peerName, quint64 departmentId)
    : OrganizationContactBase(OCNodeTypeContact, OCKey(peerName, 0),
                              OCKey(QString(), departmentId)),
      _peerName(peerName) {}

void OCContactItem::printOC() {
    qDebug().nospace().noquote() << "OCContactItem, _peerName:" << _peerName
                                 << ", parent id:" << parentKey().second << ", _dep:" << ocDep();
}

QString OCContactItem::markText(OCItemPaintOption options, bool isContact) {
    if (options.markAdded) {
        return isContact ? QStringLiteral(" (%1)").arg(lang(lng_public_already_friend_tip))
                         : QString();
    }
    if (options.markNotAdded && !isContact)
        return QStringLiteral(" (%1)").arg(lang(lng_public_not_friend_tip));
    return QString();
}

void OCContactItem::paint(Painter &p, int left, QPoint, ListViewRow *row,
                          OCItemPaintOption options) {
    const int h = row->height(), w = row->width();
    int x = left;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    ocSeparator(p, x, ocTextRight(row), h);

    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::User *user = peers ? peers->user(_peerName) : nullptr;
    if (!user) return;

    const int photo = int(st::publicPeerBoxPeerPhotoSize);
    if (Xmpp::PeerImage *image = user->photo()) {
        if (!image->loaded()) image->load();
        p.drawPixmap(x, int((h - photo) / 2.), image->pixCircled(photo, photo));
    }
    x = int(x + photo + st::publicPeerBoxPeerSpreadSkip);

    const int room =
        qMax(0, int(w - x - st::contactsPadding.right() - st::organizationContactNameSkip));
    const QString mark = markText(options, peers->isContact(_peerName));
    const QString nameLine = ocClipped(user->dispalyNameOnly() + mark, mark.size(), room);
    const Text name(st::contactsNameFont, nameLine, _textPlainOptions, 0x7fffff);

    const QString second =
        options.withDepartment ? user->dutyAndOrganizationPrefix() : user->dutyAndGroupPrefix();
    int nameTop = (h - name.minHeight()) / 2;
    if (!second.isEmpty()) {
        const Text line(st::contactsStatusFont, ocClipped(second, 0, room), _textPlainOptions,
                        0x7fffff);
        nameTop = (h - name.minHeight() - line.minHeight()) / 2;
        p.setPen(st::contactsStatusFg);
        line.drawLeftElided(p, x, nameTop + name.minHeight(), room, w);
    }
    p.setPen(options.selected ? st::white : st::black);
    name.drawLeftElided(p, x, nameTop, room, w);

    const QPixmap *gender = App::genderIcon(user->gender());
    const QSizeF genderSize = gender ? ocIconSize(gender) : QSizeF();
    if (!genderSize.isEmpty()) {
        p.drawPixmap(int(x + name.maxWidth() + st::organizationSpreadTriangleInWidth),
                     int(nameTop + (name.minHeight() - genderSize.height()) / 2), *gender);
    }
}

// ---- the public-users row ----

OCOtherItem::OCOtherItem(quint64 id, quint64 parentId)
    : OrganizationContactBase(OCNodeTypeOther, OCKey(QString(), id), OCKey(QString(), parentId)) {}

void OCOtherItem::printOC() {
    qDebug().nospace().noquote() << "OCOtherItem, id:" << key().second
                                 << ", parent id:" << parentKey().second;
}

void OCOtherItem::paint(Painter &p, int left, QPoint, ListViewRow *row, OCItemPaintOption) {
    const int h = row->height(), w = row->width();
    int x = left;
    const QPixmap *icon = App::publicUserIcon();
    const QSizeF iconSize = ocIconSize(icon);
    if (!iconSize.isEmpty()) p.drawPixmap(x, int((h - iconSize.height()) / 2), *icon);
    x = int(x + ocIconSize(App::publicGroupIcon()).width() + st::publicPeerBoxPeerSpreadSkip);
    p.setFont(st::contactsNameFont);
    p.setPen(st::contactsNewItemFg);
    p.drawText(x, (h - st::contactsNameFont->height) / 2 + st::contactsNameFont->ascent,
               lang(lng_discover_interesting_person));
    ocSeparator(p, int(st::publicPeerBoxPeerSpreadSkip), w, h);
}
