#include "session/traffic/IqReply.h"

#include "core/logs.h"
#include "protocol/XmppIq.h"
#include "session/login/XmppManager.h"

namespace Xmpp {
namespace detail {
namespace {

void warn(const QString &text, const IqReply &reply) {
    if (text.isNull()) return;
    LOG_W(text.contains(QLatin1String("%2")) ? text.arg(reply.id).arg(int(reply.result))
                                             : text.arg(reply.id));
}

void fail(IqReply *reply, qint64 code) {
    reply->code = code;
    reply->text = orvoErrorCodeToString(code);
}

} // namespace

IqReply replyHead(XmppResult result, JxStanza *stanza, const ReplyTexts &texts, bool *goOn) {
    *goOn = false;
    IqReply reply;
    reply.result = result;
    reply.iq = dynamic_cast<XmppIq *>(stanza);
    if (!reply.iq) {
        if (!texts.nullIq.isNull()) LOG_W(texts.nullIq);
        fail(&reply, -1);
        return reply;
    }
    reply.id = reply.iq->id();
    switch (result) {
    case XmppResultSuccess: *goOn = true; break;
    case XmppResultTimeout:
        if (!texts.timeout.isNull()) warn(texts.timeout, reply);
        fail(&reply, -2);
        break;
    default:
        if (!texts.failed.isNull()) warn(texts.failed, reply);
        fail(&reply, -1);
        break;
    }
    return reply;
}

void replyTail(IqReply *reply, const ReplyTexts &texts, bool hasResult, quint32 returnCode,
               const QString &description) {
    if (!hasResult) {
        if (!texts.noResult.isNull()) LOG_E(texts.noResult);
        fail(reply, -1);
        return;
    }
    if (returnCode != 0) {
        if (!texts.refused.isNull()) LOG_E(texts.refused);
        reply->code = returnCode;
        reply->text = description;
        return;
    }
    reply->code = 0;
    reply->text.clear();
}

QByteArray resultText(const IqReply &reply) {
    return reply.iq ? reply.iq->result().toUtf8() : QByteArray();
}

} // namespace detail
} // namespace Xmpp
