#include "session/login/OrvoNetWork.h"

#include "core/logs.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>

namespace OrvoNetWork {
namespace {

struct HttpTask {
    QNetworkReply *reply = nullptr; // belongs to the network access manager
    Callback callback;
    QList<QSslError> sslErrors;
};

// Everything lives on the user-interface thread; the mutex guards only the set-up, which
// the first request of the process may race with.
QMutex gInitMutex;
bool gStarted = false;
bool gDestroyed = false;
QNetworkAccessManager *gManager = nullptr;
QObject *gReceiver = nullptr;
QMap<quint64, std::shared_ptr<HttpTask>> *gTasks = nullptr;
QList<QSslCertificate> gExtraCas;

void finished(QNetworkReply *reply) {
    const quint64 key = replyKey(reply);
    const std::shared_ptr<HttpTask> task = gTasks ? gTasks->take(key) : nullptr;
    if (task && task->callback) task->callback(reply);
    reply->deleteLater();
    // A failed connection can stay in the manager's connection cache with its TLS state
    // (which is then never freed): once nothing else is running, the next request starts
    // afresh. Clearing with requests in flight would break them.
    if (reply->error() != QNetworkReply::NoError && gManager && gTasks->isEmpty())
        gManager->clearConnectionCache();
}

void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors) {
    // Recorded, never ignored: the reply then fails with its TLS error.
    if (!gTasks) return;
    if (const std::shared_ptr<HttpTask> task = gTasks->value(replyKey(reply)))
        task->sslErrors = errors;
}

// The session's token, for HTTPS requests to the application server only: not to a
// discovery host, not to a partner, never in clear text.
QByteArray accessTokenFor(bool https, const QUrl &url) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!https || !manager || manager->accessToken().isEmpty() || !isApplicationServer(url))
        return QByteArray();
    return manager->accessToken().toUtf8();
}

} // namespace

QSslConfiguration verifiedSslConfiguration() {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    const QList<QSslCertificate> extra = extraCaCertificates();
    if (!extra.isEmpty()) ssl.setCaCertificates(ssl.caCertificates() + extra);
    return ssl;
}

bool isApplicationServer(const QUrl &url) {
    const Xmpp::Server &server = Xmpp::server();
    const int appPort = server.appSrvPort ? server.appSrvPort : 443;
    return url.scheme() == QLatin1String("https") && !server.appSrvHost.isEmpty() &&
           url.host().compare(server.appSrvHost, Qt::CaseInsensitive) == 0 &&
           url.port(443) == appPort;
}

void init() {
    QMutexLocker lock(&gInitMutex);
    if (gStarted) return;
    gStarted = true;
    LOG_D(QStringLiteral("OrvoNetWork init"));
    gReceiver = new QObject();
    gTasks = new QMap<quint64, std::shared_ptr<HttpTask>>();
    gManager = new QNetworkAccessManager();
    // Requests never go through a system or configured proxy.
    gManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QObject::connect(gManager, &QNetworkAccessManager::finished, gReceiver, &finished);
    QObject::connect(gManager, &QNetworkAccessManager::sslErrors, gReceiver, &sslErrors);
    qAddPostRoutine(&destory);
}

void destory() {
    QMutexLocker lock(&gInitMutex);
    if (!gStarted || gDestroyed) return;
    gDestroyed = true;
    LOG_D(QStringLiteral("OrvoNetWork destroy: %1 requests open").arg(gTasks->size()));
    gManager->disconnect();
    gReceiver->disconnect();
    delete gManager;
    gManager = nullptr;
    gTasks->clear();
    delete gReceiver;
    gReceiver = nullptr;
    delete gTasks;
    gTasks = nullptr;
}

QString buildQuery(const QMap<QString, QString> &query) {
    QString out;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
        if (!out.isEmpty()) out += QLatin1Char('&');
        out += QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    }
    return out;
}

QObject *http(RequestType type, bool https, const QString &url, const QString &text,
              Callback callback, quint32 option, const Headers &headers) {
    Q_UNUSED(option); // every HTTPS request is verified, whatever the caller asked
    init();
    if (url.isEmpty() || gDestroyed) return nullptr;

    QString address = url;
    if (address.startsWith(QLatin1String("http://"))) address = address.mid(7);
    else if (address.startsWith(QLatin1String("https://"))) address = address.mid(8);
    address.prepend(https ? QLatin1String("https://") : QLatin1String("http://"));
    if (address.endsWith(QLatin1Char('/')) || address.endsWith(QLatin1Char('?'))) address.chop(1);

    QNetworkRequest request;
    if (https) request.setSslConfiguration(verifiedSslConfiguration());

    auto task = std::make_shared<HttpTask>();
    task->callback = std::move(callback);

    QNetworkReply *reply = nullptr;
    if (type == RequestPost) {
        const QUrl target(address, QUrl::TolerantMode);
        request.setUrl(target);
        const QByteArray token = accessTokenFor(https, target);
        if (!token.isEmpty()) request.setRawHeader("X-Access-Token", token);
        for (const auto &header : headers) request.setRawHeader(header.first, header.second);
        const QByteArray body = text.toUtf8();
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        reply = gManager->post(request, body);
    } else {
        const QUrl target(address + QLatin1Char('?') + text, QUrl::TolerantMode);
        request.setUrl(target);
        const QByteArray token = accessTokenFor(https, target);
        if (!token.isEmpty()) request.setRawHeader("X-Access-Token", token);
        for (const auto &header : headers) request.setRawHeader(header.first, header.second);
        reply = gManager->get(request);
    }
    task->reply = reply;
    gTasks->insert(replyKey(reply), task);
    return reply;
}

QObject *httpPost(const QString &url, const QString &form, Callback callback, quint32 option,
                  const Headers &headers) {
    return http(RequestPost, false, url, form, std::move(callback), option, headers);
}

QObject *httpsPost(const QString &url, const QString &form, Callback callback, quint32 option,
                   const Headers &headers) {
    return http(RequestPost, true, url, form, std::move(callback), option, headers);
}

QObject *httpGet(const QString &url, const QMap<QString, QString> &query, Callback callback,
                 quint32 option, const Headers &headers) {
    return http(RequestGet, false, url, buildQuery(query), std::move(callback), option, headers);
}

QObject *httpsGet(const QString &url, const QMap<QString, QString> &query, Callback callback,
                  quint32 option, const Headers &headers) {
    return http(RequestGet, true, url, buildQuery(query), std::move(callback), option, headers);
}

void cancel(quint64 key) {
    if (gTasks) gTasks->remove(key);
}

void setExtraCaCertificates(const QList<QSslCertificate> &certificates) {
    gExtraCas = certificates;
    // Connections made under the old trust are not reused.
    if (gManager && gTasks->isEmpty()) gManager->clearConnectionCache();
}

QList<QSslCertificate> extraCaCertificates() { return gExtraCas; }

int pendingCount() { return gTasks ? gTasks->size() : 0; }

} // namespace OrvoNetWork
