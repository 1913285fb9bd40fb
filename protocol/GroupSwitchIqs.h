#pragma once

// One property of a group set through MucRoomSetPropertiesRequest in
// <mucroom xmlns="..mucroom#updatenew"><req>BASE64</req></mucroom>, an IQ of type set to
// the service domain: findable by public id, listed as public, the avatar, remote destroy
// allowed. The request holds the group name and that one field, present also when false
// or empty.

#include "protocol/XmppIq.h"

namespace Xmpp {

class GroupSwitchIq : public XmppIq {
public:
    ~GroupSwitchIq() override;

    QString groupName() const;
    // After a result: the response's return_code and description, or -1 and the
    // server-error text when it has no result; after an error reply: the server's JSON
    // explanation. 0 and empty otherwise.
    qint32 resultCode() const;
    QString resultInfo() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

protected:
    GroupSwitchIq(const QString &group, bool printsResult);
    virtual QByteArray requestPayload() const = 0;

private:
    QString m_group;
    bool m_printsResult;
    qint32 m_resultCode = 0;
    QString m_resultInfo;
};

class GroupOrvoIdSearchableIq : public GroupSwitchIq {
public:
    GroupOrvoIdSearchableIq(const QString &group, bool searchable);
    ~GroupOrvoIdSearchableIq() override;

    void setGroupOrvoIdSearchable(bool searchable);
    bool orvoIdSearchable() const;

protected:
    QByteArray requestPayload() const override;

private:
    bool m_searchable;
};

class GroupPublicSwitchIq : public GroupSwitchIq {
public:
    GroupPublicSwitchIq(const QString &group, bool isPublic);
    ~GroupPublicSwitchIq() override;

    void setGroupPublicSwitch(bool isPublic);
    bool publicSwitch() const;

protected:
    QByteArray requestPayload() const override;

private:
    bool m_public;
};

class GroupEditPhotoIq : public GroupSwitchIq {
public:
    GroupEditPhotoIq(const QString &group, const QString &avatar);
    ~GroupEditPhotoIq() override;

protected:
    QByteArray requestPayload() const override;

private:
    QString m_avatar;
};

class GroupRemoteDestroyIq : public GroupSwitchIq {
public:
    GroupRemoteDestroyIq(const QString &group, bool allowed);
    ~GroupRemoteDestroyIq() override;

    void setRemoteDestroySwitch(bool allowed);
    bool remoteDestroySwitch() const;

protected:
    QByteArray requestPayload() const override;

private:
    bool m_allowed;
};

} // namespace Xmpp
