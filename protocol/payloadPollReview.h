#pragma once

// Payloads of group polls and reviews, and the poll and review cards carried in messages.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted.

#include "protocol/protobufLayer.h"
#include "protocol/wire/common.pb.h"
#include "protocol/wire/pollReview.pb.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace protobuf {

// (name, URL) of a file attached to a poll or a review.
using AttachmentPair = QPair<QString, QString>;

namespace Vote {
// {mucroomname, subject, option_list, max_user_option_count, attachment_list,
// visible_personnel}; attachments without URL are skipped, unnamed ones are "votefile"
QByteArray createGroupVoteRequest(const QString &group, const QString &subject,
                                  const QStringList &options, quint32 maxChoices,
                                  const QList<AttachmentPair> &attachments,
                                  wire::VisiblePersonnel visible);
QByteArray queryGroupVoteListRequest(const QString &group); // {mucroomname}
QByteArray queryGroupVoteRequest(const QString &group,
                                 quint64 voteId); // {mucroomname, muc_vote_id}
// {mucroomname, muc_vote_id, my_voted_result{voter, option_index, feedback when not empty}}
QByteArray pollerVoteRequest(const QString &group, quint64 voteId, const QString &voter,
                             const QList<quint32> &optionIndexes, const QString &feedback);
QByteArray closeVoteRequest(const QString &group, quint64 voteId);
QByteArray deleteVoteRequest(const QString &group, quint64 voteId);
// All strict. The close reply of reviews is read with closeVoteResponseFrom.
wire::MucVoteMessageInfo groupVoteMessageInfoFrom(const QByteArray &text);
wire::MucVoteCreateResponse createGroupVoteResponseFrom(const QByteArray &text);
wire::MucVoteInfoListResponse queryGroupVoteListResponseFrom(const QByteArray &text);
wire::MucVoteInfoQueryResponse queryGroupVoteResponseFrom(const QByteArray &text);
wire::MucVoteResponse pollerVoteResponseFrom(const QByteArray &text);
wire::MucVoteCloseResponse closeVoteResponseFrom(const QByteArray &text);
wire::MucVoteDeleteResponse deleteVoteResponseFrom(const QByteArray &text);
} // namespace Vote

namespace Review {
// (name, maximum score) of an item of a new review.
using ItemPair = QPair<QString, QString>;
// (item id, score text) of a review answer.
using ScorePair = QPair<quint64, QString>;

// {mucroomname, subject, attachment_list, muc_review_item_list{item_id = position, name,
// max_score}, visible_personnel}; unnamed attachments are "reviewfile"
QByteArray createGroupReviewRequest(const QString &group, const QString &subject,
                                    const QList<AttachmentPair> &attachments,
                                    wire::VisiblePersonnel visible, const QList<ItemPair> &items);
QByteArray queryGroupReviewListRequest(const QString &group);
QByteArray queryGroupReviewRequest(const QString &group, quint64 reviewId);
// {mucroomname, muc_review_id, my_reviewed_result{reviewer, feedback (always),
// muc_review_item_list{item_id, current_score}}}
QByteArray reviewerReviewRequest(const QString &group, quint64 reviewId, const QString &reviewer,
                                 const QString &feedback, const QList<ScorePair> &scores);
QByteArray closeReviewRequest(const QString &group, quint64 reviewId);
QByteArray deleteReviewRequest(const QString &group, quint64 reviewId);
// All strict.
wire::MucReviewMessageInfo groupReviewMessageInfoFrom(const QByteArray &text);
wire::MucReviewCreateResponse createGroupReviewResponseFrom(const QByteArray &text);
wire::MucReviewInfoListResponse queryGroupReviewListResponseFrom(const QByteArray &text);
wire::MucReviewInfoQueryResponse queryGroupReviewResponseFrom(const QByteArray &text);
wire::MucReviewResponse reviewerReviewResponseFrom(const QByteArray &text);
// The close reply; it carries only `result`, so Vote::closeVoteResponseFrom reads the same.
wire::MucReviewCloseResponse closeReviewResponseFrom(const QByteArray &text);
wire::MucReviewDeleteResponse deleteReviewResponseFrom(const QByteArray &text);
} // namespace Review

} // namespace protobuf
