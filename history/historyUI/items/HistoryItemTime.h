#pragma once

// The day separator of the attention tree: the parent row of one local day's messages, a
// centred service pill with the day's date.

#include "history/historyUI/items/HistoryItemBase.h"
#include "ui/text/text.h"

#include <QSize>

class HistoryItemTime : public HistoryItemBase {
    Q_OBJECT

public:
    // %1 the day's start in milliseconds since the epoch.
    static const QString DateKeyPrefix;

    HistoryItemTime(unsigned long long dayTimestamp, QObject *parent);

    HistoryItemType itemType() const override { return ItemTime; }
    unsigned long long timestampToCompare() override { return _dayTimestamp; }
    // The height does not depend on the width; no heightChanged.
    int heightByWidth(int width) override;
    void paint(QPainter *painter, const PaintOption &option) override;

    QString dayText() const { return _dayText; }

private:
    void _updateHeight();

    unsigned long long _dayTimestamp = 0;
    int _width = 0;
    int _height = 0;
    QString _dayText;
    Text _text;
    QSize _boxSize;
};
