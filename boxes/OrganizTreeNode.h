#pragma once

// One department of a department tree: its id, parent, name, member count, depth and the ids
// of its sub-departments in display order. OrganizationItem adds whether it is unfolded; the
// root (id 0) is always unfolded. Id 0 is the invisible root, the largest value the
// no-department row; every other id is a department of the directory.
//
// User-interface thread only. The mutex guards the child list for the few calls that edit
// or probe it; it is not recursive, so nothing calls out of the node while it is held. The
// walks run on a snapshot without it, so a visitor may edit the node it walks.

#include <QMutex>
#include <QString>
#include <QVector>

#include <functional>

class OrganizTreeNode {
public:
    OrganizTreeNode(quint64 id, const QString &name, quint64 memberCount, quint64 parentId,
                    quint64 childCount, bool strictIndependent);

    quint64 nodeID() const { return _id; }
    quint64 parentID() const { return _parentId; }
    const QString &name() const { return _name; }
    quint64 memberCount() const { return _memberCount; }
    void setMemberCount(quint64 count) { _memberCount = count; }
    quint64 childCount() const { return _childCount; }
    quint32 dep() const { return _dep; }
    void setDep(quint32 dep) { _dep = dep; }
    bool strictIndependent() const { return _strictIndependent; }

    // Appends id to the children; a child already there moves to the end (count unchanged).
    quint64 insertChildNode(quint64 id);
    // Removes id and returns it; 0 when it is not a child.
    quint64 removeChildNode(quint64 id);
    // id when it is a child, else 0.
    quint64 findChildNodeByID(quint64 id);
    // Empties the child list; the child count stays.
    void clear();
    // Visits the children (forward: first to last over a copy; backward: last to first by
    // position, the length taken once) until the visitor returns true: then false, else true.
    bool travelChildNode(const std::function<bool(quint64)> &visit, bool forward);
    // A copy of the child ids.
    QVector<quint64> children() const { return _children; }
    // One debug line describing the node.
    void print() const;

protected:
    QMutex _mutex;
    QVector<quint64> _children;

private:
    quint64 _parentId;
    quint64 _id;
    quint64 _childCount;
    QString _name;
    bool _strictIndependent;
    quint64 _memberCount;
    quint32 _dep = 0;
};

class OrganizationItem : public OrganizTreeNode {
public:
    OrganizationItem(quint64 id, const QString &name, quint64 memberCount, quint64 parentId,
                     bool strictIndependent);

    bool isSpread() const { return _spread; }
    // The root stays spread.
    void setSpread(bool spread) { _spread = spread || nodeID() == 0; }

private:
    bool _spread;
};
