// The session manager's side of group reviews: create one, list a group's, fetch one,
// submit the own scores, close and delete. The manager keeps nothing of reviews; it hands
// the server's records to the review window for the length of one signal.

#include "session/login/XmppManager.h"

#include "protocol/PollReviewIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadPollReview.h"
#include "session/login/sessionstate.h"
#include "session/ops/GroupRecordReplies.h"

#include <memory>

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 3;
// The review id of a failed creation.
constexpr qulonglong kNoReview = ~qulonglong(0);

const QString kCreate = QStringLiteral("create group review");
const QString kList = QStringLiteral("query group review list");
const QString kQuery = QStringLiteral("query group review");
const QString kSubmit = QStringLiteral("submit group review");
const QString kClose = QStringLiteral("close group review");
const QString kDelete = QStringLiteral("delete group review");

} // namespace

QString XmppManager::createGroupReview(const QString &groupName, const QString &subject,
                                       QList<QPair<QString, QString>> attachments,
                                       quint32 visibility,
                                       const QList<QPair<QString, QString>> &items) {
    if (!connectedElseLog(this, disconnectLine(kCreate))) return QString();
    // The schema knows three audiences; any other value would make the server's parse of
    // the whole request fail, so it is refused here with a line of its own.
    if (!wire::VisiblePersonnel_IsValid(int(visibility))) {
        LOG_W(QStringLiteral("create group review failed! visibility %1 unknown").arg(visibility));
        return QString();
    }
    return sendPayloadIq(
        m_iqManager, new CreateGroupReview(groupName),
        protobuf::Review::createGroupReviewRequest(groupName, subject, attachments,
                                                   wire::VisiblePersonnel(visibility), items),
        resultCallback(&XmppManager::onCreateReviewResult), kWait, kTries);
}

void XmppManager::onCreateReviewResult(XmppResult result, JxStanza *stanza) {
    wire::MucReviewCreateResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<CreateGroupReview>(result, stanza, kCreate, RefusalLine::Plain,
                                                       &response, &reply);
    if (!iq) return;
    const qulonglong reviewID = reply.ok() ? response.muc_review_id() : kNoReview;
    emit createReviewResult(reply.ok(), iq->groupName(), iq->id(), reviewID, reply.text);
}

QString XmppManager::queryAllGroupReview(const QString &groupName) {
    if (!connectedElseLog(this, disconnectLine(kList))) return QString();
    return sendPayloadIq(m_iqManager, new QueryGroupReviewList(groupName),
                         protobuf::Review::queryGroupReviewListRequest(groupName),
                         resultCallback(&XmppManager::onQueryGroupReviewListResult), kWait, kTries);
}

void XmppManager::onQueryGroupReviewListResult(XmppResult result, JxStanza *stanza) {
    wire::MucReviewInfoListResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<QueryGroupReviewList>(result, stanza, kList, RefusalLine::Plain,
                                                          &response, &reply);
    if (!iq) return;
    RecordCopies<wire::MucReviewInfo> copies(response.muc_review_list());
    emit queryGroupReviewListResult(reply.ok(), iq->groupName(),
                                    reply.ok() ? copies.list() : nullptr, reply.text);
}

QString XmppManager::queryGroupReview(const QString &groupName, quint32 reviewID) {
    if (!connectedElseLog(this, disconnectLine(kQuery))) return QString();
    return sendPayloadIq(m_iqManager, new QueryGroupReview(groupName, reviewID),
                         protobuf::Review::queryGroupReviewRequest(groupName, reviewID),
                         resultCallback(&XmppManager::onQueryGroupReviewResult), kWait, kTries);
}

void XmppManager::onQueryGroupReviewResult(XmppResult result, JxStanza *stanza) {
    wire::MucReviewInfoQueryResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<QueryGroupReview>(result, stanza, kQuery, RefusalLine::Plain,
                                                      &response, &reply);
    if (!iq) return;
    std::unique_ptr<wire::MucReviewInfo> rinfo;
    if (reply.ok() && response.has_muc_review_info())
        rinfo = std::make_unique<wire::MucReviewInfo>(response.muc_review_info());
    emit queryGroupReviewResult(reply.ok(), iq->groupName(), rinfo.get(), reply.text);
}

QString XmppManager::groupReviewSubmit(const QString &groupName, quint32 reviewID,
                                       const QString &feedback,
                                       const QList<QPair<qulonglong, QString>> &scores) {
    if (!connectedElseLog(this, disconnectLine(kSubmit))) return QString();
    return sendPayloadIq(
        m_iqManager, new SubmitGroupReview(groupName, reviewID),
        protobuf::Review::reviewerReviewRequest(groupName, reviewID, selfName(), feedback, scores),
        resultCallback(&XmppManager::onSubmitGroupReviewResult), kWait, kTries);
}

void XmppManager::onSubmitGroupReviewResult(XmppResult result, JxStanza *stanza) {
    wire::MucReviewResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<SubmitGroupReview>(result, stanza, kSubmit,
                                                       RefusalLine::WithCode, &response, &reply);
    if (!iq) return;
    emit submitGroupReviewResult(reply.ok(), iq->groupName(), iq->reviewID(), reply.text,
                                 int(reply.code));
}

QString XmppManager::closeGroupReview(const QString &groupName, quint32 reviewID) {
    if (!connectedElseLog(this, disconnectLine(kClose))) return QString();
    return sendPayloadIq(m_iqManager, new CloseGroupReview(groupName, reviewID),
                         protobuf::Review::closeReviewRequest(groupName, reviewID),
                         resultCallback(&XmppManager::onCloseGroupReviewResult), kWait, kTries);
}

void XmppManager::onCloseGroupReviewResult(XmppResult result, JxStanza *stanza) {
    wire::MucReviewCloseResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<CloseGroupReview>(result, stanza, kClose, RefusalLine::WithCode,
                                                      &response, &reply);
    if (!iq) return;
    emit closeGroupReviewResult(reply.ok(), iq->groupName(), iq->reviewID(), reply.text);
}

QString XmppManager::deleteGroupReview(const QString &groupName, quint32 reviewID) {
    // The one request of this family whose refusal while offline is logged as an error.
    if (!connectedElseLog(this, disconnectLine(kDelete), true)) return QString();
    return sendPayloadIq(m_iqManager, new DeleteGroupReview(groupName, reviewID),
                         protobuf::Review::deleteReviewRequest(groupName, reviewID),
                         resultCallback(&XmppManager::onDeleteGroupReviewResult), kWait, kTries);
}

void XmppManager::onDeleteGroupReviewResult(XmppResult result, JxStanza *stanza) {
    wire::MucReviewDeleteResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<DeleteGroupReview>(result, stanza, kDelete, RefusalLine::Plain,
                                                       &response, &reply);
    if (!iq) return;
    emit deleteGroupReviewResult(reply.ok(), iq->groupName(), iq->reviewID(), reply.text);
}

} // namespace Xmpp
