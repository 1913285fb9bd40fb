#include "protocol/AccountIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(SetUserPublic, "userpublicinfo", "userpublicinfo")
TX_IQ_DEFINE(OrvoIDSetMessage, "userpublicinfo", "userpublicinfo")
TX_IQ_DEFINE(AutoAddUser, "addfriend", "addfriend")

SetUserPublic::SetUserPublic() = default;
SetUserPublic::~SetUserPublic() = default;

OrvoIDSetMessage::OrvoIDSetMessage() { setRequestType(JxIq::Set); }
OrvoIDSetMessage::~OrvoIDSetMessage() = default;

void OrvoIDSetMessage::parseElementFromChild(const QDomElement &element) {
    if (type() == JxIq::Result) {
        readResultElement(element);
        return;
    }
    if (requestType() == JxIq::Set && type() == JxIq::Error)
        detail::readServerError(element, &m_errorInfo, &m_errorCode);
}

SetDepartment::SetDepartment(quint64 departmentId) : m_departmentId(departmentId) {
    setRequestType(JxIq::Set);
}
SetDepartment::~SetDepartment() = default;

SetDepartmentGroup::SetDepartmentGroup(QString departmentGroup)
    : m_departmentGroup(departmentGroup) {
    setRequestType(JxIq::Set);
}
SetDepartmentGroup::~SetDepartmentGroup() = default;

AutoAddUser::AutoAddUser(QString userName) : m_userName(userName) { setRequestType(JxIq::Set); }
AutoAddUser::~AutoAddUser() = default;

} // namespace Xmpp
