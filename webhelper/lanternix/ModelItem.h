#pragma once

// The nodes of the download list's tree: an invisible root, one node per calendar day and
// one per downloaded file (ModelItemFile.h). A node's children are kept in order and are also
// its QObject children, so a node deletes its children with it; an item's parent node is its
// QObject parent. Used on the user-interface thread only.

#include <QList>
#include <QObject>
#include <QtGlobal>

class QTimeZone;

class ModelItemBase : public QObject {
public:
    enum ItemType { RootItem = 0, DateItem = 1, FileItem = 2 };

    ModelItemBase() = default;
    ~ModelItemBase() override;

    virtual int itemType() const = 0;
    // Siblings are kept from the largest value to the smallest.
    virtual quint64 sortValue() const = 0;

    // Makes this node the item's parent and puts the item before the first child with a
    // smaller value (after those with an equal one); the row it got.
    int append(ModelItemBase *item);
    // The row `append` would give an item of that value.
    int rowFor(quint64 value) const;
    // Makes this node the item's parent and puts the item first; its row, 0.
    int prepend(ModelItemBase *item);
    // Takes the child at the row out of the list and clears its parent; none outside.
    ModelItemBase *takeAt(int row);

    bool isLastChild(const ModelItemBase *item) const;
    const QList<ModelItemBase *> &items() const { return _items; }
    int rowOf(const ModelItemBase *item) const {
        return _items.indexOf(const_cast<ModelItemBase *>(item));
    }
    ModelItemBase *parentItem() const { return static_cast<ModelItemBase *>(parent()); }

private:
    QList<ModelItemBase *> _items;
};

class ModelItemRoot : public ModelItemBase {
public:
    int itemType() const override { return RootItem; }
    quint64 sortValue() const override { return 0; }
};

// One day: `time` is local midnight at its start, in ms since the epoch.
class ModelItemDate : public ModelItemBase {
public:
    explicit ModelItemDate(quint64 time) : _time(time) {}

    int itemType() const override { return DateItem; }
    quint64 sortValue() const override { return _time; }
    quint64 time() const { return _time; }

    // Midnight at the start of the day of a moment (ms since the epoch) in the zone, and a
    // moment up to which every moment is of the same day.
    static quint64 dayOf(quint64 moment, const QTimeZone &zone, quint64 *sameDayUntil = nullptr);

private:
    quint64 _time;
};
