// The session manager's side of group polls: create one, fetch one, list a group's, vote,
// close and delete. The manager keeps nothing of polls; it hands the server's records to the poll
// window for the length of one signal.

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

// The poll id of a failed creation.
constexpr qulonglong kNoVote = ~qulonglong(0);

const QString kCreate = QStringLiteral("create group vote");
const QString kQuery = QStringLiteral("query group vote");
const QString kList = QStringLiteral("query group vote list");
const QString kSubmit = QStringLiteral("submit group vote");
const QString kClose = QStringLiteral("close group vote");
const QString kDelete = QStringLiteral("delete group vote");

} // namespace

QString XmppManager::createGroupVote(const QString &group, const QString &subject,
                                     const QStringList &options, unsigned int maxUserOptionCount,
                                     const QList<QPair<QString, QString>> &attachments,
                                     unsigned int visiblePersonnel) {
    if (!connectedElseLog(this, disconnectLine(kCreate))) return QString();
    // The schema knows three audiences; any other value would make the server's parse of
    // the whole request fail, so it is refused here with a line of its own.
    if (!wire::VisiblePersonnel_IsValid(int(visiblePersonnel))) {
        LOG_W(QStringLiteral("create group vote failed! visibility %1 unknown")
                  .arg(visiblePersonnel));
        return QString();
    }
    return sendPayloadIq(m_iqManager, new CreateGroupVote(group),
                         protobuf::Vote::createGroupVoteRequest(
                             group, subject, options, maxUserOptionCount, attachments,
                             wire::VisiblePersonnel(visiblePersonnel)),
                         resultCallback(&XmppManager::onCreateVoteResult), kWait, kTries);
}

void XmppManager::onCreateVoteResult(XmppResult result, JxStanza *stanza) {
    wire::MucVoteCreateResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<CreateGroupVote>(result, stanza, kCreate, RefusalLine::Plain,
                                                     &response, &reply);
    if (!iq) return;
    const qulonglong voteID = reply.ok() ? response.muc_vote_id() : kNoVote;
    emit createVoteResult(reply.ok(), iq->groupName(), iq->id(), voteID, reply.text);
}

QString XmppManager::queryGroupVote(const QString &groupName, quint32 voteID) {
    if (!connectedElseLog(this, disconnectLine(kQuery))) return QString();
    return sendPayloadIq(m_iqManager, new QueryGroupVote(groupName, voteID),
                         protobuf::Vote::queryGroupVoteRequest(groupName, voteID),
                         resultCallback(&XmppManager::onQueryGroupVoteResult), kWait, kTries);
}

void XmppManager::onQueryGroupVoteResult(XmppResult result, JxStanza *stanza) {
    wire::MucVoteInfoQueryResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<QueryGroupVote>(result, stanza, kQuery, RefusalLine::Plain,
                                                    &response, &reply);
    if (!iq) return;
    std::unique_ptr<wire::MucVoteInfo> vinfo;
    if (reply.ok() && response.has_muc_vote_info())
        vinfo = std::make_unique<wire::MucVoteInfo>(response.muc_vote_info());
    emit queryGroupVoteResult(reply.ok(), iq->groupName(), vinfo.get(), reply.text);
}

QString XmppManager::queryAllGroupVote(const QString &groupName) {
    if (!connectedElseLog(this, disconnectLine(kList))) return QString();
    return sendPayloadIq(m_iqManager, new QueryGroupVoteList(groupName),
                         protobuf::Vote::queryGroupVoteListRequest(groupName),
                         resultCallback(&XmppManager::onQueryGroupVoteListResult), kWait, kTries);
}

void XmppManager::onQueryGroupVoteListResult(XmppResult result, JxStanza *stanza) {
    wire::MucVoteInfoListResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<QueryGroupVoteList>(result, stanza, kList, RefusalLine::Plain,
                                                        &response, &reply);
    if (!iq) return;
    RecordCopies<wire::MucVoteInfo> copies(response.muc_vote_list());
    emit queryGroupVoteListResult(reply.ok(), iq->groupName(), reply.ok() ? copies.list() : nullptr,
                                  reply.text);
}

QString XmppManager::groupVoteSubmit(const QString &groupName, quint32 voteID,
                                     const QList<unsigned int> &optionIndexes,
                                     const QString &feedback) {
    if (!connectedElseLog(this, disconnectLine(kSubmit))) return QString();
    return sendPayloadIq(
        m_iqManager, new PollerGroupVote(groupName, voteID),
        protobuf::Vote::pollerVoteRequest(groupName, voteID, selfName(), optionIndexes, feedback),
        resultCallback(&XmppManager::onSubmitGroupVoteResult), kWait, kTries);
}

void XmppManager::onSubmitGroupVoteResult(XmppResult result, JxStanza *stanza) {
    wire::MucVoteResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<PollerGroupVote>(result, stanza, kSubmit, RefusalLine::WithCode,
                                                     &response, &reply);
    if (!iq) return;
    emit submitGroupVoteResult(reply.ok(), iq->groupName(), iq->voteID(), reply.text,
                               int(reply.code));
}

QString XmppManager::closeGroupVote(const QString &groupName, quint32 voteID) {
    if (!connectedElseLog(this, disconnectLine(kClose))) return QString();
    return sendPayloadIq(m_iqManager, new CloseGroupVote(groupName, voteID),
                         protobuf::Vote::closeVoteRequest(groupName, voteID),
                         resultCallback(&XmppManager::onCloseGroupVoteResult), kWait, kTries);
}

void XmppManager::onCloseGroupVoteResult(XmppResult result, JxStanza *stanza) {
    wire::MucVoteCloseResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<CloseGroupVote>(result, stanza, kClose, RefusalLine::WithCode,
                                                    &response, &reply);
    if (!iq) return;
    emit closeGroupVoteResult(reply.ok(), iq->groupName(), iq->voteID(), reply.text);
}

QString XmppManager::deleteGroupVote(const QString &groupName, quint32 voteID) {
    if (!connectedElseLog(this, disconnectLine(kDelete))) return QString();
    return sendPayloadIq(m_iqManager, new DeleteGroupVote(groupName, voteID),
                         protobuf::Vote::deleteVoteRequest(groupName, voteID),
                         resultCallback(&XmppManager::onDeleteGroupVoteResult), kWait, kTries);
}

void XmppManager::onDeleteGroupVoteResult(XmppResult result, JxStanza *stanza) {
    wire::MucVoteDeleteResponse response;
    IqReply reply;
    auto *iq = readGroupRecordReply<DeleteGroupVote>(result, stanza, kDelete, RefusalLine::Plain,
                                                     &response, &reply);
    if (!iq) return;
    emit deleteGroupVoteResult(reply.ok(), iq->groupName(), iq->voteID(), reply.text);
}

} // namespace Xmpp
