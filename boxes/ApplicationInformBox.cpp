#include "boxes/ApplicationInformBox.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "protocol/GroupManagementIqs.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QMouseEvent>

ApplicationInformInner::ApplicationInformInner(ApplicationInformBox *box)
    : TWidget(box),
      _box(box),
      _profile(new LinkButton(this, lang(lng_box_show_profile), st::btnDefLink)),
      _rowHeight(
          int32(st::contactsPadding.top() + st::contactsPhotoSize + st::contactsPadding.bottom())) {
    _profile->hide();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::userAndGroupInform, this,
                &ApplicationInformInner::reload);
        manager->fetchGroupApplicationRecords();
    }
    connect(_profile, &Button::clicked, this, &ApplicationInformInner::onDeatils);
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    loadKeys();
    _hovered.clear();
    refresh();
}

void ApplicationInformInner::loadKeys() {
    _keys.clear();
    const Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) {
        _userCount = 0;
        return;
    }
    _keys = manager->userSubscriptions().keys();
    _userCount = _keys.size();
    _keys += manager->groupApprovalRecords().keys();
}

void ApplicationInformInner::refresh() {
    resize(width(), _keys.isEmpty() ? int(st::noContactsHeight) : _keys.size() * _rowHeight);
    update();
}

void ApplicationInformInner::reload() {
    _keys.clear();
    _rows.clear();
    _box->clearSelected();
    loadKeys();
    refresh();
}

const ApplicationInformInner::ContactData &ApplicationInformInner::rowData(const QString &key) {
    auto found = _rows.find(key);
    if (found != _rows.end()) return found.value();
    ContactData &data = _rows[key];
    Xmpp::Peer *peer = Xmpp::peerData()->peer(key);
    data.name.setText(st::contactsNameFont, peer ? peer->displayName() : key, _textNameOptions);

    const int index = _keys.indexOf(key);
    const Xmpp::XmppManager *manager = Xmpp::manager();
    QString status;
    if (manager && index >= 0 && index < _userCount) {
        const QMap<QString, QString> requests = manager->userSubscriptions();
        if (requests.contains(key)) {
            const QString reason = requests.value(key);
            status = reason.isEmpty() ? lang(lng_box_inform_user_subscription)
                                      : lng_box_inform_user_sub_reason(lt_reason, reason);
        }
    } else if (manager && index >= 0) {
        const QMap<QString, int> counts = manager->groupRequestedCount();
        const int count =
            counts.contains(key) ? counts.value(key) : manager->groupApprovalRecords(key).size();
        status = lng_box_inform_group_application(lt_count, count);
    }
    data.status.setText(st::contactsStatusFont, status, _textNameOptions);
    return data;
}

void ApplicationInformInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.fillRect(e->rect(), st::white->brush);
    for (int i = 0; i < _keys.size(); ++i) {
        const QString &key = _keys.at(i);
        paintRow(p, key, Xmpp::peerData()->peer(key), key == _hovered, _box->isSelect(key));
        p.translate(0, _rowHeight);
    }
}

void ApplicationInformInner::paintRow(Painter &p, const QString &key, Xmpp::Peer *peer,
                                      bool hovered, bool selected) {
    const ContactData &data = rowData(key);
    const int w = width();
    // A selected row takes the chat list's active colour: the style's selection fill is
    // white, on which the row's white texts would vanish.
    p.fillRect(0, 0, w, _rowHeight - 1,
               (selected  ? st::dlgActiveBG
                : hovered ? st::contactsBgOver
                          : st::white)
                   ->brush);
    if (peer) {
        if (Xmpp::PeerImage *photo = peer->photo()) {
            if (!photo->loaded()) photo->load();
            p.drawPixmapLeft(st::contactsPadding.left(), st::contactsPadding.top(), w,
                             photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
        }
    }
    p.setPen(selected ? st::white : st::black);
    int nameLeft = st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left();
    int nameWidth = w - nameLeft - st::contactsPadding.right();
    const int statusLeft = nameLeft, statusWidth = nameWidth;
    // The name and the status line stacked and centred beside the photo: the style gives both
    // lines the same top, which would paint one over the other.
    const int nameHeight = st::contactsNameFont->height,
              statusHeight = st::contactsStatusFont->height;
    const int gap = st::contactsPadding.top() / 4;
    const int nameTop =
        st::contactsPadding.top() + (st::contactsPhotoSize - nameHeight - gap - statusHeight) / 2;
    const int statusTop = nameTop + nameHeight + gap;
    const bool group = _keys.indexOf(key) >= _userCount;
    if (group) {
        p.drawSpriteLeft(nameLeft + st::dlgChatImgPos.x(), nameTop + st::dlgChatImgPos.y(), w,
                         st::dlgChatImg);
        nameLeft += st::dlgImgSkip;
        nameWidth -= st::dlgImgSkip;
    }
    const int rightSkip = key == _hovered ? _profile->width() + st::contactPhoneSkip : 0;
    data.name.drawLeftElided(p, nameLeft, nameTop, nameWidth, w - rightSkip);
    p.setFont(st::contactsStatusFont);
    p.setPen(selected ? st::white : st::contactsStatusFg);
    data.status.drawLeftElided(p, statusLeft, statusTop, statusWidth, w - rightSkip);
    p.setPen(selected ? st::white : st::boxScrollShadowBg);
    p.drawLine(10, _rowHeight - 1, w, _rowHeight - 1);
}

void ApplicationInformInner::mouseMoveEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    updateSel();
}

void ApplicationInformInner::updateSel() {
    if (!_mouseSel) return;
    const QPoint local = mapFromGlobal(_lastMousePos);
    const bool inside = parentWidget() && parentWidget()->rect().contains(
                                              parentWidget()->mapFromGlobal(_lastMousePos));
    QString hovered;
    if (inside && local.y() >= 0 && local.y() < _keys.size() * _rowHeight)
        hovered = _keys.at(local.y() / _rowHeight);
    if (hovered == _hovered) return;
    update();
    _hovered = hovered;
    update();
    updateProfileLink();
}

void ApplicationInformInner::enterEvent(QEvent *) { setMouseTracking(true); }

void ApplicationInformInner::leaveEvent(QEvent *) {
    _mouseSel = false;
    setMouseTracking(false);
    if (!_hovered.isEmpty()) {
        _hovered.clear();
        update();
    }
    updateProfileLink();
}

void ApplicationInformInner::updateProfileLink() {
    const int index = _hovered.isEmpty() ? -1 : _keys.indexOf(_hovered);
    if (index < 0) {
        _profile->hide();
        return;
    }
    _profile->resetBtnStyle(_box->isSelect(_hovered) ? st::btnDefCheckLink : st::btnDefLink);
    _profile->moveToLeft(width() - _profile->width() - st::contactPhoneSkip,
                         index * _rowHeight + (_rowHeight - _profile->height()) / 2, width());
    _profile->show();
    _profile->update();
}

void ApplicationInformInner::mousePressEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    updateSel();
    if (e->button() != Qt::LeftButton || _hovered.isEmpty()) return;
    _box->setSelect(_hovered, false);
    updateProfileLink();
    update();
}

void ApplicationInformInner::onDeatils() {
    if (_hovered.isEmpty()) return;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_hovered);
    if (!peer) return;
    if (peer->isUser()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->searchUsers(peer->name());
    }
    _box->openProfile(peer);
}

ApplicationInformBox::ApplicationInformBox(OpenProfile openProfile)
    : ItemListBox(st::contactsScroll, st::boxWideWidth),
      _shadow(new ScrollableBoxShadow(this)),
      _selectAll(new BoxButton(this, lang(lng_box_select_all), st::cancelBoxButton)),
      _accept(new BoxButton(this, lang(lng_box_accept), st::defaultBoxButton)),
      _ignore(new BoxButton(this, lang(lng_box_ignore), st::defaultBoxButton)),
      _openProfile(std::move(openProfile)) {
    _inner = new ApplicationInformInner(this);
    init(_inner, st::boxScrollSkip + st::organizationContactFootHeight, st::boxTitleHeight + 1);
    connect(scrollArea(), &ScrollArea::scrolled, _inner, &ApplicationInformInner::updateSel);
    connect(scrollArea(), &ScrollArea::scrolled, this, &ApplicationInformBox::onScroll);
    connect(_selectAll, &Button::clicked, this, &ApplicationInformBox::onSelectAll);
    connect(_accept, &Button::clicked, this, &ApplicationInformBox::onAccept);
    connect(_ignore, &Button::clicked, this, &ApplicationInformBox::onIgnore);
    prepare();
}

bool ApplicationInformBox::isSelect(const QString &key) const { return _selected.contains(key); }

void ApplicationInformBox::setSelect(const QString &key, bool force) {
    if (force) {
        _selected.removeAll(key);
        _selected.append(key);
    } else if (_selected.contains(key)) {
        _selected.removeAll(key);
    } else {
        _selected.append(key);
    }
}

void ApplicationInformBox::clearSelected() { _selected.clear(); }

void ApplicationInformBox::openProfile(Xmpp::Peer *peer) const {
    if (_openProfile) _openProfile(peer);
}

void ApplicationInformBox::onScroll() {}

void ApplicationInformBox::onSelectAll() {
    clearSelected();
    for (const QString &key : _inner->contactsList()) setSelect(key, true);
    _inner->update();
}

void ApplicationInformBox::onAccept() { answerSelected(true); }

void ApplicationInformBox::onIgnore() { answerSelected(false); }

void ApplicationInformBox::answerSelected(bool accept) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    // Copies: every answer below may rebuild the list and clear the selection.
    const QStringList selected = _selected;
    const QStringList keys = _inner->contactsList();
    const int userCount = _inner->userCount();
    const QMap<QString, QMap<QString, QString>> applicants = manager->usersRequestToJoinGroup();
    const QMap<QString, QMap<QString, QVariant>> approvals = manager->groupApprovalRecords();

    QStringList users, groups, failed;
    for (const QString &key : selected) {
        const int index = keys.indexOf(key);
        if (index < 0) continue;
        Xmpp::Peer *peer = Xmpp::peerData()->peer(key);
        const QString shown = peer ? peer->displayName() : key;
        if (index < userCount) {
            // A request answered meanwhile (elsewhere, or on another device) is left alone.
            if (!manager->userIsOnSubscription(key)) continue;
            const bool sent = accept ? manager->acceptUserSubscription(key, QString(), true)
                                     : manager->rejectUserSubscription(key, QString());
            (sent ? users : failed) << shown;
            continue;
        }
        // Every applicant of the group, in name order: the full list when the records carry
        // it, else those of the approval records.
        QStringList names = applicants.value(key).keys();
        if (names.isEmpty()) names = approvals.value(key).keys();
        int count = 0;
        for (const QString &applicant : names) {
            const Xmpp::GroupApplications one{{key, applicant}};
            const QString id = accept ? manager->acceptJoinGroupApplicationsNoCB(one)
                                      : manager->rejectJoinGroupApplicationsNoCB(one);
            if (!id.isEmpty()) ++count;
        }
        const QString line =
            accept ? lng_public_accept_group_member_count(lt_count, count, lt_group, shown)
                   : lng_public_ignored_group_member_count(lt_count, count, lt_group, shown);
        groups << line;
    }

    // Each heading on a line of its own with the names under it, one a line, as the box's
    // text lays them out: no typed blanks before a name (the box shows a tab as one).
    QStringList lines;
    if (!users.isEmpty()) {
        const QString head = accept ? lng_public_added_friend_list(lt_list, QString())
                                    : lng_public_ignored_friend_list(lt_list, QString());
        lines << head.trimmed() << users;
    }
    lines << groups;
    if (!failed.isEmpty())
        lines << QString(lng_box_inform_not_sent(lt_list, QString())).trimmed() << failed;
    const QString summary = lines.join(QLatin1Char('\n'));
    if (summary.isEmpty()) return;
    emit answered(summary);
    // This box goes with the layer it is replaced on: nothing of it is touched after this.
    Ui::showLayer(new TipsMessageBox(summary, QString(), st::defaultBoxButton), false, false,
                  false);
}

void ApplicationInformBox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_box_inform_title));
    Q_UNUSED(e);
}

void ApplicationInformBox::resizeEvent(QResizeEvent *e) {
    ItemListBox::resizeEvent(e);
    _inner->resize(width(), _inner->height());
    const int band = height() - st::organizationContactFootHeight;
    _shadow->setGeometry(0, band, width(), st::lineWidth);
    const int top = int(band + (st::organizationContactFootHeight - _accept->height()) / 2.);
    _accept->moveToRight(st::boxButtonPadding.right(), top, width());
    _ignore->moveToRight(st::boxButtonPadding.right() + _accept->width() +
                             st::boxButtonPadding.left(),
                         top, width());
    _selectAll->moveToLeft(_ignore->x() - st::boxButtonPadding.right() - _selectAll->width(), top,
                           width());
}

void ApplicationInformBox::hideAll() {
    _shadow->hide();
    _accept->hide();
    _ignore->hide();
    _selectAll->hide();
    ItemListBox::hideAll();
}

void ApplicationInformBox::showAll() {
    _shadow->show();
    _accept->show();
    _ignore->show();
    _selectAll->show();
    ItemListBox::showAll();
}
