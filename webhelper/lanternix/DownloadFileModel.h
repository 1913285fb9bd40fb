#pragma once

// The download list's tree as a one-column item model: day rows newest first, each holding
// its files newest first. An index carries its item as the internal pointer; the row
// delegate reads the items through it (`data` gives nothing). The model does not own the
// root: the download pane keeps both. Rows come only through `insertItem`, which announces
// each row before it puts it in, as views expect; the model offers no empty rows.

#include <QAbstractItemModel>
#include <QTimeZone>

class ModelItemBase;
class ModelItemFile;
class ModelItemRoot;

class DownloadFileModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit DownloadFileModel(ModelItemRoot *root, QObject *parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    // The index of an item below the root; the root and items of another tree give none.
    QModelIndex index(ModelItemBase *item) const;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Takes the rows out of the tree; their items are deleted by the event loop.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Puts a new file under the node of its creation day, made at its place in time order
    // when there is none yet, and announces the rows.
    void insertItem(ModelItemFile *file);
    // The same for several files in turn; files that follow one another at the end of a day
    // are announced together.
    void insertItems(const QList<ModelItemFile *> &files);

    ModelItemRoot *root() const { return _root; }
    static ModelItemBase *itemOf(const QModelIndex &index);

private:
    ModelItemBase *nodeOf(const QModelIndex &parent) const;
    // The node of the file's day, made and announced when there is none yet.
    ModelItemBase *dayNodeFor(const ModelItemFile *file);
    // Puts the items, in order, under the node from the row on, announcing the rows before
    // they are there.
    void insertInto(ModelItemBase *node, int row, const QList<ModelItemBase *> &items);

    ModelItemRoot *_root;
    // Days are local days. The zone is read once: the C library's local-time conversion
    // reads the zone's file afresh each time. Files come in runs of one day: the day of the
    // last one placed is kept.
    const QTimeZone _zone;
    quint64 _lastDay = 0;
    quint64 _lastDayEnd = 0;
};
