#pragma once

// A tip line of the attention tree (someone joined, a message was withdrawn …): a centred
// service pill with the tip's text, wrapped in the row's width.

#include "history/historyUI/items/HistoryItemBase.h"
#include "ui/text/text.h"

#include <QSize>

class HistoryItemTip : public HistoryItemBase {
    Q_OBJECT

public:
    HistoryItemTip(QString content, QString key, unsigned long long timestamp, QObject *parent);

    HistoryItemType itemType() const override { return ItemTip; }
    unsigned long long timestampToCompare() override { return _timestamp; }
    QString content() const { return _content; }
    // 0 or less, or the laid-out width: the stored height. Otherwise lays out again and
    // emits heightChanged when the height changed.
    int heightByWidth(int width) override;
    void paint(QPainter *painter, const PaintOption &option) override;

    QSize boxSize() const { return _boxSize; }

private:
    void _updateBubleSize();

    QString _content;
    unsigned long long _timestamp = 0;
    int _width = 0;
    int _height = 0;
    QSize _boxSize;
    int _contentWidth = 0;
    Text _text;
};
