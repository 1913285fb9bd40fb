/*
 * Shows a searchable directory of people and groups in one list widget fed from three row sources:
 * the department tree, the group list and the search results. The filter text and the current kind
 * choose the source, and rowCount and rowNode make that choice for painting, cursor and mouse
 * alike. Peers from answers are copied into one map by name, and row nodes look them up there
 * instead of holding pointers. Each request is remembered by its id, answers with other ids are
 * ignored, and a shared watchdog gives up requests that stay unanswered. Code that changes the
 * pending ids calls armWatchdog, which also refreshes the status text.
 */
#include "boxes/OrganizationPeerInner.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/DirectoryRows.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QEvent>
#include <QPaintEvent>

// Name of the property in which placeProfileLink leaves the row index on the link for onDetails to
// read.
const char *const OrganizationPeerInner::kTargetIndexProperty =
    "public_peer_organization_box_target_index";

namespace {

// The manager state in which friend requests may be sent; addSelectedFriend refuses in any other.
constexpr int kDirectoryConnected = 2;

// The paging row and the switch row sit in the group list among the real groups, under these two
// reserved names. Code that counts groups has to leave them out.
const QString &directoryTipsName() { return OrganizationInnerTips::OrganizationInnerTipsSymbols; }
const QString &directorySwitchName() {
    return OrganizationInnerSwitch::OrganizationInnerSwitchSymbols;
}

// Read at each mouse event and not cached, so a changed server setting takes effect at once.
bool directoryAutoAddFriend() { return Xmpp::server().dynamicFunctionInfo.autoAddFriend; }

} // namespace

OrganizationPeerInner::OrganizationPeerInner(QWidget *parent)
    : TWidget(parent),
      _list(new ListView(this, this, this)),
      _profile(new LinkButton(this, lang(lng_box_show_profile), st::btnDefLink)) {
    // The show list is told when the tree is what the widget displays: no filter and the contact
    // kind. It also gets the peer lookup and the selection before addSwitch puts a first row of
    // this class into it.
    _show.setListView(
        _list, [this] { return !filterMode() && _type == OrganizationPeerInnerTypeContact; });
    _show.setPeerLookup([this](const QString &name) { return _peers.value(name); });
    _show.setSelectedList(&_selected);
    _list->addWidgetToInner(_profile);
    _profile->hide();
    connect(_profile, &LinkButton::clicked, this, &OrganizationPeerInner::onDetails);
    // The list's events are watched for the mouse leaving, which hides the profile link.
    _list->installEventFilter(this);
    addSwitch();
    _timer.setSingleShot(true);
    _timer.setInterval(kSearchDelay);
    connect(&_timer, &QTimer::timeout, this, &OrganizationPeerInner::onAutoSearchPeer);
    _watchdog.setSingleShot(true);
    _watchdog.setInterval(kWatchdogMs);
    connect(&_watchdog, &QTimer::timeout, this, &OrganizationPeerInner::onWatchdog);
    // Pictures may arrive after their rows were painted, so each loaded image repaints the view
    // and the list.
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] {
            update();
            _list->update();
        });
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Without a manager nothing is connected or asked; later senders fetch the manager again and
    // check it themselves.
    if (!manager) return;
    connect(manager, &Xmpp::XmppManager::queryDepartmentPublicUserResult, this,
            &OrganizationPeerInner::onQueryDepartmentPublicUserResult);
    connect(manager, &Xmpp::XmppManager::publicGroupQueryReceived, this,
            &OrganizationPeerInner::onPublicGroupQueryReceived);
    connect(manager, &Xmpp::XmppManager::publicUsersSearchReceived, this,
            &OrganizationPeerInner::onPublicUsersSearchReceived);
    connect(manager, &Xmpp::XmppManager::directoryQueryFailed, this,
            &OrganizationPeerInner::onDirectoryQueryFailed);
    // The first page is recorded twice: under department 0 like any other page, and in _firstLoad,
    // because its answer also triggers init() and the title.
    _firstLoad =
        manager->queryDepartmentPublicUser(0, 0, OrganizationShowList::kPageLength, QString());
    _show.requests().insert(0, _firstLoad);
    armWatchdog();
}

OrganizationPeerInner::~OrganizationPeerInner() {
    // One switch node is in both the group map and the show list, so it has to leave the map or it
    // would be deleted twice.
    _groupNodes.remove(directorySwitchName()); // the show list's node
    qDeleteAll(_groupNodes);
    qDeleteAll(_resultNodes);
    _show.clear();
    // The peers go last: the row nodes find them through this map by name.
    qDeleteAll(_peers);
}

void OrganizationPeerInner::addSwitch() {
    if (!_show.contains(OrganizationShowList::rootKey())) return;
    // The node reads _type through the lambda whenever it needs it, so the same node suits both
    // kinds without being updated on a switch.
    auto *node = new OrganizationInnerSwitch(0, [this] { return _type; });
    if (!_show.addSwitch(node)) {
        // A node the show list refuses still belongs to this method.
        delete node;
        return;
    }
    _groupNodes.insert(directorySwitchName(), node);
    _groupList.append(directorySwitchName());
}

// Called when the first page arrives. The departments are put in before that page's people are
// added.
void OrganizationPeerInner::init() {
    addDirectoryDepartments(_show);
    _list->init();
    _list->move(0, 0);
}

// Stores a copy under the peer's name, so the answer's own objects may go away afterwards. The
// first copy of a name wins; later answers do not refresh it. Peers that are neither user nor
// group are ignored.
void OrganizationPeerInner::keepPeer(Xmpp::Peer *peer) {
    if (!peer || peer->name().isEmpty() || _peers.contains(peer->name())) return;
    if (Xmpp::User *user = peer->asUser()) {
        auto *copy = new Xmpp::User(user->name());
        // Set before parse, so it is already in force while the copy is being filled.
        copy->setAutoSave(false);
        copy->parse(user);
        _peers.insert(copy->name(), copy);
    } else if (Xmpp::Group *group = peer->asGroup()) {
        auto *copy = new Xmpp::Group(group->name());
        copy->setAutoSave(false);
        copy->parse(group);
        copy->setMemberCount(group->memberCount());
        _peers.insert(copy->name(), copy);
    }
}

QString OrganizationPeerInner::membersTitle(quint64 count) {
    return lng_box_title_members(lt_count, double(count));
}

void OrganizationPeerInner::armWatchdog() {
    // The status text depends on the same pending ids as the timer, so both are brought up to date
    // together.
    layoutStatus();
    const bool waiting =
        !_show.requests().isEmpty() || !_groupRequest.isEmpty() || !_searchRequest.isEmpty();
    if (waiting) {
        // Starting again restarts the full interval: the time runs from the last change of pending
        // requests, not from each request's own sending.
        _watchdog.start();
    } else {
        _watchdog.stop();
    }
}

// ---- answers ----

void OrganizationPeerInner::onQueryDepartmentPublicUserResult(bool ok, quint64 departmentId,
                                                              const QVector<Xmpp::User *> &users,
                                                              quint64 totalCount, QString,
                                                              QString requestId) {
    QHash<quint64, QString> &requests = _show.requests();
    // Pages are asked for by department, with at most one pending for each; an answer for a
    // department with none pending belongs to someone else.
    const auto pending = requests.constFind(departmentId);
    if (pending == requests.cend()) return;
    if (!ok) {
        // A failure carries the error text where a page carries its id: the department's
        // recorded page is the one that failed.
        LOG_W(QStringLiteral("OrganizationPeerInner: department page failed. %1, %2")
                  .arg(departmentId)
                  .arg(requestId));
        departmentPageFailed(departmentId);
        return;
    }
    // The department alone is not enough: another box may ask for department 0 as well, and its
    // page must not be taken for this one.
    if (requestId.isEmpty() || pending.value() != requestId) return;
    requests.remove(departmentId);
    if (!_firstLoad.isEmpty() && requestId == _firstLoad) {
        // The departments have to be in the show list before the loop below adds people.
        init();
        _firstLoad.clear();
        // The people without a department and the directory's own count make the total: 8 and 120
        // give 128.
        _memberTotal = totalCount + DepartmentManager::shareInstance()->allCount();
        emit updateTitle(lang(lng_public_user), membersTitle(_memberTotal));
    }
    DepartmentManager *departments = DepartmentManager::shareInstance();
    for (Xmpp::User *user : users) {
        if (!user || user->name().isEmpty()) continue;
        const QString name = user->name();
        // A person is never offered to themself.
        if (name == Xmpp::selfName()) continue;
        keepPeer(user);
        // The department name is filled in on the kept copy, from its department id, not on the
        // answer's object.
        if (Xmpp::Peer *kept = _peers.value(name); kept && kept->asUser())
            kept->asUser()->setDepartment(
                departments->departmentNameByID(kept->asUser()->departmentID()));
        // A person already in the tree gets no second row, as pages may overlap.
        if (_show.contains(OrganizationShowList::personKey(name))) continue;
        auto *node = new OrganizationInnerPeer(
            name, [this](const QString &n) -> Xmpp::Peer * { return _peers.value(n); });
        // The show list takes the node only when it accepts it.
        if (!_show.addNewUser(node)) delete node;
    }
    // The page is counted with the entries skipped above, such as the user's own name, so the
    // figure is what the service sent and not the number of new rows.
    endDirectoryPage(_show, departmentId, quint64(users.size()));
    armWatchdog();
    update();
}

void OrganizationPeerInner::departmentPageFailed(quint64 departmentId) {
    // take() both reads and removes the id, so the department can be asked again.
    const QString request = _show.requests().take(departmentId);
    // A first load that failed must stop counting as pending, or statusText would go on announcing
    // it.
    if (!_firstLoad.isEmpty() && request == _firstLoad) _firstLoad.clear();
    failDirectoryPage(_show, departmentId);
    armWatchdog();
    update();
}

void OrganizationPeerInner::onDirectoryQueryFailed(QString requestId) {
    if (requestId.isEmpty()) return;
    // A failure names just the request, so it is compared with the search first and then traced
    // back to a department through the pending pages.
    if (requestId == _searchRequest) {
        _searchRequest.clear();
        armWatchdog();
        update();
        return;
    }
    quint64 departmentId = 0;
    if (directoryRequestDepartment(_show.requests(), requestId, departmentId))
        departmentPageFailed(departmentId);
}

void OrganizationPeerInner::onWatchdog() {
    // Requests the service never answered: each may be asked again.
    const QList<quint64> departments = _show.requests().keys();
    for (quint64 id : departments) departmentPageFailed(id);
    if (!_groupRequest.isEmpty()) {
        LOG_W(
            QStringLiteral("OrganizationPeerInner: group page unanswered. %1").arg(_groupRequest));
        _groupRequest.clear();
        // Sending the page had cleared this flag; it is set again together with the "load more"
        // row, so a click can repeat the request.
        _moreGroups = true;
        addGroupTips(new OrganizationInnerTips(0, lang(lng_public_load_more)));
    }
    if (!_searchRequest.isEmpty()) {
        LOG_W(QStringLiteral("OrganizationPeerInner: search unanswered. %1").arg(_searchRequest));
        _searchRequest.clear();
    }
    armWatchdog();
    update();
}

void OrganizationPeerInner::onPublicGroupQueryReceived(QString requestId,
                                                       QVector<Xmpp::Peer *> *groups,
                                                       quint64 totalCount, QString) {
    if (!groups || requestId.isEmpty()) return;
    // By id: the group page first, then the search; anything else is another list's.
    if (requestId != _groupRequest) {
        if (requestId == _searchRequest)
            onPublicPeerSearchReceived(requestId, Xmpp::XmppResultSuccess, *groups);
        return;
    }
    _groupRequest.clear();
    // A full page suggests that more follow. A shorter one leaves the flag false, as it was set
    // when the request was sent.
    if (quint64(groups->size()) >= OrganizationShowList::kPageLength) _moreGroups = true;
    // The paging row is taken out first and added again after the loop, so new groups do not land
    // below it.
    removeGroupTips();
    // The widget is told of new rows only while it shows the group list; otherwise switchKind
    // rebuilds it later.
    const bool live = !filterMode() && _type == OrganizationPeerInnerTypeGroup;
    for (Xmpp::Peer *peer : *groups) {
        Xmpp::Group *group = peer ? peer->asGroup() : nullptr;
        if (!group || group->name().isEmpty()) continue;
        const QString name = group->name();
        keepPeer(group);
        if (!_groupNodes.contains(name)) {
            _groupNodes.insert(name, new OrganizationInnerGroup(name, [this](const QString &n) {
                                   Xmpp::Peer *p = _peers.value(n);
                                   return p ? p->asGroup() : nullptr;
                               }));
        }
        if (!_groupList.contains(name)) {
            _groupList.append(name);
            if (live) _list->insertAt(_groupList.size() - 1);
        }
    }
    if (!_groupList.isEmpty())
        addGroupTips(new OrganizationInnerTips(0, _moreGroups ? lang(lng_public_load_more)
                                                              : lang(lng_public_load_finished)));
    _groupTotal = totalCount;
    emit updateTitle(lang(lng_public_group), lng_box_title_groups(lt_count, double(_groupTotal)));
    armWatchdog();
    update();
}

void OrganizationPeerInner::removeGroupTips() {
    // The position is found before the name goes, and the widget is told after the data has
    // changed, so the two agree on the row.
    const int at = _groupList.indexOf(directoryTipsName());
    if (at < 0) return;
    _groupList.removeAll(directoryTipsName());
    delete _groupNodes.take(directoryTipsName());
    if (!filterMode() && _type == OrganizationPeerInnerTypeGroup) _list->removeAt(at);
}

// Takes ownership of the row and replaces any earlier one, so there is at most one paging row and
// it stands last.
void OrganizationPeerInner::addGroupTips(OrganizationInnerTips *tips) {
    removeGroupTips();
    _groupNodes.insert(directoryTipsName(), tips);
    _groupList.append(directoryTipsName());
    if (!filterMode() && _type == OrganizationPeerInnerTypeGroup)
        _list->insertAt(_groupList.size() - 1);
}

// ---- the filter ----

void OrganizationPeerInner::updateFilter(const QString &text) {
    if (text == _filter) return;
    const bool wasEmpty = _filter.isEmpty();
    _filter = text;
    // Results of an earlier search are dropped as soon as a new one begins, not when its answer
    // comes.
    if (wasEmpty && !text.isEmpty()) {
        clearFilterResult();
        _list->init();
    }
    if (!text.isEmpty()) {
        // Each change of the text restarts the delay, so a query goes out only after typing
        // pauses.
        _timer.start(kSearchDelay);
    } else {
        hideProfileLink();
        _list->init();
    }
    layoutStatus();
}

void OrganizationPeerInner::clearFilterResult() {
    // Forgetting the id makes a late answer to the previous text fail its check. The result nodes
    // are kept, since they hold names and can serve the next search.
    _searchRequest.clear();
    _results.clear();
    _list->init();
    _selected.clear();
    armWatchdog();
    _list->update();
}

void OrganizationPeerInner::onAutoSearchPeer() {
    clearFilterResult();
    // The timer may still fire after the field was emptied; old results are cleared by then and no
    // query is sent.
    if (_filter.isEmpty()) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (manager) {
        // People and groups have separate queries but share one pending id, since only the current
        // kind is searched.
        _searchRequest = _type == OrganizationPeerInnerTypeContact
                             ? manager->searchPublicUsers(_filter)
                             : manager->queryPublicGroup(1, kGroupSearchCount, _filter);
    }
    armWatchdog();
    update();
}

void OrganizationPeerInner::onPublicUsersSearchReceived(QString requestId, Xmpp::XmppResult result,
                                                        QVector<QSharedPointer<Xmpp::Peer>> peers) {
    if (requestId.isEmpty() || requestId != _searchRequest) return;
    QVector<Xmpp::Peer *> raw;
    // The shared pointers in peers keep these objects alive during the call; keepPeer copies what
    // is needed beyond it.
    for (const auto &peer : peers) raw.append(peer.data());
    onPublicPeerSearchReceived(requestId, result, raw);
}

void OrganizationPeerInner::onPublicPeerSearchReceived(QString requestId, Xmpp::XmppResult result,
                                                       QVector<Xmpp::Peer *> peers) {
    // Reached from the people search as well as from the group signal, so the id is checked here
    // once more.
    if (requestId.isEmpty() || requestId != _searchRequest) return;
    _searchRequest.clear();
    armWatchdog();
    // A failed search leaves an empty list, and with the id cleared the status changes from
    // searching to nothing found.
    if (result != Xmpp::XmppResultSuccess) {
        update();
        return;
    }
    _results.clear();
    for (Xmpp::Peer *peer : peers) {
        if (!peer || peer->name().isEmpty()) continue;
        const QString name = peer->name();
        if (peer->isUser() && name == Xmpp::selfName()) continue;
        keepPeer(peer);
        Xmpp::Peer *kept = _peers.value(name);
        // A node from an earlier search is reused, because it looks its peer up by name each time.
        if (kept && !_resultNodes.contains(name)) {
            if (kept->isUser()) {
                _resultNodes.insert(name, new OrganizationInnerPeer(name, [this](const QString &n) {
                                        return _peers.value(n);
                                    }));
            } else if (kept->isGroup()) {
                _resultNodes.insert(name,
                                    new OrganizationInnerGroup(name, [this](const QString &n) {
                                        Xmpp::Peer *p = _peers.value(n);
                                        return p ? p->asGroup() : nullptr;
                                    }));
            }
        }
        _results.append(name);
    }
    _list->init();
    update();
}

// ---- rows ----

int OrganizationPeerInner::rowCount() const {
    // The filter comes before the kind: while there is text, the results are the rows for people
    // and groups alike.
    if (filterMode()) return _results.size();
    if (_type == OrganizationPeerInnerTypeContact) return _show.shownCount();
    if (_type == OrganizationPeerInnerTypeGroup) return _groupList.size();
    return 0;
}

OrganizationInnerNode *OrganizationPeerInner::rowNode(int index) const {
    // Checking against rowCount covers all three sources, so the at() calls below stay in range.
    // Callers must still expect null, for a bad index or a name without a node.
    if (index < 0 || index >= rowCount()) return nullptr;
    if (filterMode()) return _resultNodes.value(_results.at(index));
    if (_type == OrganizationPeerInnerTypeContact) return _show.shownNode(index);
    return _groupNodes.value(_groupList.at(index));
}

int OrganizationPeerInner::listViewCount(ListView *) { return rowCount(); }

void OrganizationPeerInner::refreashDimensionByWidth(ListView *list, int index, int) {
    if (ListViewRow *row = list->rowByIndex(index)) {
        // All rows of a kind have one height, search results included; placeProfileLink relies on
        // this when it multiplies the index by the height.
        row->setHeight(_type == OrganizationPeerInnerTypeGroup ? int(st::publicPeerBoxGroupHeight)
                                                               : int(st::publicPeerBoxPeerHeight));
    }
}

QString OrganizationPeerInner::statusText() const {
    if (filterMode()) {
        if (!_results.isEmpty()) return QString();
        // A running delay timer counts as searching, so "nothing found" does not flash up between
        // typing and sending.
        return (!_searchRequest.isEmpty() || _timer.isActive()) ? lang(lng_public_load_excute)
                                                                : lang(lng_public_load_empty);
    }
    if (_type == OrganizationPeerInnerTypeContact) {
        if (!_firstLoad.isEmpty() || !_show.requests().isEmpty())
            return lang(lng_channel_filtering);
        // One row or none means the tree has no content worth calling a list.
        if (_show.shownCount() <= 1) return lang(lng_public_load_finished);
        return QString();
    }
    if (!_groupRequest.isEmpty()) return lang(lng_channel_filtering);
    // The switch row and the paging row are no groups.
    const int groups = _groupList.size() - int(_groupList.contains(directorySwitchName())) -
                       int(_groupList.contains(directoryTipsName()));
    if (groups <= 0) return lang(lng_top_article_empty);
    return QString();
}

void OrganizationPeerInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    paintDirectoryStatus(p, e->rect(), width(), statusText());
}

void OrganizationPeerInner::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    layoutStatus();
}

void OrganizationPeerInner::layoutStatus() {
    const QRect wanted = directoryListArea(width(), height(), statusText());
    // The list's place depends on the status text, so it can change without a resize. Setting it
    // only on a difference avoids needless layout passes.
    if (_list->geometry() != wanted) _list->setGeometry(wanted);
    update();
}

void OrganizationPeerInner::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list->rowByIndex(index);
    OrganizationInnerNode *node = rowNode(index);
    if (!row || !node) return;
    // The helper paints the row's background first; when it returns false the node itself is not
    // painted.
    if (!paintDirectoryRowBack(p, _show, node, row, (paintType & PaintHover) != 0)) return;
    // The selection colour of these rows is white too: the chat list's active colour keeps it
    // visible.
    bool selected = false;
    // Only people can be selected. The type is tested before the cast, as the nodes share one base
    // class.
    if (node->nodeType() == OrganizationInnerNode::Person)
        selected = _selected.contains(static_cast<OrganizationInnerPeer *>(node)->peerName());
    p.save();
    const int left = directoryRowLeft(node);
    node->paint(p, left, list->mousePos(), row, selected, st::dlgActBG->color, filterMode());
    p.restore();
}

void OrganizationPeerInner::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                                      Qt::CursorShape &cursor) {
    if (filterMode()) {
        if (index >= 0 && index < _results.size()) cursor = Qt::PointingHandCursor;
        return;
    }
    OrganizationInnerNode *node = rowNode(index);
    if (!node) return;
    // A paging row shows the hand only when a click would load something: its department has more
    // people, or more groups are expected.
    if (node->nodeType() != OrganizationInnerNode::Tips) {
        cursor = Qt::PointingHandCursor;
    } else if (_type == OrganizationPeerInnerTypeContact) {
        if (directoryTipsLoadMore(_show, node)) cursor = Qt::PointingHandCursor;
    } else if (_moreGroups) {
        cursor = Qt::PointingHandCursor;
    }
}

// ---- the pointer ----

Xmpp::Peer *OrganizationPeerInner::resolve(const QString &name) {
    // Gives the registry's own object for a name. A peer known only from the directory is
    // registered first, from the kept copy, and null comes back if neither side knows the name.
    Xmpp::Peers *registry = Xmpp::peerData();
    Xmpp::Peer *peer = registry->peer(name);
    Xmpp::Peer *own = _peers.value(name);
    if (!peer && own) {
        if (Xmpp::User *user = own->asUser()) {
            peer = registry->addUser(user, false);
        } else if (Xmpp::Group *group = own->asGroup()) {
            peer = registry->addGroup(group, false);
        }
    }
    // Fills a missing id from the directory copy; an existing one is left as it is.
    if (peer && own && peer->orvoId().isEmpty()) peer->setOrvoId(own->orvoId());
    return peer;
}

void OrganizationPeerInner::openProfile(Xmpp::Peer *peer, const char *groupWarning) {
    // Callers pass resolve() straight in, so a name that could not be resolved ends here.
    if (!peer) return;
    if (Xmpp::Group *group = peer->asGroup()) {
        // A group without the user as a member is logged and opened all the same. The warning text
        // needs a %1 for the group's name.
        if (!group->containsMember(Xmpp::selfName()))
            LOG_W(QString::fromLatin1(groupWarning).arg(group->name()));
    }
    if (auto *content = qobject_cast<MainWidget *>(App::main()))
        content->showPeerProfile(peer, false, -1, false);
    emit shouldClose();
}

void OrganizationPeerInner::toggleSelected(const QString &name) {
    // Names are appended in click order, which matters to the comparison in selectAllPeer.
    if (_selected.contains(name)) {
        _selected.removeAll(name);
    } else {
        _selected.append(name);
    }
    _list->update();
}

// The link is placed in the coordinates of the whole list: row 3 at a height of 50 with a link 20
// high gives 150 + 15 = 165.
void OrganizationPeerInner::placeProfileLink(int index) {
    const int rowWidth = _list->width();
    const int h = int(st::publicPeerBoxPeerHeight);
    _profile->move(rowWidth - _profile->width() - int(st::publicPeerBoxPeerMarginRight),
                   index * h + (h - _profile->height()) / 2);
    _profile->setProperty(kTargetIndexProperty, index);
    if (_profile->isHidden()) _profile->show();
}

void OrganizationPeerInner::hideProfileLink() {
    if (!_profile->isHidden()) _profile->hide();
}

void OrganizationPeerInner::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (type != MouseHover && type != MouseClick) return;
    // The widget may still hold a row for which the data has no entry, so both are checked before
    // _results is indexed below.
    if (!list->rowByIndex(index) || index >= rowCount()) return;
    const bool click = type == MouseClick;
    // This setting decides what a click on a person does. When on, the click opens the profile and
    // no link is needed; when off, the click marks the person and the link that follows the mouse
    // opens the profile.
    const bool autoAdd = directoryAutoAddFriend();
    if (filterMode()) {
        if (_type == OrganizationPeerInnerTypeContact) {
            if (!click) {
                if (autoAdd) {
                    hideProfileLink();
                } else {
                    placeProfileLink(index);
                }
                return;
            }
            Xmpp::Peer *peer = resolve(_results.at(index));
            if (!peer) return;
            if (autoAdd) {
                openProfile(peer, "OrganizationPeerInner::mouseEventItemIndex."
                                  "OrganizationPeerInnerTypeContact filter correct group "
                                  "member.%1");
            } else {
                toggleSelected(peer->name());
            }
        } else if (click) {
            // Group results react to clicks alone and open the profile whatever the setting.
            openProfile(resolve(_results.at(index)),
                        "OrganizationPeerInner::mouseEventItemIndex."
                        "OrganizationPeerInnerTypeGroup filter correct group member.%1");
        }
        return;
    }
    OrganizationInnerNode *node = rowNode(index);
    if (!node) return;
    if (_type == OrganizationPeerInnerTypeContact) {
        switch (node->nodeType()) {
        case OrganizationInnerNode::Person: {
            const QString name = static_cast<OrganizationInnerPeer *>(node)->peerName();
            if (!click) {
                if (autoAdd) {
                    hideProfileLink();
                } else {
                    placeProfileLink(index);
                }
            } else if (autoAdd) {
                openProfile(resolve(name), "OrganizationPeerInner::mouseEventItemIndex."
                                           "MouseEventTypeClick filter correct group member.%1");
            } else {
                toggleSelected(name);
            }
            return;
        }
        case OrganizationInnerNode::Department:
            if (!click) {
                hideProfileLink();
            } else {
                // Folding moves the rows below, so a link placed for an old position is hidden
                // with it.
                _show.toggle(static_cast<OrganizationInnerOrgnization *>(node)->selfID());
                hideProfileLink();
                update();
            }
            return;
        case OrganizationInnerNode::Tips:
            if (!click) {
                hideProfileLink();
            } else {
                // The paging row carries the id of the department it belongs to, so several
                // departments can be loaded independently.
                loadMorePeople(static_cast<OrganizationInnerTips *>(node)->organizationID());
            }
            return;
        case OrganizationInnerNode::Switch:
            if (!click) {
                hideProfileLink();
            } else {
                switchKind();
            }
            return;
        default: return;
        }
    }
    // Group rows have no profile link, so hovering over them needs no handling.
    if (!click) return;
    switch (node->nodeType()) {
    case OrganizationInnerNode::Tips: loadMoreGroups(); return;
    case OrganizationInnerNode::Switch: switchKind(); return;
    case OrganizationInnerNode::GroupKind:
        openProfile(resolve(static_cast<OrganizationInnerGroup *>(node)->groupName()),
                    "OrganizationPeerInner::mouseEventItemIndex."
                    "organizationPeerInnerNodeTypeGroup filter correct group member.%1");
        return;
    default: return;
    }
}

void OrganizationPeerInner::loadMorePeople(quint64 departmentId) {
    OrganizationInnerOrgnization *dep = _show.department(departmentId);
    // The flag is cleared before sending, so further clicks do nothing while the page is on its
    // way.
    if (!dep || !dep->hasCloudMember()) return;
    dep->setHasCloudMember(false);
    Xmpp::XmppManager *manager = Xmpp::manager();
    const QString request =
        manager ? manager->queryDepartmentPublicUser(departmentId, quint64(dep->loadedUserCount()),
                                                     OrganizationShowList::kPageLength, QString())
                : QString();
    if (request.isEmpty()) {
        dep->setHasCloudMember(true); // not sent: "Load more" stays
        return;
    }
    _show.requests().insert(departmentId, request);
    // The row now says that loading is under way; the answer or a failure settles it later.
    _show.addTips(new OrganizationInnerTips(departmentId, lang(lng_public_load_excute)));
    armWatchdog();
    update();
}

void OrganizationPeerInner::loadMoreGroups() {
    if (!_moreGroups) return;
    // The list normally holds the switch row and the paging row besides the groups: 22 names mean
    // 20 groups and a start of 20. Names already present are skipped when the answer is merged.
    // The start is never 0.
    int start = _groupList.size() > 2 ? _groupList.size() - 2 : _groupList.size();
    if (start == 0) start = 1;
    Xmpp::XmppManager *manager = Xmpp::manager();
    const QString request =
        manager ? manager->queryPublicGroup(quint64(start), OrganizationShowList::kPageLength,
                                            QString())
                : QString();
    if (request.isEmpty()) return; // not sent: "Load more" stays
    // Cleared only once the request is really sent. A full page or the watchdog sets it again.
    _moreGroups = false;
    _groupRequest = request;
    addGroupTips(new OrganizationInnerTips(0, lang(lng_public_load_excute)));
    armWatchdog();
    update();
}

void OrganizationPeerInner::switchKind() {
    hideProfileLink();
    if (_type == OrganizationPeerInnerTypeContact) {
        _type = OrganizationPeerInnerTypeGroup;
        // The first change to groups loads their first page; with just the switch row in the list
        // the start is 1. A pending request, or a list that already has a page's worth of names,
        // prevents another one.
        if (_moreGroups && quint64(_groupList.size()) < OrganizationShowList::kPageLength &&
            _groupRequest.isEmpty()) {
            const int start = _groupList.size() == 0 ? 1 : qMax(1, _groupList.size());
            Xmpp::XmppManager *manager = Xmpp::manager();
            const QString request =
                manager ? manager->queryPublicGroup(quint64(start),
                                                    OrganizationShowList::kPageLength, QString())
                        : QString();
            if (!request.isEmpty()) {
                _moreGroups = false;
                _groupRequest = request;
                addGroupTips(new OrganizationInnerTips(0, lang(lng_public_load_excute)));
                armWatchdog();
            }
        }
        emit updateTitle(lang(lng_discover_interesting_group_title), QString());
    } else {
        _type = OrganizationPeerInnerTypeContact;
        emit updateTitle(lang(lng_discover_interesting_person_title), membersTitle(_memberTotal));
    }
    emit switchType();
    // The selected names belong to the kind just left. The list is rebuilt after _type has
    // changed, because its rows now come from another source.
    _selected.clear();
    _list->init();
    layoutStatus();
}

bool OrganizationPeerInner::eventFilter(QObject *watched, QEvent *e) {
    // Moving off the list hides the link. Returning false lets the event go on to the list as
    // usual.
    if (watched->inherits("ListView") && e->type() == QEvent::Leave) hideProfileLink();
    return false;
}

void OrganizationPeerInner::onDetails() {
    const int index = _profile->property(kTargetIndexProperty).toInt();
    QString name;
    // The link carries just an index, so the row is looked up again at the click and has to be a
    // person still; an index past the end does nothing.
    if (filterMode()) {
        if (index < 0 || index >= _results.size()) return;
        name = _results.at(index);
    } else {
        OrganizationInnerNode *node = _show.shownNode(index);
        if (!node || node->nodeType() != OrganizationInnerNode::Person) return;
        name = static_cast<OrganizationInnerPeer *>(node)->peerName();
    }
    openProfile(resolve(name), "OrganizationPeerInner::onDetails. filter correct group member.%1");
}

// ---- select all and add friends ----

void OrganizationPeerInner::selectAllPeer() {
    // Groups cannot be marked, so there is nothing to select.
    if (_type == OrganizationPeerInnerTypeGroup) return;
    QStringList candidates;
    if (filterMode()) {
        candidates = _results;
    } else {
        // The visible rows also include departments and paging rows; a key counts only if its name
        // belongs to a kept peer. People in folded departments are left out.
        for (const Key &key : _show.shown())
            if (!key.second.isEmpty() && _peers.contains(key.second)) candidates << key.second;
    }
    // A second press clears the selection. The lists compare equal only with the same names in the
    // same order; otherwise the full set is selected.
    if (_selected == candidates) {
        _selected.clear();
    } else {
        _selected = candidates;
    }
    _list->update();
}

void OrganizationPeerInner::addSelectedFriend() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager || manager->state() != kDirectoryConnected) {
        Ui::showLayer(
            new InformBox(lang(lng_orvo_error_server_tiemout), QString(), st::defaultBoxButton));
        return;
    }
    Xmpp::Peers *registry = Xmpp::peerData();
    QStringList added, requested, failed;
    for (const QString &name : _selected) {
        // Contacts and the user's own name are passed over without a word in the report.
        if (name.isEmpty() || registry->isContact(name) || name == Xmpp::selfName()) continue;
        Xmpp::Peer *peer = _peers.value(name);
        if (!peer) continue;
        bool ok;
        // Someone whose request is already waiting is accepted, and anyone else is asked. A call
        // that fails puts the person under "not sent" and the loop goes on.
        if (manager->userIsOnSubscription(name)) {
            ok = manager->acceptUserSubscription(name, QString(), true);
            if (ok) added << peer->displayName();
        } else {
            ok = manager->subscribeUser(name, QString());
            if (ok) requested << peer->displayName();
        }
        if (!ok) {
            LOG_W(QStringLiteral("OrganizationPeerInner::addSelectedFriend. not sent to %1")
                      .arg(name));
            failed << peer->displayName();
        }
    }
    // Each heading on a line of its own with the names under it, one a line, as the box's
    // text lays them out: no typed blanks before a name (the box shows a tab as one).
    QStringList lines;
    // A heading appears only with names under it: one person added and two requested give five
    // lines.
    const auto section = [&lines](const QString &head, const QStringList &names) {
        if (names.isEmpty()) return;
        lines << head.trimmed() << names;
    };
    section(lng_public_added_friend_list(lt_list, QString()), added);
    section(lng_public_request_friend_list(lt_list, QString()), requested);
    section(lng_box_inform_not_sent(lt_list, QString()), failed);
    const QString report = lines.join(QLatin1Char('\n'));
    // Nothing is shown when nobody was left to ask, for instance when all selected people are
    // contacts already.
    if (!report.isEmpty())
        Ui::showLayer(new TipsMessageBox(report, QString(), st::defaultBoxButton));
}
