#pragma once

// Sizes each row of the attention tree by its node's height for the row width, lets the node
// paint itself, and reports once per node, after its first paint, that a readable node (a
// text, picture, card, poll, review, article or share) has been shown.

#include <QStyledItemDelegate>

class HistoryItemBase;

class HistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HistoryDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    static bool readableKind(const HistoryItemBase *item);
    // The size hint of a row changed: the view lays it out again.
    void announceSizeHintChanged(const QModelIndex &index) { emit sizeHintChanged(index); }

signals:
    void itemRead(QString key) const;
};
