// The lookup of an application that asked to share a web page into a chat: the application
// server names the application (its name and icons), and the share message's content becomes
// the share card the chat screen sends. Each lookup keeps the content it started with and
// hands its card to its own message, so that lookups running side by side, or a chat switched
// meanwhile, cannot mix their cards.

#include "main/mainwidget.h"

#include "chat/ShareContent.h"
#include "core/logs.h"
#include "core/settings.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>

void MainWidget::searchShareParth(QString appid, QString uuid) {
    const Xmpp::Server &server = Xmpp::server();
    const QString url = Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort,
                                                      Orvo_app_server::ShareParty);
    // The message's own content; the pending request when the message is not known.
    const Xmpp::Message *message = Xmpp::messageData()->message(uuid);
    const QString request = message ? message->content() : cToShareContent();
    const QPointer<MainWidget> self(this);
    auto finished = [self, uuid, appid, request](QNetworkReply *reply) {
        if (!self) return;
        if (!reply || reply->error() != QNetworkReply::NoError) {
            LOG_I(QStringLiteral("I got no response from server !"));
            emit self->parseShareFailed(uuid);
            return;
        }
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (!answer.contains(QLatin1String("return_code"))) {
            LOG_I(QStringLiteral("I got an error response from server !"));
            emit self->parseShareFailed(uuid);
            return;
        }
        // Only a number 0 is success: a code of another type is no success at all.
        const QJsonValue code = answer.value(QLatin1String("return_code"));
        if (!code.isDouble() || code.toDouble() != 0) {
            const QString shown = code.isDouble() ? QString::number(code.toDouble(), 'g', 16)
                                                  : QStringLiteral("not a number");
            // The share request is the content of a message: only its application id is told.
            LOG_I(QStringLiteral("I got an error response from server maybe because id was not "
                                 "right: %1 return code is %2")
                      .arg(appid, shown));
            emit self->parseShareFailed(uuid);
            return;
        }
        const QString card = Chat::completedShareContent(request, answer);
        cSetToShareContent(card);
        self->_completedShares.insert(uuid, card);
        emit self->parseShareSuccess(uuid);
    };
    if (!OrvoNetWork::httpsGet(url, {{QStringLiteral("app_id"), appid}}, finished,
                               OrvoNetWork::RequestOptionVerifyPeer)) {
        finished(nullptr); // nothing was sent: no application server is known
    }
}

QString MainWidget::takeCompletedShare(const QString &uuid) { return _completedShares.take(uuid); }
