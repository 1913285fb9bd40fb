/*
 * Tree indexes carry node pointers, and an invalid index stands for the root, as Qt views expect.
 * Messages come in through insertHistoryItem, which finds or makes the day and then goes through
 * insertRows; they leave through removeRows, so the view is told of each change. Two registries go
 * along with the tree: _keys finds a message node by key, and _nodes tells which pointers the
 * model currently holds. Height changes of registered nodes are passed on as model indexes.
 */
#include "history/historyUI/HistoryModel.h"

#include "history/historyUI/HistoryUtils.h"
#include "history/historyUI/items/HistoryItemRoot.h"
#include "history/historyUI/items/HistoryItemSpace.h"
#include "history/historyUI/items/HistoryItemTime.h"
#include "ui/style/style_auto.h"

// The root is never put into _nodes, so it has no index of its own and survives clear().
HistoryModel::HistoryModel(QObject *parent)
    : QAbstractItemModel(parent), _root(new HistoryItemRoot(this)) {}

HistoryModel::~HistoryModel() { clear(); }

HistoryItemBase *HistoryModel::rootItem() const { return _root; }

HistoryItemBase *HistoryModel::nodeOf(const QModelIndex &index) const {
    if (!index.isValid()) return _root;
    return static_cast<HistoryItemBase *>(index.internalPointer());
}

QModelIndex HistoryModel::index(int row, int column, const QModelIndex &parent) const {
    HistoryItemBase *node = nodeOf(parent);
    if (column != 0 || !node) return QModelIndex();
    HistoryItemBase *child = node->childAt(row);
    if (!child) return QModelIndex();
    return createIndex(row, column, child);
}

// Top-level nodes report an invalid parent because their parent is the invisible root. For a
// message under the root's third child, the result is that day at row 2.
QModelIndex HistoryModel::parent(const QModelIndex &index) const {
    if (!index.isValid()) return QModelIndex();
    HistoryItemBase *node = nodeOf(index);
    if (!node || node == _root) return QModelIndex();
    HistoryItemBase *up = node->parentItem();
    if (!up || up == _root) return QModelIndex();
    HistoryItemBase *upper = up->parentItem();
    if (!upper) return QModelIndex();
    return createIndex(upper->childIndex(up), 0, up);
}

int HistoryModel::rowCount(const QModelIndex &parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    HistoryItemBase *node = nodeOf(parent);
    return node ? node->childCount() : 0;
}

int HistoryModel::columnCount(const QModelIndex &parent) const {
    Q_UNUSED(parent);
    return 1;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const {
    Q_UNUSED(index);
    Q_UNUSED(role);
    return QVariant();
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

bool HistoryModel::removeRows(int row, int count, const QModelIndex &parent) {
    HistoryItemBase *node = nodeOf(parent);
    // A range that does not fit entirely is refused before the view is told anything.
    if (!node || count <= 0 || row < 0 || row + count > node->childCount()) return false;
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = 0; i != count; ++i) {
        // The same row is taken each time, because the following children move up by one.
        HistoryItemBase *child = node->removeChild(row);
        if (!child) continue;
        auto it = _keys.find(child->key());
        // The key is dropped only while it still points to this node, so another node registered
        // under that key stays reachable.
        if (it != _keys.end() && it.value() == child) _keys.erase(it);
        _nodes.removeAll(child);
        disconnect(child, &HistoryItemBase::heightChanged, this,
                   &HistoryModel::onItemHeightChanged);
        // Deletion waits for the event loop, since the node may still be in use further up the
        // call stack, for instance as the sender of the signal being handled.
        child->deleteLater();
    }
    endRemoveRows();
    return true;
}

bool HistoryModel::insertRow(int row, HistoryItemBase *item, const QModelIndex &parent) {
    if (!item) return false;
    return insertRows(row, {item}, parent);
}

bool HistoryModel::insertRows(int row, QList<HistoryItemBase *> items, const QModelIndex &parent) {
    HistoryItemBase *node = nodeOf(parent);
    // Nulls go first, because beginInsertRows must announce the exact number of rows that will
    // appear.
    items.removeAll(nullptr);
    if (!node || items.isEmpty()) return true;
    // Rows out of range are pulled to the nearest end instead of being refused.
    row = qBound(0, row, node->childCount());
    beginInsertRows(parent, row, row + int(items.size()) - 1);
    for (HistoryItemBase *item : qAsConst(items)) {
        node->insertChild(row, item);
        ++row;
        // A new node gets the current width before its signal is connected, so a height change
        // caused here is not announced while the insertion is still open.
        item->resizeChildWidth(_width);
        if (!_nodes.contains(item)) {
            _nodes.append(item);
            connect(item, &HistoryItemBase::heightChanged, this,
                    &HistoryModel::onItemHeightChanged);
        }
    }
    endInsertRows();
    return true;
}

// Returns the root row of the item's day, inserting the separator if it is missing. A binary
// search finds the last top-level node not later than the item. With head, Monday, Wednesday, tail
// and an item from Tuesday, it ends at row 1; Monday is another day, so a Tuesday separator goes
// in at row 2. The spacers must already exist.
int HistoryModel::dayRowFor(HistoryItemBase *item) {
    int low = 0, high = _root->childCount() - 1, candidate = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = item->compareTo(_root->childAt(middle));
        if (c < 0) {
            high = middle - 1;
            candidate = middle - 1;
        } else if (c > 0) {
            candidate = middle;
            low = middle + 1;
        } else {
            candidate = middle;
            break;
        }
    }
    const unsigned long long ts = item->timestampToCompare();
    // The item is older than every day, so its day goes right behind the head spacer.
    if (candidate < 1) {
        insertRow(1, new HistoryItemTime(HistoryUtils::timeCutToDay(ts), nullptr));
        return 1;
    }
    HistoryItemBase *at = _root->childAt(candidate);
    if (at->itemType() == HistoryItemBase::ItemTime &&
        HistoryUtils::inSameDay(at->timestampToCompare(), ts)) {
        return candidate;
    }
    auto *day = new HistoryItemTime(HistoryUtils::timeCutToDay(ts), nullptr);
    const int c = day->compareTo(at);
    if (c < 0) {
        insertRow(candidate, day);
        return candidate;
    }
    if (c > 0) {
        insertRow(candidate + 1, day);
        return candidate + 1;
    }
    // Equal to the node already there: the separator was never inserted, so it is freed here and
    // the existing row is used.
    delete day;
    return candidate;
}

void HistoryModel::insertHistoryItem(HistoryItemBase *item) {
    if (!item) return;
    // The spacers are made with the first item. With time 0 and TailTimestamp they bracket every
    // day, which keeps the search in dayRowFor within them.
    if (_root->childCount() == 0) {
        _head = new HistoryItemSpace(0, 1, nullptr);
        insertRow(0, _head);
        _tail = new HistoryItemSpace(TailTimestamp, int(st::historyPadding), nullptr);
        insertRow(1, _tail);
    }
    // A second node of one key would leave the first on screen with no way to reach it:
    // the newer one takes its place.
    if (HistoryItemBase *earlier = historyItem(item->key())) {
        if (earlier == item) return;
        removeHistoryItemByKey(item->key());
    }
    // The day is looked up only after the removal above, which may have taken out an emptied day
    // and shifted the rows.
    const int dayRow = dayRowFor(item);
    HistoryItemBase *day = _root->childAt(dayRow);
    const int row = day->indexToInsert(item);
    insertRow(row, item, index(dayRow, 0));
    _keys.insert(item->key(), item);
}

HistoryItemBase *HistoryModel::historyItem(QString key) { return _keys.value(key, nullptr); }

void HistoryModel::removeHistoryItemByKey(QString key) {
    HistoryItemBase *node = historyItem(key);
    if (!node) return;
    const QModelIndex idx = indexByItem(node);
    if (!idx.isValid()) return;
    // The parent is noted before the node is detached, so that an emptied day can still be found.
    // The spacers stay even when the last day goes.
    HistoryItemBase *up = node->parentItem();
    removeRows(idx.row(), 1, idx.parent());
    if (up && up != _root && up->childCount() == 0) {
        const QModelIndex upIdx = indexByItem(up);
        if (upIdx.isValid()) removeRows(upIdx.row(), 1, upIdx.parent());
    }
}

QModelIndex HistoryModel::indexByItem(HistoryItemBase *item) {
    // The pointer is looked up by address before it is used, so a node that has left the model
    // yields an invalid index.
    if (!item || !_nodes.contains(item)) return QModelIndex();
    HistoryItemBase *up = item->parentItem();
    if (!up || (up != _root && !_nodes.contains(up))) return QModelIndex();
    return createIndex(up->childIndex(item), 0, item);
}

void HistoryModel::resizeByWidth(int width) {
    if (width == _width) return;
    // The width is kept for nodes inserted later as well.
    _width = width;
    _root->resizeChildWidth(width);
}

bool HistoryModel::containsBaseItem(HistoryItemBase *item) { return item && _nodes.contains(item); }

bool HistoryModel::containsMsgItemByKey(QString key) { return _keys.contains(key); }

// Days and their children are in time order, so the first message node met is the oldest. Spacers
// and tips are passed over by class name.
QString HistoryModel::firstMsgItemKey() {
    for (int i = 0; i != _root->childCount(); ++i) {
        HistoryItemBase *day = _root->childAt(i);
        if (!day->inherits("HistoryItemTime")) continue;
        for (int j = 0; j != day->childCount(); ++j) {
            HistoryItemBase *child = day->childAt(j);
            if (child->inherits("HistoryItemMessageBase")) return child->key();
        }
    }
    return QString();
}

int HistoryModel::itemsHeight() {
    int total = 0;
    for (int i = 0; i != _root->childCount(); ++i) {
        HistoryItemBase *top = _root->childAt(i);
        total += top->heightByWidth(-1);
        for (int j = 0; j != top->childCount(); ++j) total += top->childAt(j)->heightByWidth(-1);
    }
    return total;
}

int HistoryModel::headItemHeight() { return _head ? _head->heightByWidth(-1) : 0; }

void HistoryModel::setHeadItemHeight(int height) {
    // Without a head spacer, before the first item or after clear(), the height is dropped and not
    // remembered.
    if (_head) _head->resetHeight(height);
}

void HistoryModel::clear() {
    if (_root->childCount() > 0) removeRows(0, _root->childCount(), QModelIndex());
    // Nodes taken out by removeRows are already queued for deletion; what is left here are
    // the children of removed days, freed now. A node never frees its children.
    const QList<HistoryItemBase *> left = _nodes;
    // The registries are emptied before the nodes are deleted, so a lookup made meanwhile finds
    // nothing. Resetting the spacer pointers matters too, as their nodes are already queued for
    // deletion.
    _nodes.clear();
    _keys.clear();
    _head = nullptr;
    _tail = nullptr;
    for (HistoryItemBase *node : left) {
        node->setParentItem(nullptr);
        delete node;
    }
}

// A signal from a node no longer in the tree finds no index and goes no further.
void HistoryModel::onItemHeightChanged(HistoryItemBase *item) {
    QModelIndex idx = indexByItem(item);
    if (idx.isValid()) emit itemHeightChanged(idx);
}
