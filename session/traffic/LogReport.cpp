// The report that closes a log collection the service asked for: the collected logs are
// uploaded, and the application server is told where.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"

#include <QMap>
#include <QNetworkReply>

namespace Xmpp {

bool XmppManager::logsCollectionReport(const QString &collectId, const QString &logUrl) {
    const Server &s = server();
    const QString url = Orvo_app_server::appServerUrl(s.appSrvHost, s.appSrvPort,
                                                      Orvo_app_server::LogCollectResult);
    // The client sends the keys in order and percent-encodes the values, so a log address
    // holding "&" or "=" stays one value.
    const QMap<QString, QString> query{{QStringLiteral("collect_id"), collectId},
                                       {QStringLiteral("status"), QStringLiteral("success")},
                                       {QStringLiteral("logurl"), logUrl}};
    (void)OrvoNetWork::httpsGet(
        url, query,
        [collectId](QNetworkReply *reply) {
            // The answer is not read; a failure is only noted, by collection id.
            if (reply->error() != QNetworkReply::NoError)
                LOG_W(QStringLiteral("log collection report %1 failed(%2)")
                          .arg(collectId)
                          .arg(int(reply->error())));
        },
        OrvoNetWork::RequestOptionVerifyPeer);
    return true;
}

} // namespace Xmpp
