#include "boxes/OrganizTreeNode.h"

#include <QDebug>
#include <QMutexLocker>

OrganizTreeNode::OrganizTreeNode(quint64 id, const QString &name, quint64 memberCount,
                                 quint64 parentId, quint64 childCount, bool strictIndependent)
    : _parentId(parentId),
      _id(id),
      _childCount(childCount),
      _name(name),
      _strictIndependent(strictIndependent),
      _memberCount(memberCount) {}

quint64 OrganizTreeNode::insertChildNode(quint64 id) {
    QMutexLocker lock(&_mutex);
    const int at = _children.indexOf(id);
    if (at >= 0) {
        _children.remove(at);
    } else {
        ++_childCount;
    }
    _children.append(id);
    return id;
}

quint64 OrganizTreeNode::removeChildNode(quint64 id) {
    QMutexLocker lock(&_mutex);
    const int at = _children.indexOf(id);
    if (at < 0) return 0;
    _children.remove(at);
    if (_childCount) --_childCount;
    return id;
}

quint64 OrganizTreeNode::findChildNodeByID(quint64 id) {
    QMutexLocker lock(&_mutex);
    return _children.contains(id) ? id : 0;
}

void OrganizTreeNode::clear() {
    QMutexLocker lock(&_mutex);
    _children.clear();
}

bool OrganizTreeNode::travelChildNode(const std::function<bool(quint64)> &visit, bool forward) {
    if (forward) {
        const QVector<quint64> snapshot = _children;
        for (quint64 id : snapshot)
            if (visit(id)) return false;
        return true;
    }
    const int length = _children.size();
    for (int i = length - 1; i >= 0; --i) {
        if (i >= _children.size()) continue; // the visitor shortened the list
        if (visit(_children.at(i))) return false;
    }
    return true;
}

void OrganizTreeNode::print() const {
    qDebug().nospace().noquote() << "OrganizationNode ---- id:" << _id
                                 << ", parent id:" << _parentId << ", name:" << _name
                                 << ", children count:" << _childCount << ", _dep:" << _dep
                                 << ", _strictIndependent:" << _strictIndependent;
}

OrganizationItem::OrganizationItem(quint64 id, const QString &name, quint64 memberCount,
                                   quint64 parentId, bool strictIndependent)
    : OrganizTreeNode(id, name, memberCount, parentId, 0, strictIndependent), _spread(id == 0) {}
