#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>

namespace TestServers {

// A small HTTP server on 127.0.0.1 for tests, over TLS when given a certificate. Each path
// answers with a scripted raw response (status line, headers and body as they stand) and
// the connection closes after it; an unknown path gets 404. A request target is looked up
// whole first, then without its query, so one row serves every query of a path. Requests
// are recorded with their bodies (read by Content-Length).
class HttpTestServer : public QTcpServer {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;                              // the request target as sent, query included
        QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
        QByteArray body;

        // The target without its query, and the query after "?" (empty when none).
        QByteArray pathOnly() const;
        QByteArray query() const;
        bool hasQueryMark() const { return path.contains('?'); }

        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    // Plain HTTP without a certificate.
    explicit HttpTestServer(const QList<QSslCertificate> &chain = {}, const QSslKey &key = {});

    bool start(); // listens on 127.0.0.1, any port
    quint16 port() const { return serverPort(); }

    // An empty response is a hang: the request is recorded and never answered.
    void setResponse(const QByteArray &path, const QByteArray &raw);
    // A path answered from state: the handler returns the raw response for each request of
    // that path (any query). A handler of a path takes precedence over its row.
    using Handler = std::function<QByteArray(const Request &)>;
    void setHandler(const QByteArray &path, Handler handler);
    // "HTTP/1.1 <status>\r\n<headers>Content-Length: n\r\n\r\n<body>", or without the length.
    static QByteArray response(int status, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers = {},
                               bool withLength = true);

    QList<Request> requests() const;
    // Answers the oldest request that hung (its connection still open) with the raw
    // response, late; with a needle, the oldest whose body holds it. False when none waits.
    bool answerHeld(const QByteArray &raw, const QByteArray &needle = QByteArray());

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket);

    QList<QSslCertificate> _chain;
    QSslKey _key;
    QHash<QByteArray, QByteArray> _responses;
    QHash<QByteArray, Handler> _handlers;
    mutable QMutex _mutex;
    QList<Request> _requests;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> _held; // with the request's body
};

} // namespace TestServers
