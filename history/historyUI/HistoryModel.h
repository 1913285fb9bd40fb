#pragma once

// The item model behind the attention panel's tree view: under an invisible root a head
// spacer, one day separator per local day that has messages and a tail spacer; under each
// day its message and tip nodes, all in ascending time order. The model owns the nodes it
// inserts: removed ones are freed later (deleteLater), everything at once on clear(). It
// holds no display data: the delegate paints the nodes.
//
// User-interface thread only.

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QString>

class HistoryItemBase;
class HistoryItemRoot;
class HistoryItemSpace;

class HistoryModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // The tail spacer's timestamp: a moment in 2113, later than any message.
    static constexpr unsigned long long TailTimestamp = 4527120000000ULL;

    explicit HistoryModel(QObject *parent = nullptr);
    ~HistoryModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    using QAbstractItemModel::insertRows;
    bool insertRow(int row, HistoryItemBase *item, const QModelIndex &parent = QModelIndex());
    bool insertRows(int row, QList<HistoryItemBase *> items,
                    const QModelIndex &parent = QModelIndex());
    // Places a message or tip node under its day, making the spacers and the day as needed.
    // A node of a key already held replaces the earlier one, which leaves the tree.
    void insertHistoryItem(HistoryItemBase *item);
    HistoryItemBase *historyItem(QString key);
    // Removes the node, and its day when that is left empty.
    void removeHistoryItemByKey(QString key);
    QModelIndex indexByItem(HistoryItemBase *item);
    void resizeByWidth(int width);
    bool containsBaseItem(HistoryItemBase *item);
    bool containsMsgItemByKey(QString key);
    // The oldest message node's key (tips never), empty when there is none.
    QString firstMsgItemKey();
    int itemsHeight();
    int headItemHeight();
    void setHeadItemHeight(int height);
    void clear();

    HistoryItemBase *rootItem() const;

public slots:
    void onItemHeightChanged(HistoryItemBase *item);

signals:
    void itemHeightChanged(const QModelIndex &index);

private:
    HistoryItemBase *nodeOf(const QModelIndex &index) const;
    int dayRowFor(HistoryItemBase *item);

    HistoryItemRoot *_root = nullptr;
    HistoryItemSpace *_head = nullptr;
    HistoryItemSpace *_tail = nullptr;
    QMap<QString, HistoryItemBase *> _keys;
    QList<HistoryItemBase *> _nodes;
    int _width = 0;
};
