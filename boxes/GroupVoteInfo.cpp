/*
 * Builds the local keys of poll and review attachments, cancels downloads through those keys, and
 * frees the answer entries a poll record owns.
 */
#include "boxes/GroupVoteInfo.h"

#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "lang/lang.h"

QString voteAttachmentLocalFileKeyFrom(const QString &groupName, unsigned long long voteID,
                                       const QString &url) {
    // All three places are filled in one pass, so a "%1" inside a group name or URL stays as it
    // is.
    return QStringLiteral("groupvote:%1:%2:%3").arg(groupName, QString::number(voteID), url);
}

QString reviewAttachmentLocalFileKeyFrom(const QString &groupName, unsigned long long reviewID,
                                         const QString &url) {
    return QStringLiteral("groupreview:%1:%2:%3").arg(groupName, QString::number(reviewID), url);
}

GroupTaskInfo::~GroupTaskInfo() = default;

void GroupTaskInfo::cancelDownload() {
    for (const AttachmentInfo &attachment : attachmentList) {
        // The key comes from the virtual attachmentKey, so this one loop serves both polls and
        // reviews.
        App::normalFileData(attachmentKey(attachment.url))->cancel(false);
    }
}

GroupVoteInfo::GroupVoteInfo(unsigned int voteID) : voteID(voteID) {}

// Each pointer is deleted once per place it stands in, so an entry must never be shared between
// the own answer and the lists.
GroupVoteInfo::~GroupVoteInfo() {
    delete result.myVotedResult;
    result.myVotedResult = nullptr;
    qDeleteAll(result.pollers);
    qDeleteAll(result.unpollers);
}

QString GroupVoteInfo::VoteStatusToString(VoteStatus status) {
    switch (status) {
    case Running: return lang(lng_group_vote_running);
    case Closed: return lang(lng_group_vote_close);
    }
    return QString();
}

QString GroupVoteInfo::attachmentKey(const QString &url) const {
    return voteAttachmentLocalFileKeyFrom(groupName, voteID, url);
}

QString GroupVoteInfo::statusLine() const {
    QString line = VoteStatusToString(status);
    if (hasOwnAnswer()) line += QStringLiteral("/") + QString(lang(lng_group_vote_done));
    return line;
}
