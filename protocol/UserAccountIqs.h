#pragma once

// Requests on the own account as a whole, with XML and JSON payloads: the search switches,
// the user settings the server keeps, entering every group room at once, and the
// software security-key record.

#include "protocol/XmppIq.h"

#include <QMap>
#include <QVariant>

namespace Xmpp {

// Whether others may find the own user by phone number or by public id. One request sets
// one switch: <user xmlns="..user#setsearchswitch"><req>{"orvoidsearch":..,
// "phonesearch":..}</req></user>, the other switch's value empty.
class UserIdSearchableIq : public XmppIq {
public:
    UserIdSearchableIq();
    ~UserIdSearchableIq() override;

    // Selects the phone switch and sets it.
    void setPhoneSearchable(bool on);
    // Selects the public-id switch and sets it.
    void setIdSearchable(bool on);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    bool m_phoneSearchable = false;
    bool m_idSearchable = false;
    bool m_phoneSelected = false;
};

// One user setting the server keeps: <userpropertise xmlns="..userpropertiesset">
// <req>{"key":"value"}</req></userpropertise> (the element name is the server's spelling).
// A result carrying <userproperties><result>{..}</result></userproperties> (the answer to
// a settings get) replaces the map with that JSON object.
class UserSettingsIq : public XmppIq {
public:
    UserSettingsIq();
    ~UserSettingsIq() override;

    // The request carries this one entry only.
    void setPublicSwitch(const QString &key, const QString &value);
    QMap<QString, QVariant> settingsMap() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QMap<QString, QVariant> m_settings;
};

// Enters every group room of the account at once: an empty <joinallmucroom/> get. Any
// reply of type "result" is success.
class joinAllGroupIq : public XmppIq {
public:
    joinAllGroupIq();
    ~joinAllGroupIq() override;

    bool checkSuccess() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    bool m_success = false;
};

// Reads the reply of the security-key record requests: the text of "result" in the
// reply's first child element, whatever its name (result()).
class velskResultIq : public XmppIq {
public:
    velskResultIq();
    ~velskResultIq() override;

    void parseElementFromChild(const QDomElement &element) override;
};

// A security-key record request; the operation names the element and its namespace path.
// The client sends only the query; without an operation nothing is written.
class operateVelskIq : public velskResultIq {
public:
    enum OperateType : qint32 {
        OperateCreate = 0,
        OperateRemove = 1,
        OperateUpdate = 2,
        OperateQuery = 3,
        OperateNone = 999,
    };

    operateVelskIq();
    ~operateVelskIq() override;

    void setOperate(OperateType type);
    OperateType operateType() const;
    // The Base64 payload, the text of "req".
    void setContent(const QString &content);

    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_content;
    OperateType m_operate = OperateNone;
};

// How long a user has been idle (XEP-0012): an empty <query xmlns="jabber:iq:last"/>
// get to the user's bare JID. The answer is not read.
class LastActivityIq : public XmppIq {
public:
    explicit LastActivityIq(const QString &jid);
    ~LastActivityIq() override;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;
};

} // namespace Xmpp
