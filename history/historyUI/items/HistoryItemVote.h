#pragma once

// The bubble of a group poll announcement: the poll logo, the subject beside it and, as far
// as room is left, the first two options ("Option 1", "Option 2" when the content has none);
// a click on the row opens the group's poll window at this poll. The row is taller than the
// bubble by the poll's own margins.

#include "history/historyUI/items/HistoryItemGroupCardBase.h"

class HistoryItemVote : public HistoryItemGroupCardBase {
    Q_OBJECT

public:
    HistoryItemVote(QString key, QObject *parent);

    HistoryItemType itemType() const override { return ItemVote; }
    void setContent(QString group, QString content);
    QString option1() const { return _option1Text.original(); }
    QString option2() const { return _option2Text.original(); }
    int subjectLines() const { return _subjectLines; }

protected:
    TextLinkPtr makeLink(const QString &group, qint64 id) const override;
    QPixmap logo() const override;
    void paintUnderSubject(QPainter *painter, int x, int y, int width) override;
    void updateHeight() override;

private:
    int _subjectLines = 0;
    Text _option1Text;
    Text _option2Text;
};
