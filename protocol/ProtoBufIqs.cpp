#include "protocol/ProtoBufIqs.h"

#include <QDomElement>
#include <QJsonDocument>
#include <QJsonObject>

#define TX_IQ_DEFINE(Class, element, path)                                                         \
    const QString Class::eleName = QStringLiteral(element);                                        \
    const IqXmlns Class::xlns(path);

namespace Xmpp {

TX_IQ_DEFINE(OrvoCloudCreateCategory, "tavokdirectorycreate", "tavokdirectorycreate")
TX_IQ_DEFINE(OrvoCloudQueryCategory, "tavokdirectoryquery", "tavokdirectoryquery")
TX_IQ_DEFINE(OrvoCloudModifyCategory, "tavokdirectorymodify", "tavokdirectorymodify")
TX_IQ_DEFINE(OrvoCloudDeleteCategory, "tavokdirectorydelete", "tavokdirectorydelete")
TX_IQ_DEFINE(OrvoCloudSetCategoryMsg, "tavokmessageset", "tavokmessageset")
TX_IQ_DEFINE(OrvoCloudQueryCategoryMsg, "tavokmessagedirectoryquery", "tavokmessagedirectoryquery")
TX_IQ_DEFINE(SetUserPublic, "userpublicinfo", "userpublicinfo")
TX_IQ_DEFINE(DepartmentPublicPeerQuery, "publicuserdepartment", "publicuserdepartment")
TX_IQ_DEFINE(requestUploadTokenIq, "uploadtoken", "uploadtoken")
TX_IQ_DEFINE(SeaweedfsUploadTokenRequest, "seaweedfschunksuploadtoken",
             "seaweedfschunksuploadtoken")
TX_IQ_DEFINE(SeaweedfsSessionCapacityQuery, "seaweedfscapacity", "seaweedfscapacity")
TX_IQ_DEFINE(CloudFileQuery, "capacitymanagement", "capacitymanagement")
TX_IQ_DEFINE(OrvoIDSetMessage, "userpublicinfo", "userpublicinfo")
TX_IQ_DEFINE(GroupOrvoIDSetMessage, "mucroom", "mucroom#updatenew")
TX_IQ_DEFINE(GroupPropertySetMessage, "mucroom", "mucroom#updatenew")
TX_IQ_DEFINE(CreateGroupVote, "mucvote", "mucvote#create")
TX_IQ_DEFINE(QueryGroupVote, "mucvote", "mucvote#query")
TX_IQ_DEFINE(QueryGroupVoteList, "mucvote", "mucvote#list")
TX_IQ_DEFINE(PollerGroupVote, "mucvote", "mucvote#vote")
TX_IQ_DEFINE(CloseGroupVote, "mucvote", "mucvote#close")
TX_IQ_DEFINE(DeleteGroupVote, "mucvote", "mucvote#delete")
TX_IQ_DEFINE(CreateGroupReview, "mucreview", "mucreview#create")
TX_IQ_DEFINE(QueryGroupReviewList, "mucreview", "mucreview#list")
TX_IQ_DEFINE(QueryGroupReview, "mucreview", "mucreview#query")
TX_IQ_DEFINE(SubmitGroupReview, "mucreview", "mucreview#review")
TX_IQ_DEFINE(CloseGroupReview, "mucreview", "mucreview#close")
TX_IQ_DEFINE(DeleteGroupReview, "mucreview", "mucreview#delete")
TX_IQ_DEFINE(AutoAddUser, "addfriend", "addfriend")
TX_IQ_DEFINE(MucVideoInvite, "mcuinviterequest", "mcuinviterequest")
TX_IQ_DEFINE(SearchChannelByKey, "querychannel", "querychannel")
TX_IQ_DEFINE(SubscribeChannel, "subscribechannel", "subscribechannel")
TX_IQ_DEFINE(UnsubscribeChannel, "unsubscribechannel", "unsubscribechannel")
TX_IQ_DEFINE(SyncAllBotsInfo, "allbotsinfosync", "allbotsinfosync")
TX_IQ_DEFINE(SearchBotByKey, "querybot", "querybot")
TX_IQ_DEFINE(SubscribeBot, "subscribebot", "subscribebot")
TX_IQ_DEFINE(UnsubscribeBot, "unsubscribebot", "unsubscribebot")
TX_IQ_DEFINE(ChangedMessageSync, "changedmessagesync", "changedmessagesync")
TX_IQ_DEFINE(ChannelHistoryQuery, "channelarticlehistory", "channelarticlehistory")
TX_IQ_DEFINE(ChannelTopArticleQuery, "toparticle", "toparticle")
TX_IQ_DEFINE(MyKeyBundleQuery, "keysbundlequery", "keysbundlequery")
TX_IQ_DEFINE(FriendKeyBundleQuery, "friendkeysbundlequery", "friendkeysbundlequery")
TX_IQ_DEFINE(MucroomKeyBundleQuery, "mucroomkeysbundlequery", "mucroomkeysbundlequery")
TX_IQ_DEFINE(GroupAttentionMsgsGetIQ, "sessiongroupattentionmessage",
             "sessiongroupattentionmessage")
TX_IQ_DEFINE(GroupAttentionMsgSetIQ, "attentionmessagemanagement", "attentionmessagemanagement")
TX_IQ_DEFINE(GroupTopMsgConfirmIQ, "sessiongrouptopmessageconfirm", "sessiongrouptopmessageconfirm")
TX_IQ_DEFINE(GroupTopMsgsGetIQ, "sessiongrouptopmessagequery", "sessiongrouptopmessagequery")
TX_IQ_DEFINE(RequestWorkspaceIQ, "externalapplications", "externalapplications")

namespace {

// The JSON object carried as the text of the reply's <error><text>; empty when either
// element is missing or the text is not a JSON object.
QJsonObject errorJson(const QDomElement &iq) {
    const QString text = iq.firstChildElement(QStringLiteral("error"))
                             .firstChildElement(QStringLiteral("text"))
                             .text();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The server's explanation of a refused public id: "description" as text and
// "return_code" as a number (0 when absent or not a number, e.g. given as a string).
void readPublicIdError(const QDomElement &iq, QString *info, qint32 *code) {
    const QJsonObject json = errorJson(iq);
    *info = json.value(QStringLiteral("description")).toString();
    *code = json.value(QStringLiteral("return_code")).toInt();
}

template <typename T>
void ownNames(T *iq) {
    iq->setEle(T::eleName);
    iq->setXmlns(T::xlns);
}

} // namespace

// ---- Key bundles ----

FriendKeyBundleQuery::FriendKeyBundleQuery(const qint32 &times, const QString &name)
    : m_times(times), m_name(name) {
    setRequestType(JxIq::Get);
    ownNames(this);
}
FriendKeyBundleQuery::~FriendKeyBundleQuery() = default;

MucroomKeyBundleQuery::MucroomKeyBundleQuery(const qint32 &times, const QString &name)
    : m_times(times), m_name(name) {
    setRequestType(JxIq::Get);
    ownNames(this);
}
MucroomKeyBundleQuery::~MucroomKeyBundleQuery() = default;

MyKeyBundleQuery::MyKeyBundleQuery(qint32 times) : m_times(times) {
    setRequestType(JxIq::Get);
    ownNames(this);
}
MyKeyBundleQuery::~MyKeyBundleQuery() = default;

// ---- Calls and sessions ----

MucVideoInvite::MucVideoInvite(QString callId, QString subject, QStringList members,
                               QStringList pushList)
    : m_callId(callId), m_subject(subject), m_members(members), m_pushList(pushList) {
    setRequestType(JxIq::Get);
}
MucVideoInvite::~MucVideoInvite() = default;

ChangedMessageSync::ChangedMessageSync() { setRequestType(JxIq::Get); }
ChangedMessageSync::~ChangedMessageSync() = default;

// ---- Directory, profile and friends ----

PublicPeerQuery::PublicPeerQuery() = default;
PublicPeerQuery::~PublicPeerQuery() = default;

CloudFileQuery::CloudFileQuery(QString name, QString filter) : m_name(name), m_filter(filter) {
    setRequestType(JxIq::Get);
}
CloudFileQuery::~CloudFileQuery() = default;

SetUserPublic::SetUserPublic() = default;
SetUserPublic::~SetUserPublic() = default;

GroupPropertySetMessage::GroupPropertySetMessage(QString group, bool value)
    : m_group(group), m_value(value) {
    setRequestType(JxIq::Set);
}
GroupPropertySetMessage::GroupPropertySetMessage(QString group)
    : GroupPropertySetMessage(group, false) {}
GroupPropertySetMessage::~GroupPropertySetMessage() = default;

OrvoIDSetMessage::OrvoIDSetMessage() { setRequestType(JxIq::Set); }
OrvoIDSetMessage::~OrvoIDSetMessage() = default;

void OrvoIDSetMessage::parseElementFromChild(const QDomElement &element) {
    if (type() == JxIq::Result) {
        readResultElement(element);
        return;
    }
    if (requestType() == JxIq::Set && type() == JxIq::Error)
        readPublicIdError(element, &m_errorInfo, &m_errorCode);
}

GroupOrvoIDSetMessage::GroupOrvoIDSetMessage(QString group) : m_group(group) {
    setRequestType(JxIq::Set);
}
GroupOrvoIDSetMessage::~GroupOrvoIDSetMessage() = default;

void GroupOrvoIDSetMessage::parseElementFromChild(const QDomElement &element) {
    if (type() == JxIq::Result) {
        readResultElement(element);
        return;
    }
    if (requestType() == JxIq::Set && type() == JxIq::Error)
        readPublicIdError(element, &m_errorInfo, &m_errorCode);
}

AutoAddUser::AutoAddUser(QString userName) : m_userName(userName) { setRequestType(JxIq::Set); }
AutoAddUser::~AutoAddUser() = default;

// ---- Cloud-folder categories ----

OrvoCloudCreateCategory::OrvoCloudCreateCategory(QString name, quint64 parentDirId)
    : m_name(name), m_parentDirId(parentDirId) {
    setRequestType(JxIq::Set);
}
OrvoCloudCreateCategory::~OrvoCloudCreateCategory() = default;

void OrvoCloudCreateCategory::parseElementFromChild(const QDomElement &element) {
    const QString replyType = element.attribute(QStringLiteral("type"));
    if (replyType.compare(QLatin1String("result"), Qt::CaseInsensitive) == 0) {
        readResultElement(element);
        return;
    }
    if (replyType.compare(QLatin1String("error"), Qt::CaseInsensitive) != 0) return;
    const QDomElement error = element.firstChildElement(QStringLiteral("error"));
    if (error.isNull()) return;
    if (error.firstChildElement(QStringLiteral("text")).isNull()) return;
    m_errorInfo = errorJson(element).value(QStringLiteral("description")).toString();
}

OrvoCloudQueryCategory::OrvoCloudQueryCategory() = default;
OrvoCloudQueryCategory::~OrvoCloudQueryCategory() = default;

OrvoCloudDeleteCategory::OrvoCloudDeleteCategory(quint64 dirId) : m_dirId(dirId) {
    setRequestType(JxIq::Set);
}
OrvoCloudDeleteCategory::~OrvoCloudDeleteCategory() = default;

OrvoCloudModifyCategory::OrvoCloudModifyCategory(QString name, quint64 dirId)
    : m_name(name), m_dirId(dirId) {
    setRequestType(JxIq::Set);
}
OrvoCloudModifyCategory::~OrvoCloudModifyCategory() = default;

OrvoCloudSetCategoryMsg::OrvoCloudSetCategoryMsg(quint64 dirId, QVector<int> seqNos, quint64 fromId)
    : m_dirId(dirId), m_seqNos(seqNos), m_fromId(fromId) {
    setRequestType(JxIq::Set);
}
OrvoCloudSetCategoryMsg::~OrvoCloudSetCategoryMsg() = default;

OrvoCloudQueryCategoryMsg::OrvoCloudQueryCategoryMsg(quint64 dirId, quint64 index, quint64 length)
    : m_dirId(dirId), m_index(index), m_length(length) {
    setRequestType(JxIq::Get);
}
OrvoCloudQueryCategoryMsg::~OrvoCloudQueryCategoryMsg() = default;

SetDepartment::SetDepartment(quint64 departmentId) : m_departmentId(departmentId) {
    setRequestType(JxIq::Set);
}
SetDepartment::~SetDepartment() = default;

SetDepartmentGroup::SetDepartmentGroup(QString departmentGroup)
    : m_departmentGroup(departmentGroup) {
    setRequestType(JxIq::Set);
}
SetDepartmentGroup::~SetDepartmentGroup() = default;

// ---- Attention and pinned messages, workspace ----

GroupAttentionMsgsGetIQ::GroupAttentionMsgsGetIQ(QString group, qint32 len)
    : m_group(group), m_len(len) {
    setRequestType(JxIq::Get);
    ownNames(this);
}
GroupAttentionMsgsGetIQ::~GroupAttentionMsgsGetIQ() = default;

GroupAttentionMsgSetIQ::GroupAttentionMsgSetIQ(QString group, quint64 seqNo, bool cancel)
    : m_group(group), m_seqNo(seqNo), m_cancel(cancel) {
    setRequestType(JxIq::Set);
    ownNames(this);
}
GroupAttentionMsgSetIQ::~GroupAttentionMsgSetIQ() = default;

GroupTopMsgConfirmIQ::GroupTopMsgConfirmIQ(QString group) : m_group(group) {
    setRequestType(JxIq::Set);
    ownNames(this);
}
GroupTopMsgConfirmIQ::~GroupTopMsgConfirmIQ() = default;

GroupTopMsgsGetIQ::GroupTopMsgsGetIQ(QString group, qint32 len) : m_group(group), m_len(len) {
    setRequestType(JxIq::Get);
    ownNames(this);
}
GroupTopMsgsGetIQ::~GroupTopMsgsGetIQ() = default;

RequestWorkspaceIQ::RequestWorkspaceIQ() {
    setRequestType(JxIq::Get);
    ownNames(this);
}
RequestWorkspaceIQ::~RequestWorkspaceIQ() = default;

// ---- Directory by department, cloud storage and upload tokens ----

DepartmentPublicPeerQuery::DepartmentPublicPeerQuery(quint64 departmentId, QString filter)
    : m_departmentId(departmentId), m_filter(filter) {
    setRequestType(JxIq::Get);
}
DepartmentPublicPeerQuery::~DepartmentPublicPeerQuery() = default;

SeaweedfsSessionCapacityQuery::SeaweedfsSessionCapacityQuery(QString sessionId)
    : m_sessionId(sessionId) {
    setRequestType(JxIq::Get);
}
SeaweedfsSessionCapacityQuery::~SeaweedfsSessionCapacityQuery() = default;

requestUploadTokenIq::requestUploadTokenIq(QString peerName, Callback callback)
    : m_peerName(peerName), m_callback(std::move(callback)) {}
requestUploadTokenIq::~requestUploadTokenIq() = default;

void requestUploadTokenIq::callBack(bool ok, QString token, int code, QString text) {
    if (m_callback) m_callback(ok, token, code, text);
}

SeaweedfsUploadTokenRequest::SeaweedfsUploadTokenRequest(QString sessionId, quint64 size)
    : m_sessionId(sessionId), m_size(size) {
    setRequestType(JxIq::Get);
}
SeaweedfsUploadTokenRequest::~SeaweedfsUploadTokenRequest() = default;

// ---- Group polls ----

CreateGroupVote::CreateGroupVote(QString group) : m_group(group) { setRequestType(JxIq::Set); }
CreateGroupVote::~CreateGroupVote() = default;

QueryGroupVote::QueryGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Get);
}
QueryGroupVote::~QueryGroupVote() = default;

QueryGroupVoteList::QueryGroupVoteList(QString group) : m_group(group) {
    setRequestType(JxIq::Get);
}
QueryGroupVoteList::~QueryGroupVoteList() = default;

PollerGroupVote::PollerGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Set);
}
PollerGroupVote::~PollerGroupVote() = default;

CloseGroupVote::CloseGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Set);
}
CloseGroupVote::~CloseGroupVote() = default;

DeleteGroupVote::DeleteGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Set);
}
DeleteGroupVote::~DeleteGroupVote() = default;

// ---- Group reviews ----

CreateGroupReview::CreateGroupReview(QString group) : m_group(group) { setRequestType(JxIq::Set); }
CreateGroupReview::~CreateGroupReview() = default;

QueryGroupReviewList::QueryGroupReviewList(QString group) : m_group(group) {
    setRequestType(JxIq::Get);
}
QueryGroupReviewList::~QueryGroupReviewList() = default;

QueryGroupReview::QueryGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Get);
}
QueryGroupReview::~QueryGroupReview() = default;

SubmitGroupReview::SubmitGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Set);
}
SubmitGroupReview::~SubmitGroupReview() = default;

CloseGroupReview::CloseGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Set);
}
CloseGroupReview::~CloseGroupReview() = default;

DeleteGroupReview::DeleteGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Set);
}
DeleteGroupReview::~DeleteGroupReview() = default;

// ---- Channels and bots ----

SearchChannelByKey::SearchChannelByKey(QString key) : m_key(key) { setRequestType(JxIq::Get); }
SearchChannelByKey::~SearchChannelByKey() = default;

SubscribeChannel::SubscribeChannel(QString channel) : m_channel(channel) {
    setRequestType(JxIq::Set);
}
SubscribeChannel::~SubscribeChannel() = default;

UnsubscribeChannel::UnsubscribeChannel(QString channel) : m_channel(channel) {
    setRequestType(JxIq::Set);
}
UnsubscribeChannel::~UnsubscribeChannel() = default;

ChannelHistoryQuery::ChannelHistoryQuery(QString channel) : m_channel(channel) {
    setRequestType(JxIq::Get);
}
ChannelHistoryQuery::~ChannelHistoryQuery() = default;

ChannelTopArticleQuery::ChannelTopArticleQuery() { setRequestType(JxIq::Get); }
ChannelTopArticleQuery::~ChannelTopArticleQuery() = default;

SearchBotByKey::SearchBotByKey(QString key) : m_key(key) { setRequestType(JxIq::Get); }
SearchBotByKey::~SearchBotByKey() = default;

SubscribeBot::SubscribeBot(QString bot) : m_bot(bot) { setRequestType(JxIq::Set); }
SubscribeBot::~SubscribeBot() = default;

UnsubscribeBot::UnsubscribeBot(QString bot) : m_bot(bot) { setRequestType(JxIq::Set); }
UnsubscribeBot::~UnsubscribeBot() = default;

SyncAllBotsInfo::SyncAllBotsInfo() { setRequestType(JxIq::Get); }
SyncAllBotsInfo::~SyncAllBotsInfo() = default;

} // namespace Xmpp
