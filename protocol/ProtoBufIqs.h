#pragma once

// The custom IQs whose payload is a protobuf message of the wire schema. Each is a thin
// ProtoBufBaseIQ that fixes its IQ type, sometimes its element and namespace, and keeps
// the parameters of its request so that the result handler, which receives this same
// object with the reply parsed into it, can read back what was asked.
//
// eleName and xlns name the payload element and namespace of a class. Classes whose
// constructor does not apply them are given them by the sending operation:
//   iq->setEle(Xmpp::CreateGroupVote::eleName); iq->setXmlns(Xmpp::CreateGroupVote::xlns);

#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufBaseIQ.h"

#include <QStringList>
#include <QVector>

#include <functional>

#define TX_IQ_NAMES                                                                                \
public:                                                                                            \
    static const QString eleName;                                                                  \
    static const IqXmlns xlns;

namespace Xmpp {

// ---- Key bundles (element and namespace set by the constructor) ----

class FriendKeyBundleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    FriendKeyBundleQuery(const qint32 &times, const QString &name);
    ~FriendKeyBundleQuery() override;
    qint32 times() const { return m_times; }
    QString name() const { return m_name; }

private:
    qint32 m_times;
    QString m_name;
};

class MucroomKeyBundleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    MucroomKeyBundleQuery(const qint32 &times, const QString &name);
    ~MucroomKeyBundleQuery() override;
    qint32 times() const { return m_times; }
    QString name() const { return m_name; }

private:
    qint32 m_times;
    QString m_name;
};

class MyKeyBundleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit MyKeyBundleQuery(qint32 times);
    ~MyKeyBundleQuery() override;
    qint32 times() const { return m_times; }

private:
    qint32 m_times;
};

// ---- Calls and sessions ----

class MucVideoInvite : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    MucVideoInvite(QString callId, QString subject, QStringList members, QStringList pushList);
    ~MucVideoInvite() override;

private:
    QString m_callId;
    QString m_subject;
    QStringList m_members;
    QStringList m_pushList;
};

class ChangedMessageSync : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    ChangedMessageSync();
    ~ChangedMessageSync() override;
};

// ---- Directory, profile and friends ----

// Sent with literal elements and namespaces: "publicuser", "publicmuc", "messagemanagement".
class PublicPeerQuery : public ProtoBufBaseIQ {
public:
    PublicPeerQuery();
    ~PublicPeerQuery() override;
    void setFilter(QString filter) { m_filter = filter; }
    QString filter() const { return m_filter; }

private:
    QString m_filter;
};

class CloudFileQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    CloudFileQuery(QString name, QString filter);
    ~CloudFileQuery() override;
    QString filter() const { return m_filter; }

private:
    QString m_name;
    QString m_filter;
};

class SetUserPublic : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SetUserPublic();
    ~SetUserPublic() override;
};

class GroupPropertySetMessage : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    GroupPropertySetMessage(QString group, bool value);
    explicit GroupPropertySetMessage(QString group);
    ~GroupPropertySetMessage() override;

private:
    QString m_group;
    bool m_value;
};

// Reads the server's JSON explanation ("description", "return_code") from an error
// reply to its set request.
class OrvoIDSetMessage : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoIDSetMessage();
    ~OrvoIDSetMessage() override;
    QString errorInfo() const { return m_errorInfo; }
    qint32 errorCode() const { return m_errorCode; }
    void parseElementFromChild(const QDomElement &element) override;

private:
    QString m_errorInfo;
    qint32 m_errorCode = 0;
};

class GroupOrvoIDSetMessage : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit GroupOrvoIDSetMessage(QString group);
    ~GroupOrvoIDSetMessage() override;
    QString errorInfo() const { return m_errorInfo; }
    qint32 errorCode() const { return m_errorCode; }
    void parseElementFromChild(const QDomElement &element) override;

private:
    QString m_group;
    QString m_errorInfo;
    qint32 m_errorCode = 0;
};

class AutoAddUser : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit AutoAddUser(QString userName);
    ~AutoAddUser() override;

private:
    QString m_userName;
};

// ---- Cloud-folder categories ----

// Reads the "description" of the JSON in an error reply.
class OrvoCloudCreateCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudCreateCategory(QString name, quint64 parentDirId);
    ~OrvoCloudCreateCategory() override;
    QString errorInfo() const { return m_errorInfo; }
    void parseElementFromChild(const QDomElement &element) override;

private:
    QString m_name;
    quint64 m_parentDirId;
    QString m_errorInfo;
};

class OrvoCloudQueryCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudQueryCategory();
    ~OrvoCloudQueryCategory() override;
};

class OrvoCloudDeleteCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit OrvoCloudDeleteCategory(quint64 dirId);
    ~OrvoCloudDeleteCategory() override;
    quint64 dirID() const { return m_dirId; }

private:
    quint64 m_dirId;
};

class OrvoCloudModifyCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudModifyCategory(QString name, quint64 dirId);
    ~OrvoCloudModifyCategory() override;
    quint64 dirID() const { return m_dirId; }

private:
    QString m_name;
    quint64 m_dirId;
};

class OrvoCloudSetCategoryMsg : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudSetCategoryMsg(quint64 dirId, QVector<int> seqNos, quint64 fromId);
    ~OrvoCloudSetCategoryMsg() override;
    quint64 dirID() const { return m_dirId; }
    QVector<int> seqNos() const { return m_seqNos; }
    quint64 fromID() const { return m_fromId; }

private:
    quint64 m_dirId;
    QVector<int> m_seqNos;
    quint64 m_fromId;
};

class OrvoCloudQueryCategoryMsg : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudQueryCategoryMsg(quint64 dirId, quint64 index, quint64 length);
    ~OrvoCloudQueryCategoryMsg() override;
    quint64 dirID() const { return m_dirId; }

private:
    quint64 m_dirId;
    quint64 m_index;
    quint64 m_length;
};

// Both use the element and namespace of SetUserPublic.
class SetDepartment : public ProtoBufBaseIQ {
public:
    explicit SetDepartment(quint64 departmentId);
    ~SetDepartment() override;
    quint64 departmentID() const { return m_departmentId; }

private:
    quint64 m_departmentId;
};

class SetDepartmentGroup : public ProtoBufBaseIQ {
public:
    explicit SetDepartmentGroup(QString departmentGroup);
    ~SetDepartmentGroup() override;
    QString departmentGroup() const { return m_departmentGroup; }

private:
    QString m_departmentGroup;
};

// ---- Attention and pinned messages, workspace (element and namespace set by the constructor) ----

class GroupAttentionMsgsGetIQ : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    GroupAttentionMsgsGetIQ(QString group, qint32 len);
    ~GroupAttentionMsgsGetIQ() override;
    QString groupName() const { return m_group; }
    qint32 len() const { return m_len; }

private:
    QString m_group;
    qint32 m_len;
};

class GroupAttentionMsgSetIQ : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    GroupAttentionMsgSetIQ(QString group, quint64 seqNo, bool cancel);
    ~GroupAttentionMsgSetIQ() override;

private:
    QString m_group;
    quint64 m_seqNo;
    bool m_cancel;
};

class GroupTopMsgConfirmIQ : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit GroupTopMsgConfirmIQ(QString group);
    ~GroupTopMsgConfirmIQ() override;

private:
    QString m_group;
};

class GroupTopMsgsGetIQ : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    GroupTopMsgsGetIQ(QString group, qint32 len);
    ~GroupTopMsgsGetIQ() override;

private:
    QString m_group;
    qint32 m_len;
};

class RequestWorkspaceIQ : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    RequestWorkspaceIQ();
    ~RequestWorkspaceIQ() override;
};

// ---- Directory by department, cloud storage and upload tokens ----

class DepartmentPublicPeerQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    DepartmentPublicPeerQuery(quint64 departmentId, QString filter);
    ~DepartmentPublicPeerQuery() override;
    quint64 departmentID() const { return m_departmentId; }
    QString filter() const { return m_filter; }

private:
    quint64 m_departmentId;
    QString m_filter;
};

class SeaweedfsSessionCapacityQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SeaweedfsSessionCapacityQuery(QString sessionId);
    ~SeaweedfsSessionCapacityQuery() override;
    QString sessionId() const { return m_sessionId; }

private:
    QString m_sessionId;
};

class requestUploadTokenIq : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    using Callback = std::function<void(bool ok, QString token, int code, QString text)>;

    requestUploadTokenIq(QString peerName, Callback callback);
    ~requestUploadTokenIq() override;
    // Calls the stored callback (when there is one) with the same values.
    void callBack(bool ok, QString token, int code, QString text);

private:
    QString m_peerName;
    Callback m_callback;
};

class SeaweedfsUploadTokenRequest : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SeaweedfsUploadTokenRequest(QString sessionId, quint64 size);
    ~SeaweedfsUploadTokenRequest() override;
    QString sessionId() const { return m_sessionId; }

private:
    QString m_sessionId;
    quint64 m_size;
};

// ---- Group polls (poll ids are 64-bit, as in the wire schema) ----

class CreateGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit CreateGroupVote(QString group);
    ~CreateGroupVote() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class QueryGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    QueryGroupVote(QString group, quint64 voteId);
    ~QueryGroupVote() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
    quint64 m_voteId;
};

class QueryGroupVoteList : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit QueryGroupVoteList(QString group);
    ~QueryGroupVoteList() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class PollerGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    PollerGroupVote(QString group, quint64 voteId);
    ~PollerGroupVote() override;
    QString groupName() const { return m_group; }
    quint64 voteID() const { return m_voteId; }

private:
    QString m_group;
    quint64 m_voteId;
};

class CloseGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    CloseGroupVote(QString group, quint64 voteId);
    ~CloseGroupVote() override;
    QString groupName() const { return m_group; }
    quint64 voteID() const { return m_voteId; }

private:
    QString m_group;
    quint64 m_voteId;
};

class DeleteGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    DeleteGroupVote(QString group, quint64 voteId);
    ~DeleteGroupVote() override;
    QString groupName() const { return m_group; }
    quint64 voteID() const { return m_voteId; }

private:
    QString m_group;
    quint64 m_voteId;
};

// ---- Group reviews (review ids are 64-bit, as in the wire schema) ----

class CreateGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit CreateGroupReview(QString group);
    ~CreateGroupReview() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class QueryGroupReviewList : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit QueryGroupReviewList(QString group);
    ~QueryGroupReviewList() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class QueryGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    QueryGroupReview(QString group, quint64 reviewId);
    ~QueryGroupReview() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
    quint64 m_reviewId;
};

class SubmitGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SubmitGroupReview(QString group, quint64 reviewId);
    ~SubmitGroupReview() override;
    QString groupName() const { return m_group; }
    quint64 reviewID() const { return m_reviewId; }

private:
    QString m_group;
    quint64 m_reviewId;
};

class CloseGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    CloseGroupReview(QString group, quint64 reviewId);
    ~CloseGroupReview() override;
    QString groupName() const { return m_group; }
    quint64 reviewID() const { return m_reviewId; }

private:
    QString m_group;
    quint64 m_reviewId;
};

class DeleteGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    DeleteGroupReview(QString group, quint64 reviewId);
    ~DeleteGroupReview() override;
    QString groupName() const { return m_group; }
    quint64 reviewID() const { return m_reviewId; }

private:
    QString m_group;
    quint64 m_reviewId;
};

// ---- Channels and bots ----

class SearchChannelByKey : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SearchChannelByKey(QString key);
    ~SearchChannelByKey() override;
    QString key() const { return m_key; }

private:
    QString m_key;
};

class SubscribeChannel : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SubscribeChannel(QString channel);
    ~SubscribeChannel() override;
    QString channelName() const { return m_channel; }

private:
    QString m_channel;
};

class UnsubscribeChannel : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit UnsubscribeChannel(QString channel);
    ~UnsubscribeChannel() override;
    QString channelName() const { return m_channel; }

private:
    QString m_channel;
};

class ChannelHistoryQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit ChannelHistoryQuery(QString channel);
    ~ChannelHistoryQuery() override;
    QString channelName() const { return m_channel; }

private:
    QString m_channel;
};

class ChannelTopArticleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    ChannelTopArticleQuery();
    ~ChannelTopArticleQuery() override;
};

class SearchBotByKey : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SearchBotByKey(QString key);
    ~SearchBotByKey() override;
    QString key() const { return m_key; }

private:
    QString m_key;
};

class SubscribeBot : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SubscribeBot(QString bot);
    ~SubscribeBot() override;
    QString botName() const { return m_bot; }

private:
    QString m_bot;
};

class UnsubscribeBot : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit UnsubscribeBot(QString bot);
    ~UnsubscribeBot() override;
    QString botName() const { return m_bot; }

private:
    QString m_bot;
};

class SyncAllBotsInfo : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SyncAllBotsInfo();
    ~SyncAllBotsInfo() override;
};

} // namespace Xmpp

#undef TX_IQ_NAMES
