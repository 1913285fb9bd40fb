#include "protocol/SessionIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(ChangedMessageSync, "changedmessagesync", "changedmessagesync")
TX_IQ_DEFINE(GroupAttentionMsgsGetIQ, "sessiongroupattentionmessage",
             "sessiongroupattentionmessage")
TX_IQ_DEFINE(GroupAttentionMsgSetIQ, "attentionmessagemanagement", "attentionmessagemanagement")
TX_IQ_DEFINE(GroupTopMsgConfirmIQ, "sessiongrouptopmessageconfirm", "sessiongrouptopmessageconfirm")
TX_IQ_DEFINE(GroupTopMsgsGetIQ, "sessiongrouptopmessagequery", "sessiongrouptopmessagequery")
TX_IQ_DEFINE(MucVideoInvite, "mcuinviterequest", "mcuinviterequest")

ChangedMessageSync::ChangedMessageSync() { setRequestType(JxIq::Get); }
ChangedMessageSync::~ChangedMessageSync() = default;

GroupAttentionMsgsGetIQ::GroupAttentionMsgsGetIQ(QString group, qint32 len)
    : m_group(group), m_len(len) {
    setRequestType(JxIq::Get);
    detail::ownNames(this);
}
GroupAttentionMsgsGetIQ::~GroupAttentionMsgsGetIQ() = default;

GroupAttentionMsgSetIQ::GroupAttentionMsgSetIQ(QString group, quint64 seqNo, bool cancel)
    : m_group(group), m_seqNo(seqNo), m_cancel(cancel) {
    setRequestType(JxIq::Set);
    detail::ownNames(this);
}
GroupAttentionMsgSetIQ::~GroupAttentionMsgSetIQ() = default;

GroupTopMsgConfirmIQ::GroupTopMsgConfirmIQ(QString group) : m_group(group) {
    setRequestType(JxIq::Set);
    detail::ownNames(this);
}
GroupTopMsgConfirmIQ::~GroupTopMsgConfirmIQ() = default;

GroupTopMsgsGetIQ::GroupTopMsgsGetIQ(QString group, qint32 len) : m_group(group), m_len(len) {
    setRequestType(JxIq::Get);
    detail::ownNames(this);
}
GroupTopMsgsGetIQ::~GroupTopMsgsGetIQ() = default;

MucVideoInvite::MucVideoInvite(QString callId, QString subject, QStringList members,
                               QStringList pushList)
    : m_callId(callId), m_subject(subject), m_members(members), m_pushList(pushList) {
    setRequestType(JxIq::Get);
}
MucVideoInvite::~MucVideoInvite() = default;

} // namespace Xmpp
