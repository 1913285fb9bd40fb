#pragma once

// The group review window: the poll window's frame (boxes/GroupTaskBox.h) over reviews. The
// review form follows the outcome of its own creations and queries each new review, whose
// answer puts it on top of this window's list.
//
// User-interface thread only.

#include "boxes/GroupTaskBox.h"

#include <QList>
#include <QString>

namespace wire {
class MucReviewInfo;
}

class GroupReviewBox : public GroupTaskBox {
    Q_OBJECT

public:
    GroupReviewBox(const QString &group, unsigned long long reviewId);

    void showNextReview() { showNextTask(); }
    void showPreReview() { showPreviousTask(); }

public slots:
    void onQueryGroupReviewListResult(bool ok, QString group, QList<wire::MucReviewInfo *> *list,
                                      QString info);
    void onQueryGroupReviewResult(bool ok, QString group, void *record, QString info);
    void onSubmitGroupReviewResult(bool ok, QString group, unsigned long long reviewId,
                                   QString info, int code);
    void onCloseGroupReviewResult(bool ok, QString group, unsigned long long reviewId,
                                  QString info);
    void onDeleteGroupReviewResult(bool ok, QString group, unsigned long long reviewId,
                                   QString info);
};
