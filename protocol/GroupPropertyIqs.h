#pragma once

// Group properties and the group's public id; both are "mucroom#updatenew" requests.

#include "protocol/ProtoBufIqNames.h"

namespace Xmpp {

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

} // namespace Xmpp
