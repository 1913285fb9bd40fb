#include "servers/AppServerStandIn.h"

#include <QJsonDocument>

namespace TestServers {

namespace {
// Each stand-in has an authority of its own name: two authorities of one name and different
// keys would make the verifier pick the wrong one.
QString nextCaName() {
    static QAtomicInt counter;
    return QStringLiteral("Tessaly Test App CA %1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
} // namespace

AppServerStandIn::AppServerStandIn()
    : m_certs(TestCertificates::generate(QStringLiteral("127.0.0.1"), nextCaName())),
      m_http(m_certs.chain(), m_certs.leaf.key()) {}

AppServerStandIn::AppServerStandIn(const TestCertificates &certificates)
    : m_certs(certificates), m_http(m_certs.chain(), m_certs.leaf.key()) {}

void AppServerStandIn::setJsonHandler(
    const QByteArray &path, std::function<QByteArray(const HttpTestServer::Request &)> handler) {
    m_http.setHandler(path, [handler](const HttpTestServer::Request &request) {
        const QByteArray body = handler(request);
        if (body.isNull()) return QByteArray(); // held
        return HttpTestServer::response(200, body,
                                        {{"Content-Type", "application/json; charset=utf-8"}});
    });
}

bool AppServerStandIn::start() { return m_http.start(); }

QString AppServerStandIn::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void AppServerStandIn::setRow(const QByteArray &path, int status, const QByteArray &body,
                              const QList<QPair<QByteArray, QByteArray>> &headers) {
    QList<QPair<QByteArray, QByteArray>> all = headers;
    all.prepend({"Content-Type", "application/json; charset=utf-8"});
    m_http.setResponse(path, HttpTestServer::response(status, body, all));
}

void AppServerStandIn::setRawRow(const QByteArray &path, const QByteArray &raw) {
    m_http.setResponse(path, raw);
}

void AppServerStandIn::serveDiscovery(const QByteArray &configJson) {
    setRow("/app/get_server_https", 200, configJson);
}

QByteArray AppServerStandIn::serverConfig(const QString &xmppHost, quint16 xmppPort,
                                          const QString &xmppDomain, const QString &appHost,
                                          quint16 appPort, const QJsonObject &extra) {
    QJsonObject root{
        {QStringLiteral("xmpp"), QJsonObject{{QStringLiteral("ip"), xmppHost},
                                             {QStringLiteral("port"), int(xmppPort)},
                                             {QStringLiteral("domain"), xmppDomain}}},
        {QStringLiteral("appserver"), QJsonObject{{QStringLiteral("ip"), appHost},
                                                  {QStringLiteral("port"), int(appPort)},
                                                  {QStringLiteral("http_port"), 0}}},
        {QStringLiteral("serverinfo"),
         QJsonObject{{QStringLiteral("id"), QStringLiteral("test-org")},
                     {QStringLiteral("name"), QStringLiteral("Test")}}},
        {QStringLiteral("functioninfo"), QJsonObject{{QStringLiteral("ldap"), false}}},
    };
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        root.insert(it.key(), it.value());
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QList<HttpTestServer::Request> AppServerStandIn::requestsTo(const QByteArray &path) const {
    QList<HttpTestServer::Request> out;
    for (const HttpTestServer::Request &r : m_http.requests()) {
        if (r.pathOnly() == path) out << r;
    }
    return out;
}

} // namespace TestServers
