/*
 * Backs a blank spacer row: the height is stored, not worked out from the width, and paint draws
 * nothing.
 */
#include "history/historyUI/items/HistoryItemSpace.h"

const QString HistoryItemSpace::SpaceKey = QStringLiteral("HistoryItemSpaceKey:%1:%2");

HistoryItemSpace::HistoryItemSpace(unsigned long long timestamp, int height, QObject *parent)
    : HistoryItemBase(SpaceKey.arg(timestamp).arg(height), parent),
      _timestamp(timestamp),
      _height(height) {}

int HistoryItemSpace::heightByWidth(int width) {
    Q_UNUSED(width);
    return _height;
}

void HistoryItemSpace::paint(QPainter *painter, const PaintOption &option) {
    Q_UNUSED(painter);
    Q_UNUSED(option);
}

void HistoryItemSpace::resetHeight(int height) {
    // A request for 0 or -5 becomes 1, so a row already 1 high emits nothing.
    const int h = qMax(1, height);
    if (h == _height) return;
    _height = h;
    emit heightChanged(this);
}
