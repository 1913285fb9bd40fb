/*
 * Builds a tree of departments and contacts once and shows it as foldable rows. _nodes holds the
 * items by key and owns them, apart from the root member, while _showList holds the keys of the
 * visible rows. The constructor adds departments before contacts, counts the subtrees and spreads
 * the root. After that a click goes from the row index through _showList to an item, which folds,
 * spreads or opens a profile. Row i of the list view must stay entry i of _showList, so
 * insertToShow and removeFromShow change both together.
 */
#include "boxes/OrganizationContactListView.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "main/mainwidget.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/style/style_auto.h"

#include <QDebug>

#include <utility>

namespace {

// Null stands for openInMainContent; closeAndOpenProfile makes that choice at each call.
OrganizationContacts::ProfileOpener contactsProfileOpener = nullptr;

void openInMainContent(Xmpp::User *user) {
    if (auto *content = qobject_cast<MainWidget *>(App::main()))
        content->showPeerProfile(user, false, -1, false);
}

bool contactsValidName(const QString &name) { return !name.isNull() && !name.isEmpty(); }

// Calls visit on every entry in key order until it returns true; true when it stopped.
template <typename K, typename V, typename F>
bool contactsMapTraveler(QMap<K, V> &map, F &&visit) {
    for (auto it = map.begin(); it != map.end(); ++it)
        if (visit(it.key(), it.value())) return true;
    return false;
}

} // namespace

namespace OrganizationContacts {

ProfileOpener setProfileOpener(ProfileOpener opener) {
    return std::exchange(contactsProfileOpener, opener);
}

// A null user leaves the layer open. The name is copied first because the user object may be gone
// once the layer has closed; if the second lookup finds nobody, no profile opens.
void closeAndOpenProfile(Xmpp::User *user) {
    if (!user) return;
    const QString name = user->name();
    Ui::hideLayer(false);
    // Closing the layer may run code that changes the registry: look the user up again.
    Xmpp::User *again = Xmpp::peerData()->user(name);
    if (!again) return;
    (contactsProfileOpener ? contactsProfileOpener : openInMainContent)(again);
}

} // namespace OrganizationContacts

OrganizationContactListView::OrganizationContactListView(QWidget *parent, bool withPublicRow,
                                                         bool customerServiceFirst)
    : TWidget(parent), _list(new ListView(this, this, this)), _root(0, QString(), 0, 0) {
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    _list->move(0, 0);
    _list->init();
    // The root goes in first so that department(0) finds it: items with parent 0 hang there, and
    // the showNodeByID call below needs that lookup too.
    _nodes.insert(_root.key(), &_root);
    if (withPublicRow) addNewNode(new OCOtherItem(kPublicRowId, 0));

    DepartmentManager *directory = DepartmentManager::shareInstance();
    directory->requestDepartment();

    Xmpp::Peers *peers = Xmpp::peerData();
    QStringList contacts = peers->sortUsersByNameList(peers->contacts());
    const QString service = Xmpp::customerServer();
    if (contactsValidName(service) && contacts.contains(service)) {
        // Removing before prepending keeps the account single: with service s, the list a, s, b
        // becomes s, a, b or, without the flag, a, b.
        contacts.removeAll(service);
        if (customerServiceFirst) contacts.prepend(service);
    }

    const QVector<quint64> chosen = chooseDepartments(contacts);
    for (const DepartmentInfo &info : directory->departments()) {
        if (!chosen.contains(info.id)) continue;
        addNewNode(new OCDepartmentItem(info.id, info.name, info.memberCount, info.parentId));
    }
    // The chosen departments are all in by now, so a contact finds its own; one whose department
    // was not chosen goes under the root. The order here becomes the order of names within a
    // department.
    for (const QString &name : contacts) {
        if (Xmpp::User *user = peers->user(name))
            addNewNode(new OCContactItem(name, user->departmentID()));
    }
    // Totals are kept once counted, so this must follow the last addNewNode; done before the root
    // is spread, it has them ready for the first paint.
    countOrganitionContacts(&_root);
    showNodeByID(_root.key(), false);
}

OrganizationContactListView::~OrganizationContactListView() {
    _showList.clear();
    // The root is a member of the view, not a heap object, so it must not be deleted here.
    for (auto it = _nodes.begin(); it != _nodes.end(); ++it)
        if (it.value() != &_root) delete it.value();
    _nodes.clear();
}

// Prefers the departments the directory gives for the user's own department, which is 0 when the
// own user is unknown. If the directory reports nothing found, the departments of the contacts are
// gathered instead, skipping contacts whose department is already chosen.
QVector<quint64> OrganizationContactListView::chooseDepartments(const QStringList &contacts) const {
    DepartmentManager *directory = DepartmentManager::shareInstance();
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::User *self = peers->user(Xmpp::selfName());
    const quint64 own = self ? self->departmentID() : 0;
    bool found = false;
    const QVector<quint64> line = directory->travelDependentToShow(own, found);
    if (found) return line;
    QVector<quint64> chosen;
    for (const QString &name : contacts) {
        Xmpp::User *user = peers->user(name);
        if (!user || chosen.contains(user->departmentID())) continue;
        chosen += directory->travelDependent(user->departmentID(), chosen);
    }
    return chosen;
}

// The public-users row also has an empty text in its key, so the type is checked before the cast.
// A contact's key carries the number 0, which finds the root here: callers holding a key must test
// its text as well.
OCDepartmentItem *OrganizationContactListView::department(quint64 id) const {
    OrganizationContactBase *item = _nodes.value(OCKey(QString(), id));
    if (!item || item->nodetype() != OrganizationContactBase::OCNodeTypeDepartment) return nullptr;
    return static_cast<OCDepartmentItem *>(item);
}

// The parent is looked up at once, so it must be added before its children: a department whose
// parent comes later stays under the root.
void OrganizationContactListView::addNewNode(OrganizationContactBase *item) {
    if (!item) return;
    OCDepartmentItem *parent = department(item->parentKey().second);
    // A department never hangs under itself (or an earlier record of itself): that would
    // make a loop of the walks.
    if (!parent || parent == item ||
        static_cast<OrganizationContactBase *>(parent)->key() == item->key())
        parent = &_root;
    switch (item->nodetype()) {
    case OrganizationContactBase::OCNodeTypeDepartment:
    case OrganizationContactBase::OCNodeTypeOther:
        if (item->key().second != 0) parent->insertChildNode(item->key().second);
        break;
    case OrganizationContactBase::OCNodeTypeContact: {
        const QString &name = static_cast<OCContactItem *>(item)->peername();
        if (contactsValidName(name)) parent->insertChildContact(name);
        break;
    }
    }
    OrganizationContactBase *earlier = _nodes.value(item->key());
    if (earlier && earlier != item && earlier != &_root) {
        // The earlier item goes; rows showing its key show the new one.
        delete earlier;
    }
    _nodes.insert(item->key(), item);
    item->setOCDep(static_cast<OrganizationContactBase *>(parent)->ocDep() + 1);
}

// Adds a department's own contacts to the totals of its sub-departments: 2 own contacts and
// sub-departments with 3 and 1 give 6. A kept total is returned even if contacts were added since.
int OrganizationContactListView::countOrganitionContacts(OCDepartmentItem *department) {
    if (!department) return 0;
    if (department->allPeersCount() >= 0) return department->allPeersCount();
    // Marked as being counted, so that a department met again below itself adds nothing.
    department->setAllPeersCount(0);
    int total = department->childPeersCount();
    for (quint64 id : department->children()) {
        OCDepartmentItem *child = this->department(id);
        if (child && child != department) total += countOrganitionContacts(child);
    }
    department->setAllPeersCount(total);
    return total;
}

// The department's own row must be shown already: for a missing key indexOf gives -1, and the
// children would land at row 0.
void OrganizationContactListView::showNodeByID(const OCKey &key, bool recursive) {
    OCDepartmentItem *item = department(key.second);
    // A contact's key finds the root by its number 0; without the text test the recursion would
    // spread the root again for a contact.
    if (!item || !key.first.isEmpty()) return;
    const int position = item == &_root ? 0 : _showList.indexOf(key) + 1;
    item->travelChildNodeToShow(
        [&](OCKey &child) {
            // The position stays fixed while children come last to first: at position 3, b goes to
            // row 3, then a goes to row 3 and pushes b to 4. A nested call finds its own
            // department's row anew.
            insertToShow(position, child);
            if (recursive && child != key) showNodeByID(child, true);
            return false;
        },
        item == &_root);
    item->setSpread(true);
}

// Removes the rows of the whole subtree but keeps the department's own row; the root cannot be
// folded. Nested departments are marked folded too, so spreading this one again shows one level. A
// child that is not shown gives index -1, which removeFromShow ignores.
void OrganizationContactListView::hideNodeByID(const OCKey &key) {
    OCDepartmentItem *item = department(key.second);
    if (!item || !key.first.isEmpty() || key.second == 0) return;
    item->travelChildNode(
        [&](OCKey &child) {
            removeFromShow(_showList.indexOf(child));
            if (child != key) hideNodeByID(child);
            return false;
        },
        true);
    item->setSpread(false);
}

void OrganizationContactListView::showAllNode() {
    _root.travelChildNode(
        [this](OCKey &child) {
            if (department(child.second) && child.first.isEmpty()) showNodeByID(child, true);
            return false;
        },
        true);
}

void OrganizationContactListView::hideAllNode() {
    _root.travelChildNode(
        [this](OCKey &child) {
            if (child.first.isEmpty()) hideNodeByID(child);
            return false;
        },
        true);
}

// The index may equal the size, to append, and a key already shown is ignored. The key enters
// _showList before the view inserts its row, so rowItem can already answer for that row.
void OrganizationContactListView::insertToShow(int index, const OCKey &key) {
    if (index < 0 || index > _showList.size() || _showList.contains(key)) return;
    _showList.insert(index, key);
    _list->insertAt(index);
}

void OrganizationContactListView::removeFromShow(int index) {
    if (index < 0 || index >= _showList.size()) return;
    _showList.remove(index);
    _list->removeAt(index);
}

void OrganizationContactListView::updateRowAt(int index) { _list->updateAt(index); }

int OrganizationContactListView::listViewCount(ListView *) { return _showList.size(); }

void OrganizationContactListView::refreashDimensionByWidth(ListView *list, int index, int) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    if (!row) return;
    row->setMargin(QMargins(5, 0, 5, 0));
    row->setHeight(int(st::publicPeerBoxPeerHeight));
}

OrganizationContactBase *OrganizationContactListView::rowItem(int index) const {
    if (index < 0 || index >= _showList.size()) return nullptr;
    return _nodes.value(_showList.at(index));
}

// The root has depth 0 and its children depth 1, so depth 1 starts at the margin and depth 3 two
// skips further in.
int OrganizationContactListView::itemLeft(const OrganizationContactBase *item) {
    return int(st::publicPeerBoxPeerMarginLeft +
               st::publicPeerBoxPeerDeepSkip * qMax(item->ocDep() - 1, 0));
}

void OrganizationContactListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    OrganizationContactBase *item = rowItem(index);
    if (!row || !item) return;
    OrganizationContactBase::OCItemPaintOption options;
    if (paintType & PaintHover)
        p.fillRect(0, 1, row->width(), row->height() - 1, st::contactsBgOver->brush);
    p.save();
    item->paint(p, itemLeft(item), list->mousePos(), row, options);
    p.restore();
}

void OrganizationContactListView::toggleDepartment(int index, OCDepartmentItem *department) {
    if (department->isSpread()) {
        hideNodeByID(department->OrganizationContactBase::key());
    } else {
        showNodeByID(department->OrganizationContactBase::key(), false);
    }
    // Folding and spreading change only rows below this one, so the index still names the
    // department's row.
    _list->updateAt(index);
}

void OrganizationContactListView::mouseEventItemIndex(ListView *list, int index,
                                                      MouseEventType type) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    if (!row) return;
    OrganizationContactBase *item = rowItem(index);
    if (!item) return;
    if (type == MouseHover) {
        const QPoint mouse = list->mousePos();
        item->mouseHover(this, index, row, QPoint(mouse.x(), mouse.y() - row->y()));
        return;
    }
    if (type != MouseClick) return;
    switch (item->nodetype()) {
    case OrganizationContactBase::OCNodeTypeDepartment:
        toggleDepartment(index, static_cast<OCDepartmentItem *>(item));
        break;
    case OrganizationContactBase::OCNodeTypeContact:
        if (Xmpp::User *user =
                Xmpp::peerData()->user(static_cast<OCContactItem *>(item)->peername()))
            OrganizationContacts::closeAndOpenProfile(user);
        break;
    case OrganizationContactBase::OCNodeTypeOther: break;
    }
}

void OrganizationContactListView::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    _list->setGeometry(0, 0, width(), height());
}

void OrganizationContactListView::showAllNodes() {
    contactsMapTraveler(_nodes, [](const OCKey &, OrganizationContactBase *item) {
        item->printOC();
        return false;
    });
}

// Departments print nothing from printOC, so this can write fewer lines than there are rows.
void OrganizationContactListView::showShowNodes() {
    for (const OCKey &key : _showList)
        if (OrganizationContactBase *item = _nodes.value(key)) item->printOC();
}

void OrganizationContactListView::showTree() {
    qDebug().noquote() << "----show tree start";
    _root.printOC();
    _root.print();
    showChildTree(&_root);
    qDebug().noquote() << "----show tree end";
}

// Follows the tree and not _showList, so folded departments are written too. A contact or the
// public-users row ends the recursion at the type test.
void OrganizationContactListView::showChildTree(OrganizationContactBase *item) {
    if (!item || item->nodetype() != OrganizationContactBase::OCNodeTypeDepartment) return;
    auto *department = static_cast<OCDepartmentItem *>(item);
    const quint64 id = item->key().second;
    qDebug().nospace().noquote() << "----show child tree start, id:" << id;
    department->travelChildNode(
        [this, department](OCKey &key) {
            OrganizationContactBase *child = _nodes.value(key);
            if (!child || child == department) return false;
            child->printOC();
            if (child->nodetype() == OrganizationContactBase::OCNodeTypeDepartment)
                static_cast<OCDepartmentItem *>(child)->print();
            showChildTree(child);
            return false;
        },
        true);
    qDebug().nospace().noquote() << "----show child tree end, id:" << id;
}
