/*
 * Shows public people as a tree of departments, persons and tip rows, loaded page by page, and
 * lets the user tick them. The view owns one copied record per name; the tree's nodes hold names
 * and look the records up here. The tree also keeps the outstanding request id per department, and
 * an answer counts only if it matches that id. Department 0 is loaded by the first showing, and
 * its answer adds the department rows before any person. Clicks then fold departments, tick
 * persons or ask for a further page, and a change of rows or requests ends in a new layout and
 * repaint.
 */
#include "boxes/PublicUserSelectListView.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/DirectoryRows.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QPaintEvent>

PublicUserSelectListView::PublicUserSelectListView(QWidget *parent)
    : TWidget(parent), _list(new ListView(this, this, this)) {
    _show.setListView(_list);
    // The tree gets the same by-name lookup as the person nodes, so both read the records in
    // _users.
    _show.setPeerLookup([this](const QString &name) -> Xmpp::Peer * { return record(name); });
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryDepartmentPublicUserResult, this,
                &PublicUserSelectListView::onQueryDepartmentPublicUserResult);
        connect(manager, &Xmpp::XmppManager::publicUserQueryReceived, this,
                &PublicUserSelectListView::onPublicPeerQueryReceived);
        connect(manager, &Xmpp::XmppManager::directoryQueryFailed, this,
                &PublicUserSelectListView::onDirectoryQueryFailed);
    }
    if (TWindow *window = App::wnd()) {
        // Pictures may arrive after the rows were painted. The list is a widget of its own, so it
        // is asked to repaint too.
        connect(window, &TWindow::imageLoaded, this, [this] {
            update();
            _list->update();
        });
    }
}

// The tree goes first, because its nodes find their records through this view; the records are
// deleted once no node is left to ask for them.
PublicUserSelectListView::~PublicUserSelectListView() {
    _show.clear();
    qDeleteAll(_users);
}

// Gives null for a name that no page has brought; the caller doesn't own the result.
Xmpp::User *PublicUserSelectListView::record(const QString &name) const {
    return _users.value(name);
}

// Acts once: _firstShow falls only after a request was really sent, and pageFailed raises it again
// if that first page fails.
void PublicUserSelectListView::readyToShow() {
    if (!_firstShow) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    const QString request =
        manager ? manager->queryPublicUser(0, OrganizationShowList::kPageLength, QString())
                : QString();
    if (request.isEmpty()) return; // not sent: the next showing asks again
    _firstLoad = request;
    _firstShow = false;
    _show.requests().insert(0, request);
    changed();
}

// Adapts the undivided people query to the department handler as department 0, leaving out null
// peers and those that aren't users.
void PublicUserSelectListView::onPublicPeerQueryReceived(QString requestId,
                                                         QVector<Xmpp::Peer *> *users,
                                                         quint64 totalCount, QString filter) {
    if (!users) return;
    QVector<Xmpp::User *> list;
    for (Xmpp::Peer *peer : *users) {
        if (peer && peer->isUser()) list.append(peer->asUser());
    }
    onQueryDepartmentPublicUserResult(true, 0, list, totalCount, filter, requestId);
}

// Takes the answers for every department, 0 included. With "a2" pending for department 7, a page
// carrying "a1" is ignored and "a2" stays pending.
void PublicUserSelectListView::onQueryDepartmentPublicUserResult(bool ok, quint64 departmentId,
                                                                 const QVector<Xmpp::User *> &users,
                                                                 quint64, QString,
                                                                 QString requestId) {
    QHash<quint64, QString> &requests = _show.requests();
    const auto pending = requests.constFind(departmentId);
    if (pending == requests.cend()) return;
    if (!ok) {
        // A failure carries the error text where a page carries its id: the department's
        // recorded page is the one that failed.
        LOG_W(QStringLiteral("PublicUserSelectListView: department page failed. %1, %2")
                  .arg(departmentId)
                  .arg(requestId));
        pageFailed(departmentId);
        return;
    }
    if (pending.value() != requestId) return;
    // The entry goes before the layout at the end, since statusText reports loading while any
    // request is left. The iterator pending is invalid from here on.
    requests.remove(departmentId);
    // Only a successful first page builds the department rows, so init runs once, before the
    // persons of that page are added.
    if (!_firstLoad.isEmpty() && requestId == _firstLoad) {
        init();
        _firstLoad.clear();
    }
    DepartmentManager *departments = DepartmentManager::shareInstance();
    for (Xmpp::User *user : users) {
        if (!user || user->name().isEmpty()) continue;
        const QString name = user->name();
        // A name already known keeps its existing record, so pointers handed out by record() stay
        // valid; the newer data isn't copied over it.
        if (!_users.contains(name)) {
            auto *copy = new Xmpp::User(name);
            copy->setAutoSave(false);
            copy->parse(user);
            // Needs the department id that parse has just copied, so it can't move above that
            // call.
            copy->setDepartment(departments->departmentNameByID(copy->departmentID()));
            _users.insert(name, copy);
        }
        // A record can exist already while its row doesn't, so the row is checked separately from
        // the record.
        if (_show.contains(OrganizationShowList::personKey(name))) continue;
        auto *node = new PublicSelectInnerPeer(
            name, [this](const QString &n) -> Xmpp::Peer * { return record(n); });
        // A node the tree refuses still belongs to this method.
        if (!_show.addNewUser(node)) delete node;
    }
    // The length of the answer is passed, not the number of rows added: 30 users of whom 2 were
    // already shown still count as 30.
    endDirectoryPage(_show, departmentId, quint64(users.size()));
    changed();
}

// This signal names just the request, so the department is found from the pending ids. A page
// whose failure was already handled has no entry left and is passed over.
void PublicUserSelectListView::onDirectoryQueryFailed(QString requestId) {
    quint64 departmentId = 0;
    if (requestId.isEmpty() ||
        !directoryRequestDepartment(_show.requests(), requestId, departmentId))
        return;
    LOG_W(QStringLiteral("PublicUserSelectListView: page failed. %1, %2")
              .arg(departmentId)
              .arg(requestId));
    pageFailed(departmentId);
}

// Taking the entry out both ends the wait and yields the id, which tells whether the failed page
// was the first one.
void PublicUserSelectListView::pageFailed(quint64 departmentId) {
    const QString request = _show.requests().take(departmentId);
    if (!_firstLoad.isEmpty() && request == _firstLoad) {
        // The first page is asked again on the next showing.
        _firstLoad.clear();
        _firstShow = true;
    }
    failDirectoryPage(_show, departmentId);
    changed();
}

void PublicUserSelectListView::init() {
    addDirectoryDepartments(_show);
    _list->init();
    layoutList();
}

void PublicUserSelectListView::updateRowAt(int index) { _list->updateAt(index); }

int PublicUserSelectListView::listViewCount(ListView *) { return _show.shownCount(); }

void PublicUserSelectListView::refreashDimensionByWidth(ListView *list, int index, int) {
    if (ListViewRow *row = list->rowByIndex(index))
        row->setHeight(int(st::publicPeerBoxPeerHeight));
}

void PublicUserSelectListView::mouseEventItemIndex(ListView *, int index, MouseEventType type) {
    if (type != MouseClick) return;
    OrganizationInnerNode *node = _show.shownNode(index);
    if (!node) return;
    switch (node->nodeType()) {
    case OrganizationInnerNode::Department:
        _show.toggle(static_cast<OrganizationInnerOrgnization *>(node)->selfID());
        changed();
        break;
    case OrganizationInnerNode::Person:
        clickPerson(index, static_cast<OrganizationInnerPeer *>(node)->peerName());
        break;
    case OrganizationInnerNode::Tips:
        loadMore(static_cast<OrganizationInnerTips *>(node)->organizationID());
        break;
    default: break;
    }
}

// Ticks are kept under the name of the registered peer. A person the registry lacks is added from
// this view's record; with neither, the click does nothing. Held people can't be toggled.
void PublicUserSelectListView::clickPerson(int index, const QString &name) {
    Xmpp::User *own = record(name);
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Peer *peer = peers->peer(name);
    if (!peer && own) peer = peers->addUser(own, false);
    if (!peer) return;
    if (peer->orvoId().isEmpty() && own) peer->setOrvoId(own->orvoId());
    const QString registered = peer->name();
    if (_held.contains(registered)) return;
    if (_selected.contains(registered)) {
        // The list changes before the signal goes out, so a receiver that reads the selection sees
        // the new state.
        _selected.removeAll(registered);
        emit unSelectedPeer(registered);
    } else {
        _selected.append(registered);
        emit selectedPeer(registered);
    }
    updateRowAt(index);
}

void PublicUserSelectListView::loadMore(quint64 departmentId) {
    OrganizationInnerOrgnization *dep = _show.department(departmentId);
    if (!dep || !dep->hasCloudMember()) return;
    // Cleared before asking, so a second click on the tip while the page is on its way stops at
    // the check above.
    dep->setHasCloudMember(false);
    // The next page starts after the users already loaded: with 30 loaded, start is 30, the
    // zero-based position of the 31st.
    const quint64 start = quint64(dep->loadedUserCount());
    QString request;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        request =
            departmentId == 0
                ? manager->queryPublicUser(start, OrganizationShowList::kPageLength, QString())
                : manager->queryDepartmentPublicUser(departmentId, start,
                                                     OrganizationShowList::kPageLength, QString());
    }
    _show.requests().insert(departmentId, request);
    _show.addTips(new OrganizationInnerTips(departmentId, lang(lng_public_load_excute)));
    changed();
}

void PublicUserSelectListView::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                                         Qt::CursorShape &cursor) {
    OrganizationInnerNode *node = _show.shownNode(index);
    if (!node) return;
    switch (node->nodeType()) {
    case OrganizationInnerNode::Department:
    case OrganizationInnerNode::Person: cursor = Qt::PointingHandCursor; break;
    case OrganizationInnerNode::Tips:
        // A tip row can also merely report loading; the hand is shown just for one that can load
        // more.
        if (directoryTipsLoadMore(_show, node)) cursor = Qt::PointingHandCursor;
        break;
    default: break;
    }
}

void PublicUserSelectListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    OrganizationInnerNode *node = _show.shownNode(index);
    ListViewRow *row = list->rowByIndex(index);
    if (!node || !row) return;
    if (!paintDirectoryRowBack(p, _show, node, row, (paintType & PaintHover) != 0)) return;
    bool checked = false, held = false;
    if (node->nodeType() == OrganizationInnerNode::Person) {
        const QString &name = static_cast<OrganizationInnerPeer *>(node)->peerName();
        held = _held.contains(name);
        // Held people are drawn as chosen but get no check mark below, which sets them apart from
        // those the user ticked.
        checked = held || _selected.contains(name);
    }
    p.save();
    const int left = directoryRowLeft(node);
    // The style's secondary active colour is white, on which the white name of a ticked row
    // would vanish: ticked rows take the active colour.
    node->paint(p, left, list->mousePos(), row, checked, st::dlgActiveBG->color, false);
    // Undoes the painter changes made by the node, so the check mark is placed in the row's own
    // coordinates.
    p.restore();
    if (checked && !held) {
        const style::sprite &check = st::contactsCheckActiveIcon;
        const int right = int(st::contactsPadding.right()) + int(st::contactsCheckPosition.x());
        // Centred vertically: a row of 50 with an icon of 20 puts it 15 from the top.
        p.drawSpriteRight(right, (row->height() - check.pxHeight()) / 2, row->width(), check);
    }
}

// Loading takes precedence over the finished text, so a list that is still short isn't called
// finished while a page is outstanding. Empty means there is no status to show.
QString PublicUserSelectListView::statusText() const {
    if (!_firstLoad.isEmpty() || !_show.requests().isEmpty()) return lang(lng_channel_filtering);
    if (_show.shownCount() <= 1) return lang(lng_public_load_finished);
    return QString();
}

void PublicUserSelectListView::paintEvent(QPaintEvent *e) {
    Painter p(this);
    paintDirectoryStatus(p, e->rect(), width(), statusText());
}

void PublicUserSelectListView::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    layoutList();
}

// The list's area depends on the status text as well as on the size, so a resize alone isn't the
// only reason to call this.
void PublicUserSelectListView::layoutList() {
    _list->setGeometry(directoryListArea(width(), height(), statusText()));
}

// Call it after the tree or its requests have been altered; called earlier, the layout would use
// the old status.
void PublicUserSelectListView::changed() {
    layoutList();
    update();
}
