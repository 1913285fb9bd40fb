#include "main/dialogs/organizationshowlist.h"

#include "core/logs.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "ui/widgets/listview.h"

#include <utility>

OrganizationShowList::OrganizationShowList(Flavour flavour) : _flavour(flavour) { createRoot(); }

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

bool OrganizationShowList::viewLive() const { return _list && (!_live || _live()); }

void OrganizationShowList::createRoot() {
    auto *root = new OrganizationInnerOrgnization(0, 0, QString(), 0);
    root->setDeep(-1);
    _nodes.insert(rootKey(), root);
}

void OrganizationShowList::clear() {
    _shown.clear();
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
    return (n && n->nodeType() == OrganizationInnerNode::Department)
               ? static_cast<OrganizationInnerOrgnization *>(n)
               : nullptr;
}

bool OrganizationShowList::isDepartmentKey(const Key &key) const {
    return key.second.isEmpty() && key.first != 0 && department(key.first);
}

bool OrganizationShowList::addNewOrganization(OrganizationInnerOrgnization *node) {
    if (!node || node->selfID() == 0 || _nodes.contains(departmentKey(node->selfID())))
        return false;
    OrganizationInnerOrgnization *parent = department(node->parentID());
    if (!parent) return false;
    parent->setHasSubOrgnization(true);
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
    if (!_shown.contains(switchKey()))
        insertToShow(insertPosition(department(0), switchKey()), switchKey());
    return true;
}

int OrganizationShowList::insertPosition(OrganizationInnerOrgnization *dep, const Key &key) const {
    const Key depKey = departmentKey(dep->selfID());
    const QVector<Key> children = _tree.children(depKey);
    const int n = qMax(0, qMin(_tree.childIndexInNode(key), children.size()));
    int position = _shown.indexOf(depKey) + 1; // 0 for the top department, which has no row
    for (int i = 0; i < n; ++i) {
        if (dep->selfID() == 0) {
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
    if (dep->selfID() == 0 || (dep->isSpread() && _shown.contains(departmentKey(dep->selfID()))))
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
    delete _nodes.take(key);
    _nodes.insert(key, node);
    node->setDeep(dep->deep() + 1);
    _tree.addTips(departmentKey(dep->selfID()), key);
    if (dep->selfID() == 0 || (dep->isSpread() && _shown.contains(departmentKey(dep->selfID())))) {
        const int shown = _shown.indexOf(key);
        if (shown >= 0) {
            // The row stays where it is; only its node changed.
            if (viewLive()) _list->updateAt(shown);
        } else {
            insertToShow(insertPosition(dep, key), key);
        }
    }
}

bool OrganizationShowList::insertToShow(int index, const Key &key) {
    if (index < 0 || index > _shown.size() || _shown.contains(key)) return false;
    _shown.insert(index, key);
    if (viewLive()) _list->insertAt(index);
    return true;
}

void OrganizationShowList::removeFromShow(int index) {
    if (index < 0 || index >= _shown.size()) return;
    _shown.remove(index);
    if (viewLive()) _list->removeAt(index);
}

int OrganizationShowList::organizationSubShowCount(const Key &key) const {
    OrganizationInnerOrgnization *dep = key.second.isEmpty() ? department(key.first) : nullptr;
    if (!dep || !dep->isSpread()) return 0;
    int count = 0;
    for (const Key &child : _tree.children(key)) count += 1 + organizationSubShowCount(child);
    return count;
}

void OrganizationShowList::spreadNodeByID(quint64 id) {
    const Key key = departmentKey(id);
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
    for (const Key &child : ordered) {
        if (insertToShow(position, child)) ++position;
    }

    OrganizationInnerOrgnization *dep = department(id);
    if (dep && dep->loadedUserCount() == 0 && dep->hasCloudMember() &&
        _requests.value(id).isEmpty()) {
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

void OrganizationShowList::gatherNodeByID(quint64 id) {
    for (const Key &child : _tree.children(departmentKey(id))) {
        OrganizationInnerOrgnization *sub =
            isDepartmentKey(child) ? department(child.first) : nullptr;
        if (sub && sub->isSpread()) {
            gatherNodeByID(child.first);
            sub->setIsSpread(false);
        }
        removeFromShow(_shown.indexOf(child));
        if (_flavour == DeselectOnFold && _selected && !child.second.isEmpty())
            _selected->removeAll(child.second);
    }
}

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

void OrganizationShowList::showTopLevel() { _shown = _tree.children(rootKey()); }

QStringList OrganizationShowList::printTree() const {
    const QStringList lines = _tree.printTree(rootKey());
    for (const QString &line : lines) LOG_D(line);
    return lines;
}
