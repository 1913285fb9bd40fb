#pragma once

#include "servers/HttpTestServer.h"
#include "servers/TestCertificates.h"

#include <QJsonObject>

namespace TestServers {

// The service's application server as tests meet it: HTTPS on 127.0.0.1 with a certificate
// of a test CA made at start (the client trusts that CA as deployment data, never by
// ignoring TLS errors). Every path answers from a table of rows (path -> raw reply; a row
// for a path serves every query of it), every request is recorded as it came.
//
//   AppServerStandIn app;
//   app.start();
//   app.serveDiscovery(AppServerStandIn::serverConfig("127.0.0.1", xmpp.port(), "localhost",
//                                                     "127.0.0.1", app.port()));
//   app.setRow("/app/desktopLogin", 200, R"({"return_code":0,"sessionId":"s1"})");
class AppServerStandIn {
public:
    AppServerStandIn();
    // With the given certificates (the server certificate must name 127.0.0.1).
    explicit AppServerStandIn(const TestCertificates &certificates);

    bool start();
    quint16 port() const { return m_http.port(); }
    // "127.0.0.1:<port>": what the client discovers.
    QString hostPort() const;
    QSslCertificate caCertificate() const { return m_certs.ca.certificate(); }
    const TestCertificates &certificates() const { return m_certs; }

    // A reply row: status, body (JSON mostly) and extra headers.
    void setRow(const QByteArray &path, int status, const QByteArray &body,
                const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // A path answered from state: the handler's JSON reply (status 200) for each request; a
    // null reply (QByteArray()) holds the request until answerHeld().
    void setJsonHandler(const QByteArray &path,
                        std::function<QByteArray(const HttpTestServer::Request &)> handler);
    // A row that answers with the raw bytes as they stand (none: the request hangs).
    void setRawRow(const QByteArray &path, const QByteArray &raw);

    // The discovery endpoint ("/app/get_server_https") serving this configuration.
    void serveDiscovery(const QByteArray &configJson);
    // A server configuration naming the XMPP server and the application server; `extra`
    // adds or replaces top-level blocks ("functioninfo", partner records, ...).
    static QByteArray serverConfig(const QString &xmppHost, quint16 xmppPort,
                                   const QString &xmppDomain, const QString &appHost,
                                   quint16 appPort, const QJsonObject &extra = QJsonObject());

    // Answers the oldest request that hung with a reply row's status and body, late; with a
    // needle, the oldest whose body holds it.
    bool answerHeld(int status, const QByteArray &body, const QByteArray &needle = QByteArray()) {
        return m_http.answerHeld(HttpTestServer::response(status, body), needle);
    }

    QList<HttpTestServer::Request> requests() const { return m_http.requests(); }
    // The recorded requests whose path (query left out) is `path`.
    QList<HttpTestServer::Request> requestsTo(const QByteArray &path) const;

private:
    TestCertificates m_certs;
    HttpTestServer m_http;
};

} // namespace TestServers
