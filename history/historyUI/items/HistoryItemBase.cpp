/*
 * Links nodes into a tree: a parent lists its children and each child is told its parent, with
 * both sides updated by insertChild and removeChild. The child list does not own the nodes, since
 * neither removal nor the destructor here deletes them. Siblings are ordered by timestampToCompare
 * through indexToInsert. The mouse and menu methods are defaults that handle nothing.
 */
#include "history/historyUI/items/HistoryItemBase.h"

Q_LOGGING_CATEGORY(lcAttentionTree, "tessaly.attention.debug", QtInfoMsg)

HistoryItemBase::HistoryItemBase(QString key, QObject *parent)
    : QObject(parent), _key(std::move(key)) {
    // A static local, so the pointer type is registered once, with the first node created.
    static const int registered = qRegisterMetaType<HistoryItemBase *>();
    Q_UNUSED(registered);
}

HistoryItemBase::~HistoryItemBase() { qCDebug(lcAttentionTree) << "~HistoryItemBase"; }

// The index is bounded, and the place really used is returned: with three children, 10 becomes 3
// and -1 becomes 0.
int HistoryItemBase::insertChild(int index, HistoryItemBase *item) {
    const int at = qBound(0, index, int(_children.size()));
    _children.insert(at, item);
    if (item) item->setParentItem(this);
    return at;
}

HistoryItemBase *HistoryItemBase::removeChild(int index) {
    if (index < 0 || index >= _children.size()) return nullptr;
    HistoryItemBase *item = _children.takeAt(index);
    if (item) item->setParentItem(nullptr);
    return item;
}

int HistoryItemBase::childIndex(HistoryItemBase *item) { return int(_children.indexOf(item)); }

int HistoryItemBase::childCount() { return int(_children.size()); }

HistoryItemBase *HistoryItemBase::childAt(int index) {
    if (index < 0 || index >= _children.size()) return nullptr;
    return _children.at(index);
}

// The times are unsigned, so they are compared and not subtracted, which could wrap. A null node
// counts as time 0.
int HistoryItemBase::compareTo(HistoryItemBase *other) {
    const unsigned long long mine = timestampToCompare();
    const unsigned long long theirs = other ? other->timestampToCompare() : 0;
    if (mine < theirs) return -1;
    if (mine > theirs) return 1;
    return 0;
}

// Binary search, which needs the children already in ascending time order. For times 10, 20 and
// 30, a new 20 meets its equal at index 1 and gets 2, just after it; a new 5 gets 0. An empty list
// gives 0, a null item -1.
int HistoryItemBase::indexToInsert(HistoryItemBase *item) {
    if (!item) return -1;
    int low = 0, high = childCount() - 1, result = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = item->compareTo(_children.at(middle));
        if (c < 0) {
            high = middle - 1;
            result = middle;
        } else if (c > 0) {
            result = middle + 1;
            low = middle + 1;
        } else {
            result = middle + 1;
            break;
        }
    }
    return result;
}

// Adds the node's own height at this width to the heights of its whole subtree, passing the same
// width down.
int HistoryItemBase::resizeChildWidth(int width) {
    int total = heightByWidth(width);
    for (HistoryItemBase *child : qAsConst(_children)) {
        if (child) total += child->resizeChildWidth(width);
    }
    return total;
}

bool HistoryItemBase::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    Q_UNUSED(pos);
    Q_UNUSED(shape);
    return false;
}

bool HistoryItemBase::mouseClick(QPoint pos) {
    Q_UNUSED(pos);
    return false;
}

PopupMenu *HistoryItemBase::contextPopMenu(ShowContextOption &option) {
    Q_UNUSED(option);
    return nullptr;
}
