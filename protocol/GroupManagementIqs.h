#pragma once

// Making, filling, emptying and ending a group. Each request is an IQ of type set to the
// service domain whose payload element holds a compact JSON text in "req", every single
// value a JSON string ("true" and "false" included) and the keys of every object in
// ascending order. A reply of type result carries the text of "result" in the element of
// the request's name; an error reply carries {"description", "return_code"} as the text
// of its stanza error.

#include "protocol/XmppIq.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QStringList>

namespace Xmpp {

class GroupManagementIq : public XmppIq {
public:
    ~GroupManagementIq() override;

    // 0 after a result or a time-out; the server's "return_code" after an error reply
    // (0 when it sent none or not a whole number).
    qint32 resultCode() const;
    // The text of "result", or the server's "description" after an error reply.
    QString resultInfo() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

protected:
    GroupManagementIq(const char *element, const char *path);
    virtual QJsonValue requestJson() const = 0;

private:
    const char *m_element;
    const char *m_path;
    qint32 m_resultCode = 0;
    QString m_resultInfo;
};

// A new security group, not public, without avatar, notice, voice-only or muted mode.
// The group name is the node name the client made ("<creator>_<milliseconds>"); the
// fourth text is kept and written nowhere.
class GroupCreateIq : public GroupManagementIq {
public:
    GroupCreateIq(const QString &name, const QStringList &members, const QString &subject,
                  const QString &extra, bool memberHide);
    ~GroupCreateIq() override;

    QString name() const;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_name;
    QStringList m_members;
    QString m_subject;
    QString m_extra;
    bool m_memberHide;
};

class GroupJoinApplicationIq : public GroupManagementIq {
public:
    GroupJoinApplicationIq(const QString &group, const QString &reason);
    ~GroupJoinApplicationIq() override;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_group;
    QString m_reason;
};

class GroupInviteMembersIq : public GroupManagementIq {
public:
    GroupInviteMembersIq(const QString &group, const QStringList &members);
    ~GroupInviteMembersIq() override;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_group;
    QStringList m_members;
};

class GroupKickMembersIq : public GroupManagementIq {
public:
    GroupKickMembersIq(const QString &group, const QStringList &members);
    ~GroupKickMembersIq() override;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_group;
    QStringList m_members;
};

class GroupTranserIq : public GroupManagementIq {
public:
    GroupTranserIq(const QString &group, const QString &newOwner);
    ~GroupTranserIq() override;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_group;
    QString m_newOwner;
};

// Join applications answered together: (group name, applicant) pairs.
using GroupApplications = QList<QPair<QString, QString>>;

// The reply to join applications: an array of {"mucroomname", "reply", "requester"}, one
// per pair, in ascending order of the group names; pairs of one group keep the order they
// were given in, so two applicants of one group are both answered.
class GroupJoinReplyIq : public GroupManagementIq {
public:
    ~GroupJoinReplyIq() override;

    GroupApplications applications() const;

protected:
    GroupJoinReplyIq(const GroupApplications &applications, bool allow);
    QJsonValue requestJson() const override;

private:
    GroupApplications m_applications;
    bool m_allow;
};

class GroupJoinAcceptIq : public GroupJoinReplyIq {
public:
    explicit GroupJoinAcceptIq(const GroupApplications &applications);
    ~GroupJoinAcceptIq() override;
};

class GroupJoinRejectIq : public GroupJoinReplyIq {
public:
    explicit GroupJoinRejectIq(const GroupApplications &applications);
    ~GroupJoinRejectIq() override;
};

class GroupLeaveIq : public GroupManagementIq {
public:
    explicit GroupLeaveIq(const QString &group);
    ~GroupLeaveIq() override;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_group;
};

class GroupDisbandIq : public GroupManagementIq {
public:
    explicit GroupDisbandIq(const QString &group);
    ~GroupDisbandIq() override;

protected:
    QJsonValue requestJson() const override;

private:
    QString m_group;
};

} // namespace Xmpp
