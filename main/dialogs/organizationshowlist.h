#pragma once

// The rows every directory list shows: its nodes by key, the keyed tree that says who is
// under whom, and the show list, the keys of the rows visible now, top to bottom, which the
// host's list view draws row by row. The host feeds it the departments and the people of the
// member pages it receives; folding and unfolding a department edits the show list in place
// and tells the list view of each row inserted or removed.
//
// Keys: (department id, "") for a department, (0, "") for the invisible top department,
// (0, user name) for a person, (department id, OrganizationInnerTipsSymbols) for a
// department's paging row and (0, OrganizationInnerSwitchSymbols) for the switch row. Under
// an unfolded department come its people and its paging row, then its sub-departments; at
// the top level its children in the order they were added.
//
// The request map holds, per department (0: the whole organisation), the id of the member
// page asked for it and not yet answered; the host matches answers against it.
//
// User-interface thread only; the tree takes no lock.

#include "main/dialogs/organizationnodes.h"
#include "main/dialogs/organizationtree.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ListView;

namespace Xmpp {
class Peer;
} // namespace Xmpp

class OrganizationShowList {
public:
    using Key = QPair<quint64, QString>;
    // The organisation directory list deselects the people a fold hides; the picker and the
    // address book keep their ticks.
    enum Flavour { KeepSelectionOnFold, DeselectOnFold };
    static constexpr quint32 kPageLength = 300;

    explicit OrganizationShowList(Flavour flavour = KeepSelectionOnFold);
    ~OrganizationShowList();
    OrganizationShowList(const OrganizationShowList &) = delete;
    OrganizationShowList &operator=(const OrganizationShowList &) = delete;

    // The list view told of every row change; `live` says whether it shows these rows now
    // (a host that shows other rows for a while rebuilds the view when it comes back).
    void setListView(ListView *list, std::function<bool()> live = {});
    // The host's map from user name to the record a person row paints.
    void setPeerLookup(std::function<Xmpp::Peer *(const QString &)> lookup);
    // DeselectOnFold: the host's selected names.
    void setSelectedList(QStringList *selected) { _selected = selected; }

    static Key rootKey() { return Key(0, QString()); }
    static Key departmentKey(quint64 id) { return Key(id, QString()); }
    static Key personKey(const QString &name) { return Key(0, name); }
    static Key tipsKey(quint64 departmentId);
    static Key switchKey();

    const QVector<Key> &shown() const { return _shown; }
    int shownCount() const { return _shown.size(); }
    OrganizationInnerNode *node(const Key &key) const { return _nodes.value(key); }
    OrganizationInnerNode *shownNode(int index) const;
    bool contains(const Key &key) const { return _nodes.contains(key); }
    OrganizationInnerOrgnization *department(quint64 id) const;
    const Tree<Key> &tree() const { return _tree; }
    QHash<quint64, QString> &requests() { return _requests; }
    const QHash<quint64, QString> &requests() const { return _requests; }

    // The host's operations. The add functions take the node when they return true; on false
    // the caller still owns it. addTips always takes it (a paging row of a department not
    // listed is deleted).
    bool addNewOrganization(OrganizationInnerOrgnization *node);
    bool addNewUser(OrganizationInnerPeer *node);
    void addTips(OrganizationInnerTips *node);
    // The switch row, first child of the root.
    bool addSwitch(OrganizationInnerSwitch *node);
    bool insertToShow(int index, const Key &key);
    void removeFromShow(int index);
    int organizationSubShowCount(const Key &key) const;
    // Shows the department's own children (its sub-departments folded) and, when none of
    // its people is loaded and the server has more, asks for its first page of 300.
    void spreadNodeByID(quint64 id);
    // Hides every row under the department and folds its unfolded sub-departments.
    void gatherNodeByID(quint64 id);
    // Folds or unfolds a department and sets its flag; false for no department.
    bool toggle(quint64 id);
    // The shown rows become the root's children, as after building the list.
    void showTopLevel();
    // Back to an empty list with a fresh top department.
    void clear();
    // The tree from the root, one line per node, also written to the debug log.
    QStringList printTree() const;

private:
    int insertPosition(OrganizationInnerOrgnization *department, const Key &key) const;
    // Folds the department's unfolded sub-departments and collects every shown key under it.
    void collectShownUnder(quint64 id, QSet<Key> &out);
    bool isDepartmentKey(const Key &key) const;
    bool viewLive() const;
    void createRoot();

    Flavour _flavour;
    ListView *_list = nullptr;
    std::function<bool()> _live;
    std::function<Xmpp::Peer *(const QString &)> _lookup;
    QStringList *_selected = nullptr;
    QVector<Key> _shown;
    QSet<Key> _shownKeys;                // the same keys, for the membership checks
    QHash<quint64, int> _subDepartments; // department id -> sub-departments in the tree
    QHash<Key, OrganizationInnerNode *> _nodes;
    Tree<Key> _tree{Key(0, QString())};
    QHash<quint64, QString> _requests;
};
