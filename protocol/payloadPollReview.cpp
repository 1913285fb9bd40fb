#include "protocol/payloadPollReview.h"

namespace protobuf {

using detail::utf8;

namespace {

template <typename List>
void addAttachments(List *list, const QList<AttachmentPair> &attachments,
                    const char *fallbackName) {
    for (const AttachmentPair &attachment : attachments) {
        if (attachment.second.isEmpty()) continue;
        wire::AttachmentInfo *info = list->Add();
        info->set_attachment_url(utf8(attachment.second));
        info->set_attachment_name(attachment.first.isEmpty() ? std::string(fallbackName)
                                                             : utf8(attachment.first));
    }
}

template <typename Request>
QByteArray groupAndId(const QString &group, quint64 id, void (Request::*setId)(uint64_t)) {
    Request request;
    request.set_mucroomname(utf8(group));
    (request.*setId)(id);
    return base64ByteArrayFrom(&request);
}

template <typename Request>
QByteArray groupOnly(const QString &group) {
    Request request;
    request.set_mucroomname(utf8(group));
    return base64ByteArrayFrom(&request);
}

} // namespace

// ---- polls ----

QByteArray Vote::createGroupVoteRequest(const QString &group, const QString &subject,
                                        const QStringList &options, quint32 maxChoices,
                                        const QList<AttachmentPair> &attachments,
                                        wire::VisiblePersonnel visible) {
    wire::MucVoteCreateRequest request;
    request.set_mucroomname(utf8(group));
    request.set_subject(utf8(subject));
    for (const QString &option : options) request.add_option_list(utf8(option));
    request.set_max_user_option_count(maxChoices);
    request.set_visible_personnel(visible);
    addAttachments(request.mutable_attachment_list(), attachments, "votefile");
    return base64ByteArrayFrom(&request);
}

QByteArray Vote::queryGroupVoteListRequest(const QString &group) {
    return groupOnly<wire::MucVoteInfoListRequest>(group);
}

QByteArray Vote::queryGroupVoteRequest(const QString &group, quint64 voteId) {
    return groupAndId<wire::MucVoteInfoQueryRequest>(
        group, voteId, &wire::MucVoteInfoQueryRequest::set_muc_vote_id);
}

QByteArray Vote::pollerVoteRequest(const QString &group, quint64 voteId, const QString &voter,
                                   const QList<quint32> &optionIndexes, const QString &feedback) {
    wire::MucVoteRequest request;
    request.set_mucroomname(utf8(group));
    request.set_muc_vote_id(voteId);
    wire::UserMucVoteResult *result = request.mutable_my_voted_result();
    result->set_voter(utf8(voter));
    for (quint32 index : optionIndexes) result->add_option_index(index);
    if (!feedback.isEmpty()) result->set_feedback(utf8(feedback));
    return base64ByteArrayFrom(&request);
}

QByteArray Vote::closeVoteRequest(const QString &group, quint64 voteId) {
    return groupAndId<wire::MucVoteCloseRequest>(group, voteId,
                                                 &wire::MucVoteCloseRequest::set_muc_vote_id);
}

QByteArray Vote::deleteVoteRequest(const QString &group, quint64 voteId) {
    return groupAndId<wire::MucVoteDeleteRequest>(group, voteId,
                                                  &wire::MucVoteDeleteRequest::set_muc_vote_id);
}

wire::MucVoteMessageInfo Vote::groupVoteMessageInfoFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteMessageInfo>(text);
}

wire::MucVoteCreateResponse Vote::createGroupVoteResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteCreateResponse>(text);
}

wire::MucVoteInfoListResponse Vote::queryGroupVoteListResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteInfoListResponse>(text);
}

wire::MucVoteInfoQueryResponse Vote::queryGroupVoteResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteInfoQueryResponse>(text);
}

wire::MucVoteResponse Vote::pollerVoteResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteResponse>(text);
}

wire::MucVoteCloseResponse Vote::closeVoteResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteCloseResponse>(text);
}

wire::MucVoteDeleteResponse Vote::deleteVoteResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucVoteDeleteResponse>(text);
}

// ---- reviews ----

QByteArray Review::createGroupReviewRequest(const QString &group, const QString &subject,
                                            const QList<AttachmentPair> &attachments,
                                            wire::VisiblePersonnel visible,
                                            const QList<ItemPair> &items) {
    wire::MucReviewCreateRequest request;
    request.set_mucroomname(utf8(group));
    request.set_subject(utf8(subject));
    addAttachments(request.mutable_attachment_list(), attachments, "reviewfile");
    quint64 position = 0;
    for (const ItemPair &item : items) {
        wire::MucReviewItem *entry = request.add_muc_review_item_list();
        entry->set_item_id(position++);
        entry->set_name(utf8(item.first));
        entry->set_max_score(utf8(item.second));
    }
    request.set_visible_personnel(visible);
    return base64ByteArrayFrom(&request);
}

QByteArray Review::queryGroupReviewListRequest(const QString &group) {
    return groupOnly<wire::MucReviewInfoListRequest>(group);
}

QByteArray Review::queryGroupReviewRequest(const QString &group, quint64 reviewId) {
    return groupAndId<wire::MucReviewInfoQueryRequest>(
        group, reviewId, &wire::MucReviewInfoQueryRequest::set_muc_review_id);
}

QByteArray Review::reviewerReviewRequest(const QString &group, quint64 reviewId,
                                         const QString &reviewer, const QString &feedback,
                                         const QList<ScorePair> &scores) {
    wire::MucReviewRequest request;
    request.set_mucroomname(utf8(group));
    request.set_muc_review_id(reviewId);
    wire::UserMucReviewResult *result = request.mutable_my_reviewed_result();
    result->set_reviewer(utf8(reviewer));
    result->set_feedback(utf8(feedback));
    for (const ScorePair &score : scores) {
        wire::MucReviewItem *item = result->add_muc_review_item_list();
        item->set_item_id(score.first);
        item->set_current_score(utf8(score.second));
    }
    return base64ByteArrayFrom(&request);
}

QByteArray Review::closeReviewRequest(const QString &group, quint64 reviewId) {
    return groupAndId<wire::MucReviewCloseRequest>(group, reviewId,
                                                   &wire::MucReviewCloseRequest::set_muc_review_id);
}

QByteArray Review::deleteReviewRequest(const QString &group, quint64 reviewId) {
    return groupAndId<wire::MucReviewDeleteRequest>(
        group, reviewId, &wire::MucReviewDeleteRequest::set_muc_review_id);
}

wire::MucReviewMessageInfo Review::groupReviewMessageInfoFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewMessageInfo>(text);
}

wire::MucReviewCreateResponse Review::createGroupReviewResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewCreateResponse>(text);
}

wire::MucReviewInfoListResponse Review::queryGroupReviewListResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewInfoListResponse>(text);
}

wire::MucReviewInfoQueryResponse Review::queryGroupReviewResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewInfoQueryResponse>(text);
}

wire::MucReviewResponse Review::reviewerReviewResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewResponse>(text);
}

wire::MucReviewCloseResponse Review::closeReviewResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewCloseResponse>(text);
}

wire::MucReviewDeleteResponse Review::deleteReviewResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucReviewDeleteResponse>(text);
}

} // namespace protobuf
