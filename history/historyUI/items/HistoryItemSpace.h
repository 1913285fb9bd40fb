#pragma once

// An empty row of fixed height at the head or the tail of the attention tree.

#include "history/historyUI/items/HistoryItemBase.h"

class HistoryItemSpace : public HistoryItemBase {
    Q_OBJECT

public:
    // %1 the timestamp, %2 the height at construction.
    static const QString SpaceKey;

    HistoryItemSpace(unsigned long long timestamp, int height, QObject *parent);

    HistoryItemType itemType() const override { return ItemSpace; }
    unsigned long long timestampToCompare() override { return _timestamp; }
    int heightByWidth(int width) override;
    void paint(QPainter *painter, const PaintOption &option) override;

    // At least 1; heightChanged only when the height changes.
    void resetHeight(int height);

private:
    unsigned long long _timestamp = 0;
    int _height = 0;
};
