#pragma once

// Payloads of the feature areas: security-key record, upload tokens, public directory
// and session files, end-of-session reason, cloud-folder categories, department
// directory, chunk-store plans and file lists, polls, reviews, group video call,
// channels, bots and workspace applications.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted per area.

#include "protocol/protobufLayer.h"
#include "protocol/tessaly.pb.h"

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

namespace protobuf {

// (name, URL) of a file attached to a poll or a review.
using AttachmentPair = QPair<QString, QString>;

namespace velsk {
QByteArray deleteVelskRequest(const QString &userName);                   // {username}
QByteArray queryVelskRequest(const QString &userName);                    // same text
wire::OfVelskDataResponse queryVelskResponseFrom(const QByteArray &text); // strict
} // namespace velsk

namespace uploadVendor {
// {policy, duration, receiver, type, size}
QByteArray requestUploadToken(const QString &policy, quint64 duration, const QString &receiver,
                              wire::ChatType type, quint64 size);
wire::GetUploadToketResponse requestUploadTokenResponseFrom(const QByteArray &text); // strict
} // namespace uploadVendor

namespace publicPeer {
// {index, len, filter, checkPublicSwitch = true}; the filter is written also when empty
QByteArray queryPublicGroup(quint64 index, quint64 count, const QString &filter);
// the same with checkPublicSwitch = false
QByteArray queryGroup(quint64 index, quint64 count, const QString &filter);
// {index, len, filter, checkPublicSwitch}
QByteArray queryPublicuser(quint64 index, quint64 count, const QString &filter,
                           bool checkPublicSwitch);
// {sessionId, index, len, msgtype, filter}
QByteArray querySessionFile(const QString &sessionId, wire::MessageContentType type, quint64 index,
                            quint64 count, const QString &filter);
wire::PublicMucGetResponse publicGroupResponseFrom(const QByteArray &text); // strict
wire::PublicUserGetResponse publicUserResponseFrom(const QByteArray &text); // strict
// The reply to querySessionFile, despite the name; strict.
wire::MessageManagementGetResponse messageManagementGetRequestFrom(const QByteArray &text);
} // namespace publicPeer

namespace login {
wire::EndSessionInfo EndSessionInfoFrom(const QByteArray &text); // strict
} // namespace login

namespace OrvoCloud {
// {name, parentDirectoryId} (the parent always written, 0 included)
QByteArray createCategory(const QString &name, quint64 parentId);
QByteArray modifyCategory(quint64 categoryId, const QString &name); // {directoryId, name}
QByteArray deleteCategory(quint64 categoryId);                      // {directoryId}
// {directoryId, index, len}
QByteArray queryCategoryMsg(quint64 categoryId, quint64 index, quint64 count);
// {directoryId, seqNos} in vector order
QByteArray setCategoryMsg(quint64 categoryId, const QVector<quint64> &seqNos);
// All strict. The reply to setCategoryMsg is read with modifyCategoryResponseFrom.
wire::TavokDirectoryCreateResponse createCategoryResponseFrom(const QByteArray &text);
wire::TavokDirectoryQueryResponse queryCategoryResponseFrom(const QByteArray &text);
wire::TavokDirectoryModifyResponse modifyCategoryResponseFrom(const QByteArray &text);
wire::TavokDirectoryDeleteResponse deleteCategoryResponseFrom(const QByteArray &text);
wire::TavokMessageDirectoryQueryResponse queryCategoryMsgResponseFrom(const QByteArray &text);
} // namespace OrvoCloud

namespace Department {
// {departmentId, needDepartmentId = true, index, len}. The request has no field for the
// filter text: callers may pass it, it is not sent.
QByteArray queryDepartmentPublicUser(quint64 departmentId, quint64 index, quint64 count,
                                     const QString &filter = QString());
wire::PublicUserDepartmentResponse
publicUserDepartmentResponseFrom(const QByteArray &text); // strict
} // namespace Department

namespace CloudFS {
// {sessionId, size}, plus type only for ChannelChat and BotChat
QByteArray requestSeaweedfsUploadToken(const QString &sessionId, quint64 size, wire::ChatType type);
QByteArray requestSeaweedfsCapacity(const QString &sessionId); // {sessionId}
// {name, index, len, type, sortType}: type SingleChat for a user name ("u" and digits),
// GroupChat otherwise. The filter text is not sent (the server's filter field of this
// request is left unused).
QByteArray requestCloudFile(const QString &peerName, quint64 index, quint64 count,
                            const QString &filter, wire::ResultSortType sortType);
// All strict.
wire::GetSeaweedfsUploadTokenResponse
requestSeaweedfsUploadTokenResponseFrom(const QByteArray &text);
wire::GetSeaweedfsCapacityResponse requestSeaweedfsCapacityResponseFrom(const QByteArray &text);
wire::CapacityManagementGetResponse requestCloudFileResponseFrom(const QByteArray &text);

// A chunk-store upload plan that can be used as it is.
struct SeaweedfsUploadPlan {
    QString fid;
    QString publicUrl;
    quint64 chunkSize = 0; // 0 when the reply has none
    QStringList chunkFids; // in upload order
};

// Checks an upload-plan reply: true, with the plan filled, only when `result` is present
// with return code 0, fid and publicUrl are not empty and no chunk entry is empty. A plan
// with an empty chunk entry is refused rather than compacted: dropping the entry would
// shift every later chunk to the wrong position and corrupt the upload.
bool seaweedfsUploadPlanFrom(const wire::GetSeaweedfsUploadTokenResponse &response,
                             SeaweedfsUploadPlan *plan);
} // namespace CloudFS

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

namespace MCU {
// {callId, subject, memberlist, pushlist, type = VideoMcu}
QByteArray mcuVideoInviteRequest(const QString &callId, const QString &subject,
                                 const QStringList &members, const QStringList &pushList);
} // namespace MCU

namespace Channel {
// {filter, query_type}: ExactChannelNameOrId when exact, else SubChannelNameOrId
QByteArray searchChannelRequest(const QString &filter, bool exact);
// {filter = inner id, query_type = ChannelInnerIdType}
QByteArray searchChannelByCardRequest(const QString &innerId);
QByteArray subscribeChannel(const QString &innerId);   // {inner_id}
QByteArray unsubscribeChannel(const QString &innerId); // {inner_id}
QByteArray queryChannelArticleHistoryRequest(const QString &innerId, quint64 index, quint64 count);
QByteArray queryChannelTopArticleRequest(quint64 index, quint64 count);
wire::ChannelQueryResponse channelQueryResponseFrom(const QByteArray &text);             // tolerant
wire::SubscribeChannelResponse subscribeChannelResponseFrom(const QByteArray &text);     // strict
wire::UnSubscribeChannelResponse unsubscribeChannelResponseFrom(const QByteArray &text); // strict
// The payload of the channel-subscribed push; strict.
wire::ChannelUnSubscribePrecense channelUnSubscribePrecenseFrom(const QByteArray &text);
wire::ChannelArticleHistoryQueryResponse
channelArticleHistoryQueryResponseFrom(const QByteArray &text); // tolerant
wire::TopArticleQueryResponse
channelTopArticleQueryResponseFrom(const QByteArray &text); // tolerant
} // namespace Channel

namespace Bot {
// One bot the client already knows, for the bot sync.
struct LocalBotInfo {
    quint64 versionCode = 0;
    QString innerID;
};

QByteArray searchBotRequest(const QString &filter, bool exact);
QByteArray searchBotByCardRequest(const QString &innerId);
QByteArray subscribeBot(const QString &innerId);
QByteArray unsubscribeBot(const QString &innerId);
// {myBot: one BotSyncInfo{versioncode, inner_id} per entry, in order}; null entries skipped
QByteArray allBotsInfoSyncRequest(const QList<QSharedPointer<LocalBotInfo>> &bots);
// All tolerant.
wire::AllBotsInfoSyncResponse allBotsInfoSyncResponse(const QByteArray &text);
wire::BotQueryResponse botQueryResponse(const QByteArray &text);
wire::SubscribeBotResponse subscribeBotResponseFrom(const QByteArray &text);
wire::UnSubscribeBotResponse unSubscribeBotResponseFrom(const QByteArray &text);
wire::BotInfoUpdatePresence botInfoUpdatePresence(const QByteArray &text);
wire::BotSubscribePresence botSubscribePresence(const QByteArray &text);
wire::BotUnSubscribePresence botUnSubscribePresence(const QByteArray &text);
} // namespace Bot

namespace Workspace {
QByteArray getWorkspaceRequest(); // {app_plt = OSX}
wire::ExternalApplicationsResponse getWorkspaceResponseFrom(const QByteArray &text); // tolerant
} // namespace Workspace

} // namespace protobuf
