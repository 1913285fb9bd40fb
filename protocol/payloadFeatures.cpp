#include "protocol/payloadFeatures.h"

#include <QRegularExpression>

namespace protobuf {

using detail::utf8;

namespace {

// A user name: the letter u followed by digits only (the peer model's rule).
bool isUserName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("\\Au\\d*\\z"));
    return pattern.match(name).hasMatch();
}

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

template <typename Request>
QByteArray innerIdOnly(const QString &innerId) {
    Request request;
    request.set_inner_id(utf8(innerId));
    return base64ByteArrayFrom(&request);
}

} // namespace

// ---- security-key record ----

QByteArray velsk::deleteVelskRequest(const QString &userName) {
    wire::OfVelskDataRequestForQR request;
    request.set_username(utf8(userName));
    return base64ByteArrayFrom(&request);
}

QByteArray velsk::queryVelskRequest(const QString &userName) {
    return deleteVelskRequest(userName);
}

wire::OfVelskDataResponse velsk::queryVelskResponseFrom(const QByteArray &text) {
    return strictFrom<wire::OfVelskDataResponse>(text);
}

// ---- upload token ----

QByteArray uploadVendor::requestUploadToken(const QString &policy, quint64 duration,
                                            const QString &receiver, wire::ChatType type,
                                            quint64 size) {
    wire::GetUploadTokeRequest request;
    request.set_policy(utf8(policy));
    request.set_duration(duration);
    request.set_receiver(utf8(receiver));
    request.set_type(type);
    request.set_size(size);
    return base64ByteArrayFrom(&request);
}

wire::GetUploadToketResponse uploadVendor::requestUploadTokenResponseFrom(const QByteArray &text) {
    return strictFrom<wire::GetUploadToketResponse>(text);
}

// ---- public directory and session files ----

namespace {
QByteArray publicGroupQuery(quint64 index, quint64 count, const QString &filter, bool onlyPublic) {
    wire::PublicMucGetRequest request;
    request.set_index(index);
    request.set_len(count);
    request.set_filter(utf8(filter));
    request.set_checkpublicswitch(onlyPublic);
    return base64ByteArrayFrom(&request);
}
} // namespace

QByteArray publicPeer::queryPublicGroup(quint64 index, quint64 count, const QString &filter) {
    return publicGroupQuery(index, count, filter, true);
}

QByteArray publicPeer::queryGroup(quint64 index, quint64 count, const QString &filter) {
    return publicGroupQuery(index, count, filter, false);
}

QByteArray publicPeer::queryPublicuser(quint64 index, quint64 count, const QString &filter,
                                       bool checkPublicSwitch) {
    wire::PublicUserGetRequest request;
    request.set_index(index);
    request.set_len(count);
    request.set_filter(utf8(filter));
    request.set_checkpublicswitch(checkPublicSwitch);
    return base64ByteArrayFrom(&request);
}

QByteArray publicPeer::querySessionFile(const QString &sessionId, wire::MessageContentType type,
                                        quint64 index, quint64 count, const QString &filter) {
    wire::MessageManagementGetRequest request;
    request.set_sessionid(utf8(sessionId));
    request.set_index(index);
    request.set_len(count);
    request.set_msgtype(type);
    request.set_filter(utf8(filter));
    return base64ByteArrayFrom(&request);
}

wire::PublicMucGetResponse publicPeer::publicGroupResponseFrom(const QByteArray &text) {
    return strictFrom<wire::PublicMucGetResponse>(text);
}

wire::PublicUserGetResponse publicPeer::publicUserResponseFrom(const QByteArray &text) {
    return strictFrom<wire::PublicUserGetResponse>(text);
}

wire::MessageManagementGetResponse
publicPeer::messageManagementGetRequestFrom(const QByteArray &text) {
    return strictFrom<wire::MessageManagementGetResponse>(text);
}

// ---- end of session ----

wire::EndSessionInfo login::EndSessionInfoFrom(const QByteArray &text) {
    return strictFrom<wire::EndSessionInfo>(text);
}

// ---- cloud-folder categories ----

QByteArray OrvoCloud::createCategory(const QString &name, quint64 parentId) {
    wire::TavokDirectoryCreateRequest request;
    request.set_name(utf8(name));
    request.set_parentdirectoryid(parentId);
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::modifyCategory(quint64 categoryId, const QString &name) {
    wire::TavokDirectoryModifyRequest request;
    request.set_directoryid(categoryId);
    request.set_name(utf8(name));
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::deleteCategory(quint64 categoryId) {
    wire::TavokDirectoryDeleteRequest request;
    request.set_directoryid(categoryId);
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::queryCategoryMsg(quint64 categoryId, quint64 index, quint64 count) {
    wire::TavokMessageDirectoryQueryRequest request;
    request.set_directoryid(categoryId);
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::setCategoryMsg(quint64 categoryId, const QVector<quint64> &seqNos) {
    wire::TavokMessageSetRequest request;
    request.set_directoryid(categoryId);
    for (quint64 seqNo : seqNos) request.add_seqnos(seqNo);
    return base64ByteArrayFrom(&request);
}

wire::TavokDirectoryCreateResponse OrvoCloud::createCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryCreateResponse>(text);
}

wire::TavokDirectoryQueryResponse OrvoCloud::queryCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryQueryResponse>(text);
}

wire::TavokDirectoryModifyResponse OrvoCloud::modifyCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryModifyResponse>(text);
}

wire::TavokDirectoryDeleteResponse OrvoCloud::deleteCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryDeleteResponse>(text);
}

wire::TavokMessageDirectoryQueryResponse
OrvoCloud::queryCategoryMsgResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokMessageDirectoryQueryResponse>(text);
}

// ---- department directory ----

QByteArray Department::queryDepartmentPublicUser(quint64 departmentId, quint64 index, quint64 count,
                                                 const QString &) {
    wire::PublicUserDepartmentRequest request;
    request.set_departmentid(departmentId);
    request.set_needdepartmentid(true);
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

wire::PublicUserDepartmentResponse
Department::publicUserDepartmentResponseFrom(const QByteArray &text) {
    return strictFrom<wire::PublicUserDepartmentResponse>(text);
}

// ---- chunk store and file lists ----

QByteArray CloudFS::requestSeaweedfsUploadToken(const QString &sessionId, quint64 size,
                                                wire::ChatType type) {
    wire::GetSeaweedfsUploadTokenRequest request;
    request.set_sessionid(utf8(sessionId));
    request.set_size(size);
    if (type == wire::ChannelChat || type == wire::BotChat) request.set_type(type);
    return base64ByteArrayFrom(&request);
}

QByteArray CloudFS::requestSeaweedfsCapacity(const QString &sessionId) {
    wire::GetSeaweedfsCapacityRequest request;
    request.set_sessionid(utf8(sessionId));
    return base64ByteArrayFrom(&request);
}

QByteArray CloudFS::requestCloudFile(const QString &peerName, quint64 index, quint64 count,
                                     const QString &, wire::ResultSortType sortType) {
    wire::CapacityManagementGetRequest request;
    request.set_name(utf8(peerName));
    request.set_index(index);
    request.set_len(count);
    request.set_type(isUserName(peerName) ? wire::SingleChat : wire::GroupChat);
    request.set_sorttype(sortType);
    return base64ByteArrayFrom(&request);
}

wire::GetSeaweedfsUploadTokenResponse
CloudFS::requestSeaweedfsUploadTokenResponseFrom(const QByteArray &text) {
    return strictFrom<wire::GetSeaweedfsUploadTokenResponse>(text);
}

wire::GetSeaweedfsCapacityResponse
CloudFS::requestSeaweedfsCapacityResponseFrom(const QByteArray &text) {
    return strictFrom<wire::GetSeaweedfsCapacityResponse>(text);
}

wire::CapacityManagementGetResponse CloudFS::requestCloudFileResponseFrom(const QByteArray &text) {
    return strictFrom<wire::CapacityManagementGetResponse>(text);
}

bool CloudFS::seaweedfsUploadPlanFrom(const wire::GetSeaweedfsUploadTokenResponse &response,
                                      SeaweedfsUploadPlan *plan) {
    if (!response.has_result() || response.result().return_code() != 0) return false;
    if (response.fid().empty() || response.publicurl().empty()) return false;
    QStringList chunks;
    chunks.reserve(response.chunkfidlist_size());
    for (const std::string &chunk : response.chunkfidlist()) {
        if (chunk.empty()) return false;
        chunks.append(QString::fromStdString(chunk));
    }
    if (plan) {
        plan->fid = QString::fromStdString(response.fid());
        plan->publicUrl = QString::fromStdString(response.publicurl());
        plan->chunkSize = response.has_chunksize() ? response.chunksize() : 0;
        plan->chunkFids = chunks;
    }
    return true;
}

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

// ---- group video call ----

QByteArray MCU::mcuVideoInviteRequest(const QString &callId, const QString &subject,
                                      const QStringList &members, const QStringList &pushList) {
    wire::McuInviteRequest request;
    request.set_callid(utf8(callId));
    request.set_subject(utf8(subject));
    for (const QString &member : members) request.add_memberlist(utf8(member));
    for (const QString &name : pushList) request.add_pushlist(utf8(name));
    request.set_type(wire::VideoMcu);
    return base64ByteArrayFrom(&request);
}

// ---- channels ----

namespace {
QByteArray channelQuery(const QString &filter, wire::ChannelQueryRequestType type) {
    wire::ChannelQueryRequest request;
    request.set_filter(utf8(filter));
    request.set_query_type(type);
    return base64ByteArrayFrom(&request);
}
QByteArray botQuery(const QString &filter, wire::BotQueryRequestType type) {
    wire::BotQueryRequest request;
    request.set_filter(utf8(filter));
    request.set_query_type(type);
    return base64ByteArrayFrom(&request);
}
} // namespace

QByteArray Channel::searchChannelRequest(const QString &filter, bool exact) {
    return channelQuery(filter, exact ? wire::ExactChannelNameOrId : wire::SubChannelNameOrId);
}

QByteArray Channel::searchChannelByCardRequest(const QString &innerId) {
    return channelQuery(innerId, wire::ChannelInnerIdType);
}

QByteArray Channel::subscribeChannel(const QString &innerId) {
    return innerIdOnly<wire::SubscribeChannelRequest>(innerId);
}

QByteArray Channel::unsubscribeChannel(const QString &innerId) {
    return innerIdOnly<wire::UnSubscribeChannelRequest>(innerId);
}

QByteArray Channel::queryChannelArticleHistoryRequest(const QString &innerId, quint64 index,
                                                      quint64 count) {
    wire::ChannelArticleHistoryQueryRequest request;
    request.set_channel_inner_id(utf8(innerId));
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

QByteArray Channel::queryChannelTopArticleRequest(quint64 index, quint64 count) {
    wire::TopArticleQueryRequest request;
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

wire::ChannelQueryResponse Channel::channelQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChannelQueryResponse>(text);
}

wire::SubscribeChannelResponse Channel::subscribeChannelResponseFrom(const QByteArray &text) {
    return strictFrom<wire::SubscribeChannelResponse>(text);
}

wire::UnSubscribeChannelResponse Channel::unsubscribeChannelResponseFrom(const QByteArray &text) {
    return strictFrom<wire::UnSubscribeChannelResponse>(text);
}

wire::ChannelUnSubscribePrecense Channel::channelUnSubscribePrecenseFrom(const QByteArray &text) {
    return strictFrom<wire::ChannelUnSubscribePrecense>(text);
}

wire::ChannelArticleHistoryQueryResponse
Channel::channelArticleHistoryQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChannelArticleHistoryQueryResponse>(text);
}

wire::TopArticleQueryResponse Channel::channelTopArticleQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::TopArticleQueryResponse>(text);
}

// ---- bots ----

QByteArray Bot::searchBotRequest(const QString &filter, bool exact) {
    return botQuery(filter, exact ? wire::ExactBotNameOrId : wire::SubBotNameOrId);
}

QByteArray Bot::searchBotByCardRequest(const QString &innerId) {
    return botQuery(innerId, wire::BotInnerIdType);
}

QByteArray Bot::subscribeBot(const QString &innerId) {
    return innerIdOnly<wire::SubscribeBotRequest>(innerId);
}

QByteArray Bot::unsubscribeBot(const QString &innerId) {
    return innerIdOnly<wire::UnSubscribeBotRequest>(innerId);
}

QByteArray Bot::allBotsInfoSyncRequest(const QList<QSharedPointer<LocalBotInfo>> &bots) {
    wire::AllBotsInfoSyncRequest request;
    for (const QSharedPointer<LocalBotInfo> &bot : bots) {
        if (!bot) continue;
        wire::BotSyncInfo *info = request.add_mybot();
        info->set_inner_id(utf8(bot->innerID));
        info->set_versioncode(bot->versionCode);
    }
    return base64ByteArrayFrom(&request);
}

wire::AllBotsInfoSyncResponse Bot::allBotsInfoSyncResponse(const QByteArray &text) {
    return tolerantFrom<wire::AllBotsInfoSyncResponse>(text);
}

wire::BotQueryResponse Bot::botQueryResponse(const QByteArray &text) {
    return tolerantFrom<wire::BotQueryResponse>(text);
}

wire::SubscribeBotResponse Bot::subscribeBotResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::SubscribeBotResponse>(text);
}

wire::UnSubscribeBotResponse Bot::unSubscribeBotResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::UnSubscribeBotResponse>(text);
}

wire::BotInfoUpdatePresence Bot::botInfoUpdatePresence(const QByteArray &text) {
    return tolerantFrom<wire::BotInfoUpdatePresence>(text);
}

wire::BotSubscribePresence Bot::botSubscribePresence(const QByteArray &text) {
    return tolerantFrom<wire::BotSubscribePresence>(text);
}

wire::BotUnSubscribePresence Bot::botUnSubscribePresence(const QByteArray &text) {
    return tolerantFrom<wire::BotUnSubscribePresence>(text);
}

// ---- workspace ----

QByteArray Workspace::getWorkspaceRequest() {
    wire::ExternalApplicationsRequest request;
    request.set_app_plt(wire::OSX);
    return base64ByteArrayFrom(&request);
}

wire::ExternalApplicationsResponse Workspace::getWorkspaceResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ExternalApplicationsResponse>(text);
}

} // namespace protobuf
