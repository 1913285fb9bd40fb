#pragma once

// The rows of the organisation contact tree and of the lists built on it: a department (its
// sub-departments through OrganizationItem and the names of its contacts), a contact (a user
// name only: the user is looked up in the peer registry whenever the row is painted), and the
// public-users row "Discover Interesting Person".
//
// Keys are (text, number) pairs: a contact (user name, 0), a department (empty, id), the
// public-users row (empty, its id). In a key-ordered map the departments and the public-users
// row therefore come first, by id, then the contacts by name.
//
// User-interface thread only. Items are owned by the list that holds them and deleted through
// OrganizationContactBase.

#include "boxes/OrganizTreeNode.h"

#include <QPair>
#include <QPoint>
#include <QString>
#include <QVector>

#include <functional>

class ListViewRow;
class OrganizationContactListView;
class Painter;

using OCKey = QPair<QString, quint64>;

class OrganizationContactBase {
public:
    enum NodeType { OCNodeTypeDepartment = 0, OCNodeTypeContact = 1, OCNodeTypeOther = 2 };

    struct OCItemPaintOption {
        bool selected = false;       // main texts in white
        bool withDepartment = false; // a contact's second line starts with the department
        bool markAdded = false;      // "(Added)" after a contact's name
        bool markNotAdded = false;   // "(Not added)" after a stranger's name, unless markAdded
    };

    OrganizationContactBase(NodeType type, const OCKey &key, const OCKey &parentKey)
        : _type(type), _key(key), _parentKey(parentKey) {}
    virtual ~OrganizationContactBase() = default;
    OrganizationContactBase(const OrganizationContactBase &) = delete;
    OrganizationContactBase &operator=(const OrganizationContactBase &) = delete;

    const OCKey &key() const { return _key; }
    const OCKey &parentKey() const { return _parentKey; }
    NodeType nodetype() const { return _type; }
    int ocDep() const { return _dep; }
    void setOCDep(int dep) { _dep = dep; }

    // One debug line describing the item (departments write none).
    virtual void printOC() = 0;
    // Paints into the row, the painter's origin at its top left; content starts at `left`;
    // `mousePos` is the list's last mouse position in list coordinates.
    virtual void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row,
                       OCItemPaintOption options) = 0;
    // The mouse moved over the row `index`; `pos` relative to the row's top.
    virtual void mouseHover(OrganizationContactListView *list, int index, ListViewRow *row,
                            QPoint pos) = 0;

private:
    NodeType _type;
    OCKey _key;
    OCKey _parentKey;
    int _dep = 0;
};

class OCDepartmentItem : public OrganizationContactBase, public OrganizationItem {
public:
    using Visitor = std::function<bool(OCKey &)>;

    OCDepartmentItem(quint64 id, const QString &name, quint64 memberCount, quint64 parentId);

    // Moves the name to the end of the contact names (once) and returns it.
    QString insertChildContact(const QString &name);
    void removeChildContact(const QString &name);
    int childPeersCount() const { return _contacts.size(); }
    const QVector<QString> &childContacts() const { return _contacts; }
    // The contacts of the whole subtree, -1 until counted.
    int allPeersCount() const { return _allPeersCount; }
    void setAllPeersCount(int count) { _allPeersCount = count; }

    // Forward: sub-department (and public-users row) ids then contact names, first to last;
    // backward: names then ids, last to first. Stops when the visitor returns true (false),
    // true when every child was visited.
    bool travelChildNode(const Visitor &visit, bool forward);
    // Last to first, for a caller inserting each key at one fixed row: under the root the
    // names then the ids, elsewhere the ids then the names.
    bool travelChildNodeToShow(const Visitor &visit, bool isRoot);

    void printOC() override {}
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row,
               OCItemPaintOption options) override;
    void mouseHover(OrganizationContactListView *list, int index, ListViewRow *row,
                    QPoint pos) override;

    // The count text: "" for a total below 1.
    QString countText() const;

private:
    bool visitIds(const Visitor &visit, bool fromLast);
    bool visitNames(const Visitor &visit, bool fromLast);
    bool hasChildren() const { return childCount() != 0 || !_contacts.isEmpty(); }

    QVector<QString> _contacts;
    int _allPeersCount = -1;
};

class OCContactItem : public OrganizationContactBase {
public:
    OCContactItem(const QString &peerName, quint64 departmentId);

    const QString &peername() const { return _peerName; }

    void printOC() override;
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row,
               OCItemPaintOption options) override;
    void mouseHover(OrganizationContactListView *, int, ListViewRow *, QPoint) override {}

    // The mark after the name for these options and contact state ("" for none).
    static QString markText(OCItemPaintOption options, bool isContact);

private:
    QString _peerName;
};

class OCOtherItem : public OrganizationContactBase {
public:
    OCOtherItem(quint64 id, quint64 parentId);

    void printOC() override;
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row,
               OCItemPaintOption options) override;
    void mouseHover(OrganizationContactListView *, int, ListViewRow *, QPoint) override {}
};
