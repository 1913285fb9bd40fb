#include "protocol/SessionTextIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

SessionTextIq::SessionTextIq(const char *element, const char *path, const QString &payload)
    : m_element(element), m_path(path), m_payload(payload) {}

SessionTextIq::~SessionTextIq() = default;

QString SessionTextIq::payload() const { return m_payload; }

void SessionTextIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Get) return;
    storeReply(detail::childResultText(element, QLatin1String(m_element)));
}

void SessionTextIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    detail::writeReqElement(writer, QLatin1String(m_element), QLatin1String(m_path), m_payload);
}

void SessionTextIq::storeReply(const QString &text) { setResult(text); }

ChatMsgReqeustIq::ChatMsgReqeustIq(const QString &payload)
    : SessionTextIq("sessionmessage", "sessionmessage", payload) {}
ChatMsgReqeustIq::~ChatMsgReqeustIq() = default;

void ChatMsgReqeustIq::setChatMsgRequestType(ChatMsgReqeustType type) { m_requestKind = type; }

ChatMsgReqeustIq::ChatMsgReqeustType ChatMsgReqeustIq::chatMsgRequestType() const {
    return m_requestKind;
}

ChatMsgStatusReqeustIq::ChatMsgStatusReqeustIq(const QString &payload)
    : SessionTextIq("sessionmessagestatus", "sessionmessagestatus", payload) {}
ChatMsgStatusReqeustIq::~ChatMsgStatusReqeustIq() = default;

CleanSessionUnreadIq::CleanSessionUnreadIq(const QString &payload)
    : SessionTextIq("session", "session#cleanunread", payload) {}
CleanSessionUnreadIq::~CleanSessionUnreadIq() = default;

DeleteSessionIq::DeleteSessionIq(const QString &payload)
    : SessionTextIq("session", "session#delete", payload) {}
DeleteSessionIq::~DeleteSessionIq() = default;

DeleteSessionMsgsIq::DeleteSessionMsgsIq(const QString &payload, const QString &peerName)
    : SessionTextIq("singlechatmessage", "singlechatmessage#delete", payload),
      m_peerName(peerName) {}
DeleteSessionMsgsIq::~DeleteSessionMsgsIq() = default;

QString DeleteSessionMsgsIq::peerName() const { return m_peerName; }

SyncConfigIQ::SyncConfigIQ(const QString &payload, SyncConfigType kind)
    : SessionTextIq("allinfosync", "allinfosync", payload), m_kind(kind) {
    setRequestType(JxIq::Get);
}
SyncConfigIQ::~SyncConfigIQ() = default;

QString SyncConfigIQ::response() const { return m_response; }

SyncConfigIQ::SyncConfigType SyncConfigIQ::syncConfigType() const { return m_kind; }

void SyncConfigIQ::storeReply(const QString &text) { m_response = text; }

} // namespace Xmpp
