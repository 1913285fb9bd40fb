#include "session/ops/OperationSteps.h"

#include "session/login/XmppManager.h"

namespace Xmpp {

bool connectedElseLog(const XmppManager *manager, const QString &line, bool error) {
    if (manager && manager->state() == 2) return true;
    if (error) LOG_E(line);
    else LOG_W(line);
    return false;
}

QString disconnectLine(const QString &what) {
    return what + QStringLiteral(" failed! xmpp disconnect");
}

ReplyTexts failureTexts(const QString &what, bool blank) {
    const QString lead = blank ? QStringLiteral(" ") : QString();
    ReplyTexts texts;
    texts.nullIq = what + QStringLiteral(" failed! resultIq null");
    texts.failed = QStringLiteral("%1 ") + what + QStringLiteral(" failed(%2)");
    texts.timeout = QStringLiteral("%1 ") + what + QStringLiteral(" failed timeout(%2)");
    texts.noResult = lead + what + QStringLiteral(" failed !res.has_result()");
    texts.refused = lead + what + QStringLiteral(" failed.");
    return texts;
}

} // namespace Xmpp
