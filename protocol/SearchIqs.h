#pragma once

// The public directory of users and groups, whole or by department.

#include "protocol/ProtoBufIqNames.h"

namespace Xmpp {

// Sent with literal elements and namespaces: "publicuser", "publicmuc", "messagemanagement".
class PublicPeerQuery : public ProtoBufBaseIQ {
public:
    PublicPeerQuery();
    ~PublicPeerQuery() override;
    void setFilter(QString filter) { m_filter = filter; }
    QString filter() const { return m_filter; }

private:
    QString m_filter;
};

class DepartmentPublicPeerQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    DepartmentPublicPeerQuery(quint64 departmentId, QString filter);
    ~DepartmentPublicPeerQuery() override;
    quint64 departmentID() const { return m_departmentId; }
    QString filter() const { return m_filter; }

private:
    quint64 m_departmentId;
    QString m_filter;
};

} // namespace Xmpp
