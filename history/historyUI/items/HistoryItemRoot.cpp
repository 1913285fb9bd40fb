/*
 * Gives the tree a root under one fixed key that takes no height at any width and paints nothing.
 */
#include "history/historyUI/items/HistoryItemRoot.h"

const QString HistoryItemRoot::RootKey = QStringLiteral("HistoryItemRootKey");

HistoryItemRoot::HistoryItemRoot(QObject *parent) : HistoryItemBase(RootKey, parent) {}

int HistoryItemRoot::heightByWidth(int width) {
    Q_UNUSED(width);
    return 0;
}

void HistoryItemRoot::paint(QPainter *painter, const PaintOption &option) {
    Q_UNUSED(painter);
    Q_UNUSED(option);
}
