#pragma once

// Sessions and history: the changed-session sync, attention and pinned messages of
// groups, and the group video-call invitation.

#include "protocol/ProtoBufIqNames.h"

#include <QStringList>

namespace Xmpp {

class ChangedMessageSync : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    ChangedMessageSync();
    ~ChangedMessageSync() override;
};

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

} // namespace Xmpp
