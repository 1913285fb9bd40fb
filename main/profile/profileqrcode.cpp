/*
 * Gets a QR code for a peer and shows it in a box. requestProfileQrCode builds the request text
 * and posts it; showProfileQrReply then chooses between the server's picture and a code drawn from
 * that text. The text travels with the reply callback, so the local code holds exactly what was
 * requested. Both paths end in showQrBox, whose flag tells a Base64 picture from text to encode.
 */
#include "main/profile/profileqrcode.h"

#include "app/apputils.h"
#include "core/logs.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/peer/Peer.h"
#include "ui/boxes/LayeredWidget.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

QString profileQrRequest(const QString &type, const Xmpp::Peer *peer) {
    // A null peer gives an empty text, on which requestProfileQrCode stops without sending or
    // showing anything.
    if (!peer) return QString();
    QJsonObject descriptor;
    descriptor.insert(QStringLiteral("type"), type);
    descriptor.insert(QStringLiteral("info"), peer->orvoId());
    descriptor.insert(QStringLiteral("name"), peer->name());
    // The descriptor becomes text first because the outer object carries it as an encoded string,
    // not as nested JSON.
    const QString described =
        QString::fromUtf8(QJsonDocument(descriptor).toJson(QJsonDocument::Compact));
    QJsonObject request;
    request.insert(QStringLiteral("ver"), QStringLiteral("2"));
    request.insert(QStringLiteral("bi"), App::toHexBase64(described));
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

QString profileQrReplyImage(const QByteArray &body) {
    // A body that is not JSON yields an empty object here, so the code is undefined and fails the
    // number test below.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QJsonValue code = answer.value(QLatin1String("return_code"));
    // Only a whole number 0 is success: a string, a fraction, true or null is none.
    if (!code.isDouble() || code.toDouble() != 0) return QString();
    const QString image = answer.value(QLatin1String("qr_code")).toString();
    if (image.isEmpty()) return QString();
    // The picture is decoded only to prove that it can be; the Base64 text itself is returned.
    if (QImage::fromData(QByteArray::fromBase64(image.toLatin1())).isNull()) return QString();
    return image;
}

namespace {

void showQrBox(const QString &content, bool image) {
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box = boxes ? boxes->createQRCodeBox(content, image) : nullptr;
    MainShell *shell = mainShell();
    // If the box was made but there is no shell to take it, it has to be deleted here. Deleting a
    // null box does nothing.
    if (!box || !shell) {
        delete box;
        LOG_W(QStringLiteral("no QR code box to show"));
        return;
    }
    shell->showLayer(box, false, false);
}

} // namespace

void showProfileQrReply(QNetworkReply *reply, const QString &request) {
    // The null test must come first, as a request that was not sent arrives here without a reply.
    if (!reply || reply->error() != QNetworkReply::NoError) {
        LOG_I(QStringLiteral("the QR code request failed: the code is drawn here"));
        showQrBox(request, false);
        return;
    }
    const QString image = profileQrReplyImage(reply->readAll());
    if (image.isEmpty()) {
        LOG_I(QStringLiteral("the server gave no QR code: the code is drawn here"));
        showQrBox(request, false);
        return;
    }
    showQrBox(image, true);
}

void requestProfileQrCode(const QString &type, const Xmpp::Peer *peer) {
    const QString request = profileQrRequest(type, peer);
    if (request.isEmpty()) return;
    const Xmpp::Server &server = Xmpp::server();
    const QString url = Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort,
                                                      Orvo_app_server::GetQRCode);
    // The callback owns a copy of the request text and holds neither the peer nor a page, so it
    // does not depend on either still existing when the reply comes.
    QObject *sent = OrvoNetWork::httpsPost(
        url, QStringLiteral("info=") + request,
        [request](QNetworkReply *reply) { showProfileQrReply(reply, request); },
        OrvoNetWork::RequestOptionVerifyPeer);
    // Without an address nothing goes out: the code is drawn here at once.
    if (!sent) showProfileQrReply(nullptr, request);
}
