#include "protocol/XmppIq.h"

namespace Xmpp {

XmppIq::XmppIq() : JxIq(JxIq::Get) {}

XmppIq::~XmppIq() = default;

void XmppIq::setRequestType(JxIq::Type type) {
    setType(type);
    m_requestType = type;
}

JxIq::Type XmppIq::requestType() const { return m_requestType; }

QString XmppIq::result() const { return m_result; }

void XmppIq::setResult(const QString &result) { m_result = result; }

} // namespace Xmpp
