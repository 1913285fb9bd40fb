#pragma once

// The bubble of a group review announcement: the review logo, the subject beside it, a click
// on the row opens the group's review window at this review.

#include "history/historyUI/items/HistoryItemGroupCardBase.h"

class HistoryItemReview : public HistoryItemGroupCardBase {
    Q_OBJECT

public:
    HistoryItemReview(QString key, QObject *parent);

    HistoryItemType itemType() const override { return ItemReview; }
    void setContent(QString group, QString content);

protected:
    TextLinkPtr makeLink(const QString &group, qint64 id) const override;
    QPixmap logo() const override;
};
