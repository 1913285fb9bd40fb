#include "webhelper/lanternix/DownloadFileModel.h"

#include "webhelper/lanternix/ModelItemFile.h"

DownloadFileModel::DownloadFileModel(ModelItemRoot *root, QObject *parent)
    : QAbstractItemModel(parent), _root(root), _zone(QTimeZone::systemTimeZone()) {}

ModelItemBase *DownloadFileModel::itemOf(const QModelIndex &index) {
    return static_cast<ModelItemBase *>(index.internalPointer());
}

ModelItemBase *DownloadFileModel::nodeOf(const QModelIndex &parent) const {
    return parent.isValid() ? itemOf(parent) : _root;
}

QModelIndex DownloadFileModel::index(int row, int column, const QModelIndex &parent) const {
    const ModelItemBase *node = nodeOf(parent);
    if (!node || row < 0 || row >= node->items().size() || column != 0) return QModelIndex();
    return createIndex(row, column, node->items()[row]);
}

QModelIndex DownloadFileModel::index(ModelItemBase *item) const {
    if (!item || item == _root) return QModelIndex();
    for (const ModelItemBase *up = item->parentItem(); up; up = up->parentItem()) {
        if (up == _root) return createIndex(item->parentItem()->rowOf(item), 0, item);
    }
    return QModelIndex();
}

QModelIndex DownloadFileModel::parent(const QModelIndex &index) const {
    if (!index.isValid()) return QModelIndex();
    ModelItemBase *up = itemOf(index)->parentItem();
    if (!up || up == _root || !up->parentItem()) return QModelIndex();
    return createIndex(up->parentItem()->rowOf(up), 0, up);
}

int DownloadFileModel::rowCount(const QModelIndex &parent) const {
    const ModelItemBase *node = nodeOf(parent);
    return node ? node->items().size() : 0;
}

int DownloadFileModel::columnCount(const QModelIndex &) const { return 1; }

QVariant DownloadFileModel::data(const QModelIndex &, int) const { return QVariant(); }

bool DownloadFileModel::removeRows(int row, int count, const QModelIndex &parent) {
    ModelItemBase *node = nodeOf(parent);
    if (!node) return false;
    beginRemoveRows(parent, row, row + count - 1);
    for (int n = 0; n < count && row < node->items().size(); ++n) {
        if (ModelItemBase *item = node->takeAt(row)) item->deleteLater();
    }
    endRemoveRows();
    return true;
}

// Rows cannot be selected or edited; the invisible root is no row at all.
Qt::ItemFlags DownloadFileModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void DownloadFileModel::insertItem(ModelItemFile *file) { insertItems({file}); }

void DownloadFileModel::insertItems(const QList<ModelItemFile *> &files) {
    if (!_root) return;
    // A run of files that go one after another at the end of one day.
    ModelItemBase *runNode = nullptr;
    QList<ModelItemBase *> run;
    const auto flush = [&] {
        if (!run.isEmpty()) insertInto(runNode, runNode->items().size(), run);
        run.clear();
    };
    for (ModelItemFile *file : files) {
        if (!file) continue;
        ModelItemBase *node = dayNodeFor(file);
        const quint64 value = file->sortValue();
        const int row = node->rowFor(value);
        const bool last = row == node->items().size();
        if (node != runNode || !last || (!run.isEmpty() && run.last()->sortValue() < value)) {
            flush();
            runNode = node;
        }
        if (last) {
            run.append(file);
        } else {
            insertInto(node, row, {file});
        }
    }
    flush();
}

ModelItemBase *DownloadFileModel::dayNodeFor(const ModelItemFile *file) {
    const quint64 time = file->createTime();
    if (time < _lastDay || time >= _lastDayEnd) {
        _lastDay = ModelItemDate::dayOf(time, _zone, &_lastDayEnd);
    }
    const quint64 day = _lastDay;
    // Days run newest first: find the first one not later than the file's day.
    const QList<ModelItemBase *> &days = _root->items();
    int lo = 0;
    int hi = days.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (days[mid]->sortValue() > day) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < days.size() && days[lo]->sortValue() == day) return days[lo];
    // A new day goes at its place in time order, between older and newer days too.
    auto *node = new ModelItemDate(day);
    insertInto(_root, lo, {node});
    return node;
}

void DownloadFileModel::insertInto(ModelItemBase *node, int row,
                                   const QList<ModelItemBase *> &items) {
    beginInsertRows(index(node), row, row + items.size() - 1);
    for (ModelItemBase *item : items) node->append(item);
    endInsertRows();
}
