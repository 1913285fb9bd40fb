#pragma once

#include "protocol/XmppIq.h"

#include <QStringList>

namespace Xmpp {

// Which members of a group have read a group message: a get to the service domain with
// <mucmessagestatus xmlns="..mucmessagestatus"><req>{"messageid","messagetype":"read",
// "mucroom"}</req></mucmessagestatus>. The reply's "result" holds {"mucmemstatus":
// [{"username","status"}]}: "read" exactly puts a member among the readers, any other
// status (none included) among the others; a member the peer registry does not hold in
// that group is in neither list.
class GroupMessageStatusIq : public XmppIq {
public:
    GroupMessageStatusIq(const QString &groupName, const QString &messageId);
    ~GroupMessageStatusIq() override;

    QString groupName() const;
    QString messageId() const;
    QStringList readMembers() const;
    QStringList unreadMembers() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_groupName;
    QString m_messageId;
    QString m_messageType;
    QStringList m_readMembers;
    QStringList m_unreadMembers;
};

} // namespace Xmpp
