#pragma once

// One-way settings of the account and its notifications, each an IQ of type set without
// "to" that reads nothing from its reply: the password (standard in-band registration),
// a contact's alias, the notification push of a user or group, away and back, and the
// registration of the partner platform's push token.

#include "protocol/IqNamespace.h"
#include "protocol/XmppIq.h"

namespace Xmpp {

// <query xmlns="jabber:iq:register"><username/><password/></query>. The stanza trace
// shows texts only by their length, so the new password reaches no log.
class ChangePasswordIQ : public XmppIq {
public:
    ChangePasswordIQ(const QString &userName, const QString &newPassword);
    ~ChangePasswordIQ() override;

    QString newPwd() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_userName;
    QString m_newPassword;
};

// {"alias":..,"name":..} in <userexproperties xmlns="..userexpropertiesset">.
class SetFriendAlias : public XmppIq {
public:
    SetFriendAlias(const QString &userName, const QString &alias);
    ~SetFriendAlias() override;

    QString username() const;
    QString alias() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_userName;
    QString m_alias;
};

// {"jid":..,"pushstatus":"open"|"close"} in <pushstatus xmlns="..userprop#pushstatus">.
class SetPushState : public XmppIq {
public:
    SetPushState(const QString &jid, bool on);
    ~SetPushState() override;

    const QString &jid() const { return m_jid; }
    bool on() const { return m_on; }

    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_jid;
    bool m_on;
};

// {"operation":"away"|"chat","phonetype":"desktop","username":..} in <pondrapush>.
class SetAwayIQ : public XmppIq {
public:
    static const QString eleName;
    static const IqXmlns xlns;

    SetAwayIQ(const QString &userName, bool away);
    ~SetAwayIQ() override;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_userName;
    bool m_away;
};

// Registering writes "deviceToken", "operation":"add", "phonetype":"desktop",
// "pushServiceType" and "username"; unregistering only "operation":"remove" and
// "username". Same element as away and back.
class RegisterPushIQ : public XmppIq {
public:
    static const QString eleName;
    static const IqXmlns xlns;

    RegisterPushIQ(const QString &userName, bool doRegister, const QString &pushServiceType,
                   const QString &deviceToken);
    ~RegisterPushIQ() override;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_userName;
    bool m_register;
    QString m_pushServiceType;
    QString m_deviceToken;
};

} // namespace Xmpp
