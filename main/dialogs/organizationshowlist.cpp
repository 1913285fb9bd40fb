/*
 * Keeps a tree of all known nodes and a flat list of the visible ones in step, and reports edits
 * of the flat list to the list view. A new node goes into the node map and the tree first, because
 * its row position is worked out from its place in the tree. A person or paging row then appears
 * at once if its department is open, while a new department waits for showTopLevel() or the next
 * unfolding of its parent. Folding and unfolding go through toggle(), which pairs the row edit
 * with the department's flag. The shown keys are held as both a vector and a set, and the two must
 * change together.
 */
#include "main/dialogs/organizationshowlist.h"

#include "core/logs.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "ui/widgets/listview.h"

#include <algorithm>
#include <utility>

OrganizationShowList::OrganizationShowList(Flavour flavour) : _flavour(flavour) { createRoot(); }

// The list owns its nodes, but neither the list view nor the selected names, which stay with the
// host.
OrganizationShowList::~OrganizationShowList() { qDeleteAll(_nodes); }

OrganizationShowList::Key OrganizationShowList::tipsKey(quint64 departmentId) {
    return Key(departmentId, OrganizationInnerTips::OrganizationInnerTipsSymbols);
}

OrganizationShowList::Key OrganizationShowList::switchKey() {
    return Key(0, OrganizationInnerSwitch::OrganizationInnerSwitchSymbols);
}

void OrganizationShowList::setListView(ListView *list, std::function<bool()> live) {
    _list = list;
    _live = std::move(live);
}

void OrganizationShowList::setPeerLookup(std::function<Xmpp::Peer *(const QString &)> lookup) {
    _lookup = std::move(lookup);
}

// An empty `live` callback counts as live; without a list view the rows are still maintained, just
// not announced.
bool OrganizationShowList::viewLive() const { return _list && (!_live || _live()); }

void OrganizationShowList::createRoot() {
    auto *root = new OrganizationInnerOrgnization(0, 0, QString(), 0);
    // Depth is the parent's plus one, so -1 here puts the top-level rows at depth 0.
    root->setDeep(-1);
    _nodes.insert(rootKey(), root);
}

// The keys go before the nodes they lead to are deleted, and the root is made again because every
// add needs an existing parent. The list view is not told, so the host has to refresh it.
void OrganizationShowList::clear() {
    _shown.clear();
    _shownKeys.clear();
    _subDepartments.clear();
    qDeleteAll(_nodes);
    _nodes.clear();
    _tree.clear();
    _requests.clear();
    createRoot();
}

OrganizationInnerNode *OrganizationShowList::shownNode(int index) const {
    if (index < 0 || index >= _shown.size()) return nullptr;
    return _nodes.value(_shown.at(index));
}

OrganizationInnerOrgnization *OrganizationShowList::department(quint64 id) const {
    OrganizationInnerNode *n = _nodes.value(departmentKey(id));
    // The type test makes the static_cast valid: a key with an empty name could also have been
    // stored for a person.
    return (n && n->nodeType() == OrganizationInnerNode::Department)
               ? static_cast<OrganizationInnerOrgnization *>(n)
               : nullptr;
}

bool OrganizationShowList::isDepartmentKey(const Key &key) const {
    return key.second.isEmpty() && key.first != 0 && department(key.first);
}

// A parent has to be added before its children, since an unknown parent is refused. The checks all
// come before the first change, so a refused node leaves the list as it was.
bool OrganizationShowList::addNewOrganization(OrganizationInnerOrgnization *node) {
    if (!node || node->selfID() == 0 || _nodes.contains(departmentKey(node->selfID())))
        return false;
    OrganizationInnerOrgnization *parent = department(node->parentID());
    if (!parent) return false;
    parent->setHasSubOrgnization(true);
    // insertPosition() subtracts this count to find where a department's people end, so it has to
    // rise with each sub-department put in the tree.
    ++_subDepartments[parent->selfID()];
    const Key key = departmentKey(node->selfID());
    _nodes.insert(key, node);
    node->setDeep(parent->deep() + 1);
    _tree.addNode(departmentKey(parent->selfID()), key);
    return true;
}

bool OrganizationShowList::addSwitch(OrganizationInnerSwitch *node) {
    if (!node || _nodes.contains(switchKey())) return false;
    _nodes.insert(switchKey(), node);
    _tree.addNode(rootKey(), switchKey());
    if (!_shownKeys.contains(switchKey()))
        insertToShow(insertPosition(department(0), switchKey()), switchKey());
    return true;
}

// The key must already be in the tree. The result is an index into the shown rows, as it will be
// before the insertion.
int OrganizationShowList::insertPosition(OrganizationInnerOrgnization *dep, const Key &key) const {
    const Key depKey = departmentKey(dep->selfID());
    const bool top = dep->selfID() == 0;
    const bool isTips = key == tipsKey(dep->selfID());
    // The common cases without a walk over the children: a child just appended (the last
    // before the paging row) and the paging row, which is always last. At the top every
    // shown row belongs to an earlier child; under a department its people come first and
    // every sub-department stands before the appended child in the tree.
    if (isTips || _tree.isLastPlainChild(depKey, key)) {
        if (top) {
            const bool tipsShown = !isTips && _shownKeys.contains(tipsKey(0));
            // A paging row at the top stays last: with 10 rows shown including it, a new child
            // goes in at 9.
            return _shown.size() - (tipsShown ? 1 : 0);
        }
        // The new child itself is not counted. For a department at row 4 with 3 people, 2
        // sub-departments and the new person, 6 plain children give 5, less 2 is 3, and the
        // position is 4 + 1 + 3 = 8, just after the people at 5 to 7.
        const int plain = _tree.plainChildCount(depKey) - (isTips ? 0 : 1);
        return _shown.indexOf(depKey) + 1 + qMax(0, plain - _subDepartments.value(dep->selfID()));
    }
    const QVector<Key> children = _tree.children(depKey);
    // The clamp keeps the walk inside the children whatever index the tree returns.
    const int n = qMax(0, qMin(_tree.childIndexInNode(key), children.size()));
    int position = _shown.indexOf(depKey) + 1; // 0 for the top department, which has no row
    for (int i = 0; i < n; ++i) {
        if (top) {
            // At the top level an earlier child takes its own row plus the rows open below it.
            // Under a department, earlier sub-departments are skipped instead, because they are
            // shown below the people.
            position += 1 + organizationSubShowCount(children[i]);
        } else if (!isDepartmentKey(children[i])) {
            position += 1;
        }
    }
    return position;
}

bool OrganizationShowList::addNewUser(OrganizationInnerPeer *node) {
    if (!node) return false;
    const Key key = personKey(node->peerName());
    if (_nodes.contains(key)) return false;
    Xmpp::Peer *peer = _lookup ? _lookup(node->peerName()) : nullptr;
    Xmpp::User *user = peer ? peer->asUser() : nullptr;
    if (!user) return false;
    OrganizationInnerOrgnization *dep = department(user->departmentID());
    if (!dep) return false;
    _nodes.insert(key, node);
    node->setDeep(dep->deep() + 1);
    dep->addLoadedUser(node->peerName());
    _tree.addNode(departmentKey(dep->selfID()), key);
    // The top department has no row and counts as open. Any other must be unfolded and visible
    // itself, or there would be no row to insert under.
    if (dep->selfID() == 0 ||
        (dep->isSpread() && _shownKeys.contains(departmentKey(dep->selfID()))))
        insertToShow(insertPosition(dep, key), key);
    return true;
}

void OrganizationShowList::addTips(OrganizationInnerTips *node) {
    if (!node) return;
    OrganizationInnerOrgnization *dep = department(node->organizationID());
    if (!dep) {
        delete node;
        return;
    }
    const Key key = tipsKey(dep->selfID());
    // Each department has one paging row, so the new node replaces the old one under the same key;
    // on the first call take() returns null and the delete does nothing.
    delete _nodes.take(key);
    _nodes.insert(key, node);
    node->setDeep(dep->deep() + 1);
    _tree.addTips(departmentKey(dep->selfID()), key);
    if (dep->selfID() == 0 ||
        (dep->isSpread() && _shownKeys.contains(departmentKey(dep->selfID())))) {
        const int shown = _shownKeys.contains(key) ? _shown.indexOf(key) : -1;
        if (shown >= 0) {
            // The row stays where it is; only its node changed.
            if (viewLive()) _list->updateAt(shown);
        } else {
            insertToShow(insertPosition(dep, key), key);
        }
    }
}

// An index equal to the size appends. A key that is already shown is refused, so no row appears
// twice, and the view is told only after both containers hold the new row.
bool OrganizationShowList::insertToShow(int index, const Key &key) {
    if (index < 0 || index > _shown.size() || _shownKeys.contains(key)) return false;
    _shown.insert(index, key);
    _shownKeys.insert(key);
    if (viewLive()) _list->insertAt(index);
    return true;
}

void OrganizationShowList::removeFromShow(int index) {
    if (index < 0 || index >= _shown.size()) return;
    // The set is updated first, while the vector can still say which key stands at this index.
    _shownKeys.remove(_shown.at(index));
    _shown.remove(index);
    if (viewLive()) _list->removeAt(index);
}

// Counts the rows below a key without the key's own row. An open department with 3 people, one
// folded sub-department and one open one holding 2 people gives 3 + 1 + (1 + 2) = 7; a person or a
// folded department gives 0.
int OrganizationShowList::organizationSubShowCount(const Key &key) const {
    OrganizationInnerOrgnization *dep = key.second.isEmpty() ? department(key.first) : nullptr;
    if (!dep || !dep->isSpread()) return 0;
    int count = 0;
    for (const Key &child : _tree.children(key)) count += 1 + organizationSubShowCount(child);
    return count;
}

void OrganizationShowList::spreadNodeByID(quint64 id) {
    const Key key = departmentKey(id);
    // The top department is not in the shown list, so indexOf gives -1 and its children start at
    // row 0.
    int position = _shown.indexOf(key) + 1;
    const QVector<Key> children = _tree.children(key);
    QVector<Key> ordered;
    if (id == 0) {
        ordered = children;
    } else {
        QVector<Key> departments;
        for (const Key &child : children) {
            if (!_nodes.contains(child)) continue;
            (isDepartmentKey(child) ? departments : ordered).append(child);
        }
        ordered += departments;
    }
    // One edit of the shown rows for the whole block; the view hears of each row.
    QVector<Key> block;
    block.reserve(ordered.size());
    for (const Key &child : ordered) {
        if (!_shownKeys.contains(child)) {
            block.append(child);
            _shownKeys.insert(child);
        }
    }
    if (position >= 0 && position <= _shown.size() && !block.isEmpty()) {
        // Opening the gap once and filling it moves the rows behind it a single time. The view is
        // told in ascending order, so three rows at position 5 are announced as 5, 6 and 7, each
        // valid when it arrives.
        _shown.insert(position, block.size(), Key());
        std::copy(block.cbegin(), block.cend(), _shown.begin() + position);
        if (viewLive())
            for (int i = 0; i < block.size(); ++i) _list->insertAt(position + i);
    }

    OrganizationInnerOrgnization *dep = department(id);
    // The first page is requested only if no person is loaded, more are expected and no request is
    // pending for this department.
    if (dep && dep->loadedUserCount() == 0 && dep->hasCloudMember() &&
        _requests.value(id).isEmpty()) {
        // Once a request is sent the flag stays false here, so a later unfolding does not ask
        // again even after the pending entry is gone.
        dep->setHasCloudMember(false);
        Xmpp::XmppManager *manager = Xmpp::manager();
        const QString request =
            manager ? manager->queryDepartmentPublicUser(id, 0, kPageLength, QString()) : QString();
        if (request.isEmpty()) {
            // Not sent: nothing is awaited, and the next spread asks again.
            dep->setHasCloudMember(true);
        } else {
            _requests.insert(id, request);
        }
    }
}

void OrganizationShowList::collectShownUnder(quint64 id, QSet<Key> &out) {
    for (const Key &child : _tree.children(departmentKey(id))) {
        OrganizationInnerOrgnization *sub =
            isDepartmentKey(child) ? department(child.first) : nullptr;
        // Descends before clearing the flag, so deeper open departments are folded too and the
        // next unfolding shows this one closed. The flag of the department passed in is left to
        // the caller.
        if (sub && sub->isSpread()) {
            collectShownUnder(child.first, out);
            sub->setIsSpread(false);
        }
        if (_shownKeys.contains(child)) out.insert(child);
        // People are deselected whether or not their row is visible; keys with an empty name are
        // departments and are left out.
        if (_flavour == DeselectOnFold && _selected && !child.second.isEmpty())
            _selected->removeAll(child.second);
    }
}

void OrganizationShowList::gatherNodeByID(quint64 id) {
    QSet<Key> hidden;
    collectShownUnder(id, hidden);
    if (hidden.isEmpty()) return;
    // The rows under an unfolded department follow its row at once: one block to remove.
    const int first = _shown.indexOf(departmentKey(id)) + 1;
    const int count = hidden.size();
    bool block = first + count <= _shown.size();
    // Shown keys are unique, so when all `count` rows after the department are in the hidden set,
    // they are the whole set. For a department at row 4 with 3 hidden keys, rows 5 to 7 are
    // tested, and the view then hears 7, 6, 5.
    for (int i = first; block && i < first + count; ++i) block = hidden.contains(_shown.at(i));
    if (block) {
        _shown.remove(first, count);
        for (const Key &key : hidden) _shownKeys.remove(key);
        if (viewLive())
            for (int i = first + count - 1; i >= first; --i) _list->removeAt(i);
        return;
    }
    // Otherwise one pass over the shown rows; the view hears of each row, last first, so
    // every index it is told is still valid.
    QVector<int> removed;
    QVector<Key> rows;
    rows.reserve(_shown.size());
    for (int i = 0; i < _shown.size(); ++i) {
        if (hidden.contains(_shown.at(i))) {
            removed.append(i);
        } else {
            rows.append(_shown.at(i));
        }
    }
    _shown.swap(rows);
    for (const Key &key : hidden) _shownKeys.remove(key);
    if (viewLive())
        for (int i = removed.size() - 1; i >= 0; --i) _list->removeAt(removed.at(i));
}

// The two calls do not set this department's own flag. Calling one of them directly without
// setting it would make the next toggle go the wrong way.
bool OrganizationShowList::toggle(quint64 id) {
    OrganizationInnerOrgnization *dep = department(id);
    if (!dep) return false;
    if (dep->isSpread()) {
        gatherNodeByID(id);
        dep->setIsSpread(false);
    } else {
        spreadNodeByID(id);
        dep->setIsSpread(true);
    }
    return true;
}

// Replaces the shown rows in one step without telling the list view or changing a fold flag, so
// the host has to refresh the view afterwards.
void OrganizationShowList::showTopLevel() {
    _shown = _tree.children(rootKey());
    _shownKeys = QSet<Key>(_shown.cbegin(), _shown.cend());
}

QStringList OrganizationShowList::printTree() const {
    const QStringList lines = _tree.printTree(rootKey());
    for (const QString &line : lines) LOG_D(line);
    return lines;
}
