// The lookup of an application that asked to share a web page into a chat: the application
// server names the application (its name and icons), and the share request becomes the share
// card the chat screen sends. Each lookup keeps the share request it started with, so that
// lookups running side by side cannot mix their cards.

#include "main/mainwidget.h"

#include "core/logs.h"
#include "core/settings.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>

namespace {

QString trimmedText(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

// The card's keys in their order, from the share request and the application server's reply.
QByteArray shareCard(const QJsonObject &request, const QJsonObject &reply) {
    // QJsonObject sorts its keys: the card is written by hand to keep the order.
    const std::pair<const char *, QString> fields[] = {
        {"ov_share_content_type", trimmedText(request, "ov_share_content_type")},
        {"ov_share_web_title", trimmedText(request, "ov_share_web_title")},
        {"ov_share_web_url", trimmedText(request, "ov_share_web_url")},
        {"ov_share_web_des", trimmedText(request, "ov_share_web_des")},
        {"ov_share_web_thumb", trimmedText(reply, "small_icon_url")},
        {"ov_share_app_name", trimmedText(reply, "app_name")},
        {"ov_share_app_icon", trimmedText(reply, "icon_url")},
        {"ov_share_app_id", trimmedText(request, "ov_share_app_id")},
    };
    QByteArray result("{");
    for (const auto &field : fields) {
        if (result.size() > 1) result += ',';
        QJsonObject one{{QLatin1String(field.first), field.second}};
        const QByteArray pair = QJsonDocument(one).toJson(QJsonDocument::Compact);
        result += pair.mid(1, pair.size() - 2);
    }
    return result + '}';
}

} // namespace

void MainWidget::searchShareParth(QString appid, QString uuid) {
    const Xmpp::Server &server = Xmpp::server();
    const QString url = Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort,
                                                      Orvo_app_server::ShareParty);
    const QString request = cToShareContent();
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
        const QJsonObject shared = QJsonDocument::fromJson(request.toUtf8()).object();
        cSetToShareContent(QString::fromUtf8(shareCard(shared, answer)));
        emit self->parseShareSuccess(uuid);
    };
    if (!OrvoNetWork::httpsGet(url, {{QStringLiteral("app_id"), appid}}, finished,
                               OrvoNetWork::RequestOptionVerifyPeer)) {
        finished(nullptr); // nothing was sent: no application server is known
    }
}
