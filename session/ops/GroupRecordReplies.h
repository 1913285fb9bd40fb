#pragma once

// How the poll and review handlers read their replies: the common reading, with two
// differences of their own. An error reply shows the server's own error text where it
// gave one; the refusal of a vote, a score or a close is logged with its code and
// description.

#include "session/ops/OperationSteps.h"
#include "xmpp/JxStanza.h"

namespace Xmpp {

enum class RefusalLine { Plain, WithCode };

// The request of the handler with the reply read into `response` and its outcome into
// `reply`; null (nothing to signal) when the stanza is missing or of another class.
template <typename Iq, typename Response>
Iq *readGroupRecordReply(XmppResult result, JxStanza *stanza, const QString &what,
                         RefusalLine refusal, Response *response, IqReply *reply) {
    ReplyTexts texts = failureTexts(what);
    if (refusal == RefusalLine::WithCode) texts.refused = QString(); // written below
    Iq *iq = requestOf<Iq>(stanza, texts.nullIq);
    if (!iq) return nullptr;
    *reply = readIqReply(result, iq, texts, response);
    if (refusal == RefusalLine::WithCode && reply->code > 0)
        LOG_E(QStringLiteral(" %1 failed, code:%2 description:%3")
                  .arg(what)
                  .arg(reply->code)
                  .arg(reply->text));
    if (reply->result == XmppResultFailure && !iq->error().text().isEmpty())
        reply->text = iq->error().text();
    return iq;
}

} // namespace Xmpp
