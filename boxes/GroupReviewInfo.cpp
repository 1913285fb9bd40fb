/*
 * Frees the answers a review record owns and builds its status text and attachment keys.
 */
#include "boxes/GroupReviewInfo.h"

#include "lang/lang.h"

GroupReviewInfo::GroupReviewInfo(unsigned int reviewID) : reviewID(reviewID) {}

// The own answer and the list entries must be separate objects, since one held in two places would
// be deleted twice.
GroupReviewInfo::~GroupReviewInfo() {
    delete result.myReviewResult;
    result.myReviewResult = nullptr;
    qDeleteAll(result.reviewers);
    qDeleteAll(result.unreviewers);
}

QString GroupReviewInfo::ReviewStatusToString(ReviewStatus status) {
    switch (status) {
    case Running: return lang(lng_group_review_running);
    case Closed: return lang(lng_group_review_close);
    }
    return QString();
}

QString GroupReviewInfo::attachmentKey(const QString &url) const {
    return reviewAttachmentLocalFileKeyFrom(groupName, reviewID, url);
}

// A closed review that the user answered shows both words joined by a slash.
QString GroupReviewInfo::statusLine() const {
    QString line = ReviewStatusToString(status);
    if (hasOwnAnswer()) line += QStringLiteral("/") + QString(lang(lng_group_review_done));
    return line;
}
