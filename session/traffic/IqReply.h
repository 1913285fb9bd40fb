#pragma once

// How a result slot of the session manager reads the reply to its request. Every slot
// walks the same steps: is the stanza the request IQ, did the engine report an error
// reply or a time-out, does the Base64 result text hold a response with a `result`, and
// is its return_code 0. Only the log lines differ from one operation to the next, so
// they are the arguments; the outcome comes back as the code every result signal and
// callback carries.

#include "protocol/XmppResultHandler.h"
#include "protocol/protobufLayer.h"

#include <QString>

class JxStanza;

namespace Xmpp {

class XmppIq;

// The log lines of one operation. In `failed` and `timeout`, %1 is the request id and %2
// the engine's result; a null text writes no line for that case.
struct ReplyTexts {
    QString nullIq;   // the stanza is not the request IQ (level W)
    QString failed;   // an error reply or a failed first write (level W)
    QString timeout;  // no answer within the waits and tries (level W)
    QString noResult; // the response carries no `result` (level E)
    QString refused;  // a non-zero return_code (level E)
};

// What the reply told. `code` is 0 on success, -1 on failure (no request IQ, an error
// reply, an undecodable or incomplete response), -2 on time-out, else the server's
// return_code; `text` is what the user is shown for a failure: the server's description
// for a return_code, else orvoErrorCodeToString(code).
struct IqReply {
    XmppIq *iq = nullptr; // the request with the reply read into it; null when not one
    QString id;           // its stanza id
    XmppResult result = XmppResultFailure;
    qint64 code = -1;
    QString text;
    bool ok() const { return code == 0; }
};

namespace detail {
// The steps before the response is parsed: with `*goOn` true the caller parses.
IqReply replyHead(XmppResult result, JxStanza *stanza, const ReplyTexts &texts, bool *goOn);
// The steps after: `hasResult`, the return_code and description when it has one.
void replyTail(IqReply *reply, const ReplyTexts &texts, bool hasResult, quint32 returnCode,
               const QString &description);
// The request IQ's result text (the Base64 payload of the reply).
QByteArray resultText(const IqReply &reply);
} // namespace detail

// Reads the reply into `response` (tolerant Base64 and parse: whatever could be read is
// left in it, also on a refusal) and returns the outcome. `Response` is a response
// message of the wire schema with an OpBaseResult `result`.
template <typename Response>
IqReply readIqReply(XmppResult result, JxStanza *stanza, const ReplyTexts &texts,
                    Response *response) {
    bool goOn = false;
    IqReply reply = detail::replyHead(result, stanza, texts, &goOn);
    if (!goOn) return reply;
    protobuf::responseObjFrom(detail::resultText(reply), *response);
    const bool has = response->has_result();
    detail::replyTail(&reply, texts, has, has ? response->result().return_code() : 0,
                      has ? QString::fromStdString(response->result().description()) : QString());
    return reply;
}

} // namespace Xmpp
