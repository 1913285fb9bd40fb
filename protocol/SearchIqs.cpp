#include "protocol/SearchIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(DepartmentPublicPeerQuery, "publicuserdepartment", "publicuserdepartment")

PublicPeerQuery::PublicPeerQuery() = default;
PublicPeerQuery::~PublicPeerQuery() = default;

DepartmentPublicPeerQuery::DepartmentPublicPeerQuery(quint64 departmentId, QString filter)
    : m_departmentId(departmentId), m_filter(filter) {
    setRequestType(JxIq::Get);
}
DepartmentPublicPeerQuery::~DepartmentPublicPeerQuery() = default;

} // namespace Xmpp
