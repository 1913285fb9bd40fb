#include "protocol/GroupPropertyIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(GroupPropertySetMessage, "mucroom", "mucroom#updatenew")
TX_IQ_DEFINE(GroupOrvoIDSetMessage, "mucroom", "mucroom#updatenew")

GroupPropertySetMessage::GroupPropertySetMessage(QString group, bool value)
    : m_group(group), m_value(value) {
    setRequestType(JxIq::Set);
}
GroupPropertySetMessage::GroupPropertySetMessage(QString group)
    : GroupPropertySetMessage(group, false) {}
GroupPropertySetMessage::~GroupPropertySetMessage() = default;

GroupOrvoIDSetMessage::GroupOrvoIDSetMessage(QString group) : m_group(group) {
    setRequestType(JxIq::Set);
}
GroupOrvoIDSetMessage::~GroupOrvoIDSetMessage() = default;

void GroupOrvoIDSetMessage::parseElementFromChild(const QDomElement &element) {
    if (type() == JxIq::Result) {
        readResultElement(element);
        return;
    }
    if (requestType() == JxIq::Set && type() == JxIq::Error)
        detail::readServerError(element, &m_errorInfo, &m_errorCode);
}

} // namespace Xmpp
