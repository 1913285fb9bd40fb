/*
 * Runs one box with three exclusive views: the department tree, the people of a chosen department
 * in area A with the foot bar, and the public groups in area B. Clicks in the tree arrive as
 * delegate calls and switch the view, and changeInner leads back to the tree. The filter field is
 * shared, so typing first settles which area is visible and the delayed search then serves that
 * area. Each switch also sets the title and the members text that paintEvent draws. The box sends
 * one query of its own to count the people without a department.
 */
#include "boxes/OrganizationPeerBox.h"

#include "app/AppResources.h"
#include "app/apputils.h"
#include "boxes/DepartmentPublicUserBoxInner.h"
#include "boxes/OrganizationPublicPeerBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <memory>

organizationPeerBox::organizationPeerBox(int)
    : _tree(new OrganizationListView(this, this)),
      _departmentList(new departmentPublicUserBoxInner(publicPeerBoxInner::PeerTypeUser, this)),
      _foot(new organizationPeerBoxBottom(this)),
      _treeTop(int(st::boxTitleHeight)),
      _treeBottomSkip(int(st::boxScrollSkip)),
      _title(lang(lng_public_user)) {
    _tree->setNeedShowRootNodeAtEnd(true);
    _membersTitle = allMembersTitle();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryDepartmentPublicUserResult, this,
                &organizationPeerBox::onCountAnswered);
        // Asks department 0 for a page of a single person, since onCountAnswered uses just the
        // total. The slot is connected first, and the returned id is kept to recognise the answer.
        // Without a manager the count stays 0.
        _countRequest = manager->queryDepartmentPublicUser(0, 0, 1, QString());
    }
    const int topSkip = int(st::boxTitleHeight) + _filter->height() + topOffset();
    // Replaces the title height given in the initialiser: the tree also has to start below the
    // filter field and the base's own offset.
    _treeTop = topSkip;
    TwoTagScrollableBox::init(_departmentList, _groupList, int(st::boxScrollSkip) + bottomOffset(),
                              topSkip);
    // Area A ends higher than the value given to init, because the foot bar is shown under the
    // people but not under the groups.
    setASkip(int(st::boxScrollSkip) + int(st::organizationContactFootHeight), topSkip);
    connect(areaA(), &ScrollArea::scrolled, _departmentList, &publicPeerBoxInner::updateSel);
    connect(areaA(), &ScrollArea::scrolled, _departmentList, &publicPeerBoxInner::onAreaScrolled);
    connect(areaA(), &ScrollArea::scrolled, this, &publicPeerBox::onAScroll);
    connect(_filter, &InputField::changed, this, &organizationPeerBox::onFilterUpdate);
    connect(_filterCancel, &IconedButton::clicked, this, &publicPeerBox::onFilterCancel);
    connect(&_timer, &QTimer::timeout, this, &organizationPeerBox::onAutoSearchByPeername);
    connect(_foot, &organizationPeerBoxBottom::selectAll, this,
            &organizationPeerBox::onSelectAllPeer);
    connect(_foot, &organizationPeerBoxBottom::addFriends, this,
            &organizationPeerBox::onAddFriends);
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    // Single shot, so one start of the timer leads to one search.
    _timer.setSingleShot(true);
    // A click opens the department's people instead, so no row is found highlighted when the tree
    // comes back.
    _tree->setHoldSelect(false);
    _tree->move(0, _treeTop);
    hideAll();
    prepare();
}

organizationPeerBox::~organizationPeerBox() {
    // The people list of the base stays out of the areas here: it is the box's own.
    delete _userList;
}

// The directory's count does not include the people counted by the box's own query, so both are
// added: 120 and 8 give 128. Until that query is answered the second part is 0.
QString organizationPeerBox::allMembersTitle() const {
    return lng_box_title_members(lt_count, double(DepartmentManager::shareInstance()->allCount() +
                                                  quint64(_noDepartmentTotal)));
}

// Id 0 is the tree's root and has no name to show; an unknown id gives an empty string as well.
QString organizationPeerBox::departmentNameByID(quint64 id) const {
    if (id == 0) return QString();
    OrganizationItem *item = _tree->nodeByID(id);
    return item ? item->name() : QString();
}

void organizationPeerBox::setRootNodeMemberCount(int count) {
    _tree->setRootNodeMemberCount(count);
    // The tree's setter changes the number without repainting, so the repaint is asked for here.
    _tree->update();
}

void organizationPeerBox::updateTitleOfAllMember() {
    // With a department chosen, the members text belongs to that department and a late total must
    // not overwrite it.
    if (_departmentList->currentDepartemntID() != 0) return;
    _membersTitle = allMembersTitle();
    updateTitle();
}

void organizationPeerBox::onCountAnswered(bool ok, quint64 departmentId,
                                          const QVector<Xmpp::User *> &, quint64 total, QString,
                                          QString info) {
    // The manager's signal also carries answers to other lists' queries. The empty id after the
    // first match makes this a one-time handler.
    if (_countRequest.isEmpty() || departmentId != 0) return;
    // A success is matched by its id in info. A failure is not, as info does not have to hold the
    // id then; being for department 0 while the count is pending is enough.
    if (ok && info != _countRequest) return;
    _countRequest.clear();
    if (!ok) return; // the row keeps no count
    _noDepartmentTotal = int(total);
    setRootNodeMemberCount(_noDepartmentTotal);
    updateTitleOfAllMember();
}

void organizationPeerBox::didSelectItem(OrganizationListView *, int, OrganizationItem *item) {
    if (!item) return;
    _tree->hide();
    areaB()->hide();
    // Opening the same department again skips the reset, so its list is kept as it was left. For
    // another one the old content goes before the new id is set.
    if (item->nodeID() != _departmentList->currentDepartemntID()) {
        _departmentList->reset();
        _departmentList->setCurrentDepartemntID(item->nodeID());
    }
    areaA()->show();
    _foot->show();
    _treeMode = false;
    _title = lang(lng_public_user);
    // The row of people without a department is no directory entry, so its count comes from the
    // item that setRootNodeMemberCount filled.
    const quint64 count = item->nodeID() == OrganizationListView::kNoDepartmentId
                              ? item->memberCount()
                              : DepartmentManager::shareInstance()->countByID(item->nodeID());
    // Name and count are clipped together as one string to a width of 180; the leading dash is
    // outside that limit.
    _membersTitle =
        QStringLiteral("-  ") +
        App::clipsStringToWidth(item->name() + QStringLiteral(" ") +
                                    QString(lng_box_title_members(lt_count, double(count))),
                                180, st::normalFont);
    updateTitle();
}

void organizationPeerBox::paintFirstTitle(Painter &p, OrganizationListView *, QPoint, QSize size,
                                          bool hovered) {
    p.fillRect(0, 1, size.width(), size.height(),
               hovered ? st::contactsBgOver->brush : st::white->brush);
    if (const QPixmap *icon = App::publicGroupIcon(); icon && !icon->isNull())
        p.drawPixmapLeft(st::contactsNewItemIconPosition.x() - 6,
                         st::contactsNewItemIconPosition.y(), width(), *icon);
    p.setFont(st::contactsNameFont);
    p.setPen(st::contactsNewItemFg);
    // The text starts after a photo's place: a padding of 10 and a photo size of 40 put it at 60.
    p.drawTextLeft(
        int(st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left()),
        int(st::contactsNewItemTop), size.width(), lang(lng_public_group));
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(10, size.height() - 1, size.width(), size.height() - 1);
}

void organizationPeerBox::clickFirstTitle(OrganizationListView *) { changeToGroup(); }

// _treeMode is left alone here. The group view is recognised by area B being visible, which
// onFilterUpdate tests before it changes anything.
void organizationPeerBox::changeToGroup() {
    _tree->hide();
    _foot->hide();
    areaA()->hide();
    areaB()->show();
    _title = lang(lng_public_group);
    _membersTitle.clear();
    updateTitle();
}

void organizationPeerBox::changeInner() {
    _tree->show();
    _foot->hide();
    areaA()->hide();
    areaB()->hide();
    _treeMode = true;
    _title = lang(lng_public_user);
    _membersTitle = allMembersTitle();
    updateTitle();
}

void organizationPeerBox::onFilterUpdate() {
    if (_filter->getLastText().isEmpty()) {
        // Emptying the field brings the tree back only if the box was showing it; inside a
        // department the people stay. In the group view neither branch changes what is visible.
        if (areaB()->isHidden() && _treeMode) {
            areaA()->hide();
            _tree->show();
            _foot->hide();
        }
    } else if (areaB()->isHidden()) {
        areaA()->show();
        _tree->hide();
        _foot->show();
    }
    // The base handler runs last, after the visible area is settled, because
    // onAutoSearchByPeername picks the list by visibility.
    publicPeerBox::onFilterUpdate();
}

// With both areas hidden the tree is showing and there is nothing to filter.
void organizationPeerBox::onAutoSearchByPeername() {
    const QString text = _filter->getLastText().trimmed();
    if (!areaA()->isHidden()) {
        _departmentList->updateFilter(text);
    } else if (!areaB()->isHidden()) {
        _groupList->updateFilter(text);
    }
}

// A person is just marked or unmarked and the box stays open; a group opens its profile and closes
// the box.
void organizationPeerBox::choosePeer(publicPeerBoxInner::PublicPeerData *record) {
    if (!record) return;
    if (record->isUser()) {
        record->selected = !record->selected;
        updateTitle();
        return;
    }
    if (!record->isGroup()) return;
    Xmpp::Peers *registry = Xmpp::peerData();
    Xmpp::Peer *peer = registry->peer(record->name);
    if (!peer) {
        // The group is built from the record and freed at the end of this block, so from here on
        // only the pointer returned by the registry may be used. A record that does not build a
        // group leaves peer null.
        std::unique_ptr<Xmpp::Peer> built(record->parseToPeer());
        if (Xmpp::Group *group = built->asGroup()) peer = registry->addGroup(group, false);
    }
    if (!peer) return;
    // Fills a gap only: an id the registry already has is kept.
    if (!validString(peer->orvoId())) peer->setOrvoId(record->orvoId);
    // Not being a member is logged and does not stop the profile from opening.
    if (!record->selfMember)
        LOG_W(QStringLiteral("organizationPeerBox::choosePeer. filter correct group member.%1")
                  .arg(peer->name()));
    openProfile(peer);
    onClose();
}

void organizationPeerBox::onSelectAllPeer() {
    if (areaA()->isHidden()) return;
    // Sets marks and never clears them, so a second press changes nothing. The list is repainted
    // once, after the loop.
    for (const QString &name : _departmentList->currentPeers())
        _departmentList->setPeerSelected(name, true);
    _departmentList->update();
}

void organizationPeerBox::onAddFriends() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Nothing is sent unless the manager is in state 2, the value OrganizationPeerInner calls
    // kDirectoryConnected.
    if (!manager || manager->state() != 2) {
        Ui::showLayer(
            new InformBox(lang(lng_orvo_error_server_tiemout), QString(), st::defaultBoxButton));
        return;
    }
    QStringList accepted, requested, failed;
    const auto selected = _departmentList->selectedPeers();
    for (auto it = selected.cbegin(); it != selected.cend(); ++it) {
        const QString &name = it.key();
        if (!validString(name) || !it.value()) continue;
        // Existing contacts and the user's own name are skipped silently and appear in no section
        // of the report.
        if (Xmpp::peerData()->isContact(name) || name == Xmpp::selfName()) continue;
        bool ok;
        // Someone whose own request is already waiting is accepted; anyone else is sent a request.
        // The result decides which of the three lists takes the nickname.
        if (manager->userIsOnSubscription(name)) {
            ok = manager->acceptUserSubscription(name, QString(), true);
            if (ok) accepted << it.value()->nickname;
        } else {
            ok = manager->subscribeUser(name, QString());
            if (ok) requested << it.value()->nickname;
        }
        if (!ok) {
            LOG_W(QStringLiteral("organizationPeerBox::onAddFriends. not sent to %1").arg(name));
            failed << it.value()->nickname;
        }
    }
    // Each heading on a line of its own with the names under it, one a line, as the box's
    // text lays them out: no typed blanks before a name (the box shows a tab as one).
    QStringList lines;
    // An empty group of names drops its heading too: two accepted people and nothing else give
    // three lines. The headings are formatted with an empty name list, hence the trim.
    const auto section = [&lines](const QString &head, const QStringList &names) {
        if (names.isEmpty()) return;
        lines << head.trimmed() << names;
    };
    section(lng_public_added_friend_list(lt_list, QString()), accepted);
    section(lng_public_request_friend_list(lt_list, QString()), requested);
    section(lng_box_inform_not_sent(lt_list, QString()), failed);
    const QString report = lines.join(QLatin1Char('\n'));
    // If every selected name was skipped there is nothing to report and no box opens.
    if (!report.isEmpty())
        Ui::showLayer(new TipsMessageBox(report, QString(), st::defaultBoxButton));
}

void organizationPeerBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    // When the base reports that it has done the painting, the title is not drawn.
    if (paint(p)) return;
    paintTitle(p, _title, validString(_membersTitle) ? _membersTitle : QString());
}

void organizationPeerBox::resizeEvent(QResizeEvent *e) {
    publicPeerBox::resizeEvent(e);
    // The height is held at 0 or more for a very low box: 500 high with the tree at 110 and a
    // bottom skip of 10 leaves 380.
    _tree->setGeometry(0, _treeTop, width(), qMax(0, height() - _treeTop - _treeBottomSkip));
    _foot->setGeometry(0,
                       height() - int(st::boxScrollSkip) - int(st::organizationContactFootHeight) -
                           int(st::lineWidth),
                       width(), int(st::organizationContactFootHeight));
    // Only the width follows the box; the list's height is its own.
    _departmentList->resize(width(), _departmentList->height());
}

void organizationPeerBox::hideAll() {
    _tree->hide();
    _foot->hide();
    areaA()->hide();
    areaB()->hide();
    _filter->hide();
    _filterCancel->hide();
    AbstractBox::hideAll();
}

void organizationPeerBox::showAll() {
    // _treeMode decides between the tree and the people list, so the view that was open before
    // hideAll comes back.
    if (_treeMode) {
        areaA()->hide();
        _tree->show();
        _foot->hide();
    } else {
        areaA()->show();
        _tree->hide();
        _foot->show();
    }
    _filter->show();
    _filterCancel->show();
    AbstractBox::showAll();
}
