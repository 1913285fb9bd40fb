#include "history/HistoryLinkPreview.h"

#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "core/textcommands.h"
#include "history/HistoryHost.h"
#include "history/HistoryItem.h"
#include "history/HistoryTexts.h"
#include "history/LinkPreviewAnswer.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "ui/text/textsending.h"

#include <QMap>
#include <QNetworkReply>

namespace HistoryLinkPreview {
namespace {

// A link as a web address, or empty when it is another kind (a mail or ftp address).
QString asWebAddress(QString link) {
    link.remove(QLatin1Char('\r'));
    link.remove(QLatin1Char('\n'));
    link = link.trimmed();
    if (link.isEmpty()) return QString();
    if (link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        return link;
    }
    if (link.contains(QLatin1String("://")) || link.contains(QLatin1Char('@'))) return QString();
    // The text detector marks bare addresses ("example.org/a") as links of the web.
    return QStringLiteral("http://") + link;
}

} // namespace

QString firstWebLink(const QString &text, const QList<EntityInText> &entities) {
    for (const EntityInText &entity : entities) {
        QString link;
        if (entity.type == EntityInTextUrl) {
            if (entity.offset < 0 || entity.length <= 0 || entity.offset >= text.size()) continue;
            link = entity.text.isEmpty() ? text.mid(entity.offset, entity.length) : entity.text;
        } else if (entity.type == EntityInTextCustomUrl) {
            link = entity.text;
        } else {
            continue;
        }
        const QString web = asWebAddress(link);
        if (!web.isEmpty()) return web;
    }
    return QString();
}

QString linkOfMessage(const Xmpp::Message *message) {
    // The link of an end-to-end encrypted message is part of what it says: it never goes to
    // the application server, which would learn it in the clear.
    if (!message || message->burnType() == Xmpp::Message::BurnShould || message->security())
        return QString();
    QList<EntityInText> entities;
    const QString prepared = prepareTextWithEntities(textClean(message->content()), entities,
                                                     itemTextOptions(nullptr, nullptr).flags);
    return firstWebLink(prepared, entities);
}

QString requestUrl() {
    const Xmpp::Server &server = Xmpp::server();
    if (server.appSrvHost.isEmpty()) return QString();
    return Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort,
                                         Orvo_app_server::ParseUrlContent);
}

bool request(const QString &peerName, const Xmpp::Message *message) {
    const QString link = linkOfMessage(message);
    const QString url = requestUrl();
    if (link.isEmpty() || url.isEmpty()) return false;
    const QString uid = message->uniqueId();
    // The client percent-encodes the value, so "+", "&" or "#" in the link stay part of it.
    const QMap<QString, QString> query{{QStringLiteral("content_url"), link}};
    return OrvoNetWork::httpsGet(
               url, query,
               [uid, peerName](QNetworkReply *reply) { handleReply(uid, peerName, reply); },
               OrvoNetWork::RequestOptionVerifyPeer) != nullptr;
}

void handleReply(const QString &uid, const QString &peerName, QNetworkReply *reply) {
    if (!reply) return;
    if (reply->error() != QNetworkReply::NoError) {
        LOG_E(QStringLiteral("%1 parse article failed: %2, %3")
                  .arg(uid)
                  .arg(int(reply->error()))
                  .arg(reply->errorString()));
        return;
    }
    const LinkPreviewAnswer answer = readLinkPreviewAnswer(reply->readAll());
    if (!answer.ok) {
        LOG_E(QStringLiteral("%1 parse article failed, %2").arg(uid, answer.refusal));
        return;
    }
    Xmpp::Message *message = Xmpp::messageData()->message(uid);
    if (!message) {
        LOG_E(QStringLiteral("%1 parse article failed, message no exist").arg(uid));
        return;
    }
    message->setAttachmentArticleInfo(answer.title, answer.contentUrl, answer.description,
                                      answer.imageUrl);
    HistoryItem *item = App::histItemById(peerName, message->uniqueId());
    if (!item) {
        LOG_E(QStringLiteral("%1 parse article failed, HistoryItem no exist").arg(uid));
        return;
    }
    if (item->type() == HistoryItemMessage) item->updateMedia(message, true);
    if (HistoryHost *host = historyHost()) host->msgUpdated(peerName, item);
}

} // namespace HistoryLinkPreview
