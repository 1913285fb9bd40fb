#pragma once

// Own profile, friends and departments.

#include "protocol/ProtoBufIqNames.h"

namespace Xmpp {

class SetUserPublic : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SetUserPublic();
    ~SetUserPublic() override;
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

class AutoAddUser : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit AutoAddUser(QString userName);
    ~AutoAddUser() override;

private:
    QString m_userName;
};

} // namespace Xmpp
