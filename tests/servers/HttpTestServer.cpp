#include "servers/HttpTestServer.h"

#include <QSslSocket>

namespace TestServers {

QByteArray HttpTestServer::Request::header(const QByteArray &name) const {
    for (const auto &pair : headers) {
        if (pair.first == name.toLower()) return pair.second;
    }
    return QByteArray();
}

bool HttpTestServer::Request::hasHeader(const QByteArray &name) const {
    for (const auto &pair : headers) {
        if (pair.first == name.toLower()) return true;
    }
    return false;
}

QByteArray HttpTestServer::Request::pathOnly() const {
    const int mark = path.indexOf('?');
    return mark < 0 ? path : path.left(mark);
}

QByteArray HttpTestServer::Request::query() const {
    const int mark = path.indexOf('?');
    return mark < 0 ? QByteArray() : path.mid(mark + 1);
}

HttpTestServer::HttpTestServer(const QList<QSslCertificate> &chain, const QSslKey &key)
    : _chain(chain), _key(key) {}

bool HttpTestServer::start() { return listen(QHostAddress::LocalHost, 0); }

void HttpTestServer::setResponse(const QByteArray &path, const QByteArray &raw) {
    QMutexLocker lock(&_mutex);
    _responses.insert(path, raw);
}

void HttpTestServer::setHandler(const QByteArray &path, Handler handler) {
    QMutexLocker lock(&_mutex);
    _handlers.insert(path, std::move(handler));
}

QByteArray HttpTestServer::response(int status, const QByteArray &body,
                                    const QList<QPair<QByteArray, QByteArray>> &headers,
                                    bool withLength) {
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\n";
    for (const auto &header : headers) raw += header.first + ": " + header.second + "\r\n";
    if (withLength) raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return raw + "\r\n" + body;
}

QList<HttpTestServer::Request> HttpTestServer::requests() const {
    QMutexLocker lock(&_mutex);
    return _requests;
}

void HttpTestServer::incomingConnection(qintptr descriptor) {
    if (_chain.isEmpty()) {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificateChain(_chain);
    socket->setPrivateKey(_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
            [socket] { socket->abort(); });
    serve(socket);
    socket->startServerEncryption();
}

void HttpTestServer::serve(QTcpSocket *socket) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.append(
                    {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
            }
        }
        const int length = request.header("content-length").toInt();
        if (buffer->size() < end + 4 + length) return; // the body is still coming
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        QByteArray raw;
        Handler handler;
        {
            QMutexLocker lock(&_mutex);
            _requests.append(request);
            handler = _handlers.value(request.pathOnly());
            if (!handler)
                raw = _responses.value(
                    request.path, _responses.value(request.pathOnly(), response(404, "not found")));
        }
        if (handler) raw = handler(request);
        if (raw.isEmpty()) {
            // A hang: no answer, and the connection stays open until answerHeld().
            _held.append({socket, request.body});
            return;
        }
        socket->write(raw);
        socket->disconnectFromHost();
    });
}

bool HttpTestServer::answerHeld(const QByteArray &raw, const QByteArray &needle) {
    for (int i = 0; i < _held.size(); ++i) {
        QPointer<QTcpSocket> socket = _held[i].first;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            _held.removeAt(i--);
            continue;
        }
        if (!needle.isEmpty() && !_held[i].second.contains(needle)) continue;
        _held.removeAt(i);
        socket->write(raw);
        socket->disconnectFromHost();
        return true;
    }
    return false;
}

} // namespace TestServers
