#include "boxes/DepartmentPublicUserBoxInner.h"

#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "boxes/OrganizationListView.h"
#include "boxes/OrganizationPeerBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <memory>

departmentPublicUserBoxInner::departmentPublicUserBoxInner(PeerType type, organizationPeerBox *box)
    : publicPeerBoxInner(type, box), _box(box) {
    init();
}

void departmentPublicUserBoxInner::init() {
    _groupLabel = QString(lang(lng_department_setting_title)) + QStringLiteral(":");
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryDepartmentPublicUserResult, this,
                &departmentPublicUserBoxInner::onQueryDepartmentPublicUserResult);
        connect(manager, &Xmpp::XmppManager::publicUserQueryReceived, this,
                &departmentPublicUserBoxInner::onPublicDepartmentPeerQueryReceived);
    }
    publicPeerBoxInner::init();
    _profile = new LinkButton(this, lang(lng_box_show_profile), st::btnDefLink);
    _profile->hide();
    connect(_profile, &LinkButton::clicked, this, &departmentPublicUserBoxInner::onDeatils);
}

quint64 departmentPublicUserBoxInner::askedDepartment() const {
    return _departmentId == OrganizationListView::kNoDepartmentId ? 0 : _departmentId;
}

QString departmentPublicUserBoxInner::queryPeers(int start, int count, const QString &filter) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return QString();
    if (validString(filter))
        return manager->queryPublicUser(quint64(start), quint64(count), filter);
    return manager->queryDepartmentPublicUser(askedDepartment(), quint64(start), quint64(count),
                                              QString());
}

void departmentPublicUserBoxInner::nameDepartment(Xmpp::User *user) const {
    if (user && _box) user->setDepartment(_box->departmentNameByID(user->departmentID()));
}

void departmentPublicUserBoxInner::onQueryDepartmentPublicUserResult(
    bool flag, quint64 departmentid, const QVector<Xmpp::User *> &users, quint64 total, QString,
    QString info) {
    if (pageRequest().isEmpty() || departmentid != askedDepartment()) return;
    if (!flag) {
        // A failure carries its error text where a page carries its id: the open
        // department's outstanding page is the one that failed, and is asked again.
        onQueryFailed(pageRequest());
        return;
    }
    if (info != pageRequest()) return;
    QVector<Xmpp::Peer *> peers;
    for (Xmpp::User *user : users) {
        nameDepartment(user);
        peers.append(user);
    }
    onPublicPeerQueryReceived(info, &peers, total, QString());
    if (_box) _box->updateTitleOfAllMember();
}

void departmentPublicUserBoxInner::onPublicDepartmentPeerQueryReceived(QString requestId,
                                                                       QVector<Xmpp::Peer *> *peers,
                                                                       quint64 total,
                                                                       QString filter) {
    if (!peers) return;
    for (Xmpp::Peer *peer : *peers)
        if (peer && peer->isUser()) nameDepartment(peer->asUser());
    onPublicPeerQueryReceived(requestId, peers, total, filter);
}

void departmentPublicUserBoxInner::paintFirstLinkItem(Painter &p) {
    const int w = width();
    p.fillRect(0, 0, w, _linkRowHeight,
               (_switchEnabled && _hoverRow == 0) ? st::contactsBgOver->brush : st::white->brush);
    if (const QPixmap *icon = App::gobackIcon(); icon && !icon->isNull()) {
        const qreal ratio = qMax<qreal>(1, icon->devicePixelRatio());
        p.drawPixmapLeft(st::contactsNewItemIconPosition.x() - 2,
                         int((_linkRowHeight - icon->height() / ratio) / 2), w, *icon);
    }
    p.setFont(st::contactsNameFont);
    p.setPen(_switchEnabled ? st::contactsNewItemFg : st::searchedBarColor);
    p.drawTextLeft(
        int(st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left()),
        int(st::contactsNewItemTop), w, lang(lng_menu_back));
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(10, _linkRowHeight - 1, w, _linkRowHeight - 1);
    p.translate(0, _linkRowHeight);
}

void departmentPublicUserBoxInner::paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left,
                                                      int &top) {
    const style::Font &status = st::contactsStatusFont;
    p.setFont(status);
    p.setPen(textPen(record));
    int x = left + status->width(record->nameText) + 5;
    const QPixmap *man = App::sexManIcon();
    const int iconHeight =
        man && !man->isNull() ? int(man->height() / qMax<qreal>(1, man->devicePixelRatio())) : 0;
    const int iconWidth =
        man && !man->isNull() ? int(man->width() / qMax<qreal>(1, man->devicePixelRatio())) : 0;
    const QPixmap *gender = App::genderIcon(record->gender);
    if (gender && !gender->isNull())
        p.drawPixmap(x, top + (status->height - iconHeight) / 2, *gender);
    top += status->height;
    x += iconWidth + 5;
    if (record->contact) {
        const QString added = QStringLiteral("(") + QString(lang(lng_public_already_friend_tip)) +
                              QStringLiteral(")");
        p.drawText(x,
                   top + (status->height - iconHeight) / 2 + iconHeight - status->height +
                       status->ascent,
                   added);
    }
    const int room = qMax(0, int(width() - left - st::contactsCheckIcon.pxWidth() -
                                 st::contactsPadding.right() - st::publicPeerBoxNameSkip));
    if (validString(record->departmentGroup)) {
        p.drawText(QRect(left, top, room, _rowHeight - top),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, record->departmentGroup);
        top += status->height;
    }
}

publicPeerBoxInner::PublicPeerData *departmentPublicUserBoxInner::hoverRecord() const {
    return _hoverRow < 0 ? nullptr : rowRecord(_hoverRow);
}

void departmentPublicUserBoxInner::updateDetailButton() {
    if (!_profile) return;
    PublicPeerData *record = hoverRecord();
    if (!record) {
        _profile->hide();
        return;
    }
    _profile->resetBtnStyle((record->selected || record->kept) ? st::btnDefCheckLink
                                                               : st::btnDefLink);
    const QRect band = rowRect(_hoverRow);
    _profile->move(width() - _profile->width() - int(st::contactPhoneSkip),
                   band.top() + (_rowHeight - _profile->height()) / 2);
    _profile->show();
}

void departmentPublicUserBoxInner::onDeatils() {
    PublicPeerData *record = hoverRecord();
    if (!record) return;
    Xmpp::Peers *registry = Xmpp::peerData();
    Xmpp::Peer *peer = registry->peer(record->name);
    if (!peer) {
        // The registry keeps a copy; the one built here goes.
        std::unique_ptr<Xmpp::Peer> built(record->parseToPeer());
        if (Xmpp::User *user = built->asUser()) {
            peer = registry->addUser(user, false);
        } else if (Xmpp::Group *group = built->asGroup()) {
            peer = registry->addGroup(group, false);
        }
    }
    if (!peer) return;
    if (!validString(peer->orvoId())) peer->setOrvoId(record->orvoId);
    if (peer->isGroup() && !record->selfMember)
        LOG_W(QStringLiteral("departmentPublicUserBoxInner::onDeatils. filter correct group "
                             "member.%1")
                  .arg(peer->name()));
    organizationPeerBox *box = _box;
    publicPeerBox::openPeerProfile(peer);
    if (box) box->onClose();
}
