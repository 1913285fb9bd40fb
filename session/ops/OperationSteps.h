#pragma once

// The steps the session manager's signalling operations share (polls, reviews, channels,
// bots): nothing goes out while the manager is not connected; the request names its
// payload element and namespace from its class and carries a Base64 payload; the handler
// takes only its own request class; records handed to listeners are copies that live for
// one emission.

#include "core/logs.h"
#include "session/ops/IqRequest.h"
#include "session/traffic/IqReply.h"

#include <QList>

namespace Xmpp {

class XmppManager;

// True while the manager is connected; otherwise the operation's line is written (W, or E
// where `error`) and nothing may be sent.
bool connectedElseLog(const XmppManager *manager, const QString &line, bool error = false);

// "<what> failed! xmpp disconnect": the line of a request refused while not connected.
QString disconnectLine(const QString &what);

// The log lines of an operation named `what`: "<what> failed! resultIq null", "%1 <what>
// failed(%2)", "%1 <what> failed timeout(%2)", then " <what> failed !res.has_result()" and
// " <what> failed." (without the leading blank where `blank` is false).
ReplyTexts failureTexts(const QString &what, bool blank = true);

// Gives the IQ the payload element and namespace of its class and the payload, and hands
// it to the engine. The stanza id when the first write succeeded, else empty (the engine
// keeps the request and resends it, so its signal may still come).
template <typename Iq>
QString sendPayloadIq(XmppIqManager *engine, Iq *iq, const QByteArray &payload,
                      XmppResultHandlerPtr handler, quint16 wait, quint16 tries) {
    iq->setEle(Iq::eleName);
    iq->setXmlns(Iq::xlns);
    iq->setContent(QString::fromLatin1(payload));
    return sendIq(engine, iq, handler, wait, tries).idIfWritten();
}

// The stanza as the handler's request class; null, with the line written (W), when it is
// missing or of another class: such a call signals nothing.
template <typename Iq>
Iq *requestOf(JxStanza *stanza, const QString &nullLine) {
    auto *iq = dynamic_cast<Iq *>(stanza);
    if (!iq) LOG_W(nullLine);
    return iq;
}

// Copies of a reply's records for one emission. Listeners receive plain pointers that are
// valid during the signal call only, so they must be connected directly; the copies are
// freed when the holder goes, whatever the listeners did.
template <typename Record>
class RecordCopies {
public:
    template <typename Repeated>
    explicit RecordCopies(const Repeated &records) {
        m_list.reserve(records.size());
        for (const Record &record : records) m_list.append(new Record(record));
    }
    ~RecordCopies() { qDeleteAll(m_list); }
    RecordCopies(const RecordCopies &) = delete;
    RecordCopies &operator=(const RecordCopies &) = delete;

    QList<Record *> *list() { return &m_list; }

private:
    QList<Record *> m_list;
};

} // namespace Xmpp
