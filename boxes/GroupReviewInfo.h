#pragma once

// The review variant of the group records (boxes/GroupVoteInfo.h): score items in the place
// of options and counts, each member's answer a feedback with a score per item. Scores are
// texts on the wire and stay texts here. A review record has no usability rule: any review the
// server sends becomes one.
//
// User-interface thread only.

#include "boxes/GroupVoteInfo.h"

#include <QList>
#include <QString>

class GroupReviewInfo : public GroupTaskInfo {
    Q_OBJECT

public:
    enum ReviewStatus : int { Running = 0, Closed = 1 };

    struct ScoreItem {
        quint64 itemID = 0;
        QString name;
        QString maxScore;     // the range text, "low-high" as the creating form wrote it
        QString currentScore; // the score given
    };

    struct UserMucReviewResult {
        QString reviewer; // a member's node name
        QString feedback;
        QList<ScoreItem> scoreItemList; // the member's scores, as the server sent them
    };

    struct ReviewResult {
        UserMucReviewResult *myReviewResult = nullptr; // owned; null when not reviewed
        qint32 totalCount = 0;
        QList<UserMucReviewResult *> reviewers;   // owned, in the server's order
        QList<UserMucReviewResult *> unreviewers; // owned, in the group's member order
    };

    explicit GroupReviewInfo(unsigned int reviewID);
    ~GroupReviewInfo() override;
    GroupReviewInfo(const GroupReviewInfo &) = delete;
    GroupReviewInfo &operator=(const GroupReviewInfo &) = delete;

    // "Running", "Closed", or empty for any other value.
    static QString ReviewStatusToString(ReviewStatus status);

    quint32 taskID() const override { return reviewID; }
    int taskStatus() const override { return status; }
    bool hasOwnAnswer() const override { return result.myReviewResult != nullptr; }
    QString attachmentKey(const QString &url) const override;
    QString statusLine() const override;

    quint32 reviewID = 0;
    ReviewStatus status = Running;
    ReviewResult result;
    QList<ScoreItem> scoreItemList; // the items the review asks to score, with their ranges
};
