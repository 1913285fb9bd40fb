#pragma once

// The invisible root of the attention tree: the day separators and spacers hang under it.

#include "history/historyUI/items/HistoryItemBase.h"

class HistoryItemRoot : public HistoryItemBase {
    Q_OBJECT

public:
    static const QString RootKey;

    explicit HistoryItemRoot(QObject *parent);

    HistoryItemType itemType() const override { return ItemRoot; }
    unsigned long long timestampToCompare() override { return 0; }
    int heightByWidth(int width) override;
    void paint(QPainter *painter, const PaintOption &option) override;
};
