/*
 * Runs one HTTP exchange from the signals of its own socket. start() connects, onConnected()
 * writes the stored head and lets sendBody() follow, and onReadyRead() parses the answer. A
 * chunked body is decoded into _pending; any other body stays in the socket, apart from what came
 * along with the head, until readData() fetches it or complete() rescues it. The exchange ends in
 * fail() or complete(), whichever sets _done first, and the socket handlers return once it is set.
 * A slot may delete the reply during a signal, so code that goes on after an emit checks a
 * QPointer first.
 */
#include "files/HttpSocketReply.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSslSocket>

#include <cstring>

namespace {

// An answer's head longer than this is not an answer of an HTTP server.
constexpr int kMaxHeadBytes = 64 << 10;
// Bounds an unfinished chunk size line, so a peer that never ends the line cannot make _chunkBytes
// grow without limit.
constexpr int kMaxChunkLineBytes = 1024;

// Codes without a case of their own fall into ranges: 502 gives UnknownServerError, 422 gives
// UnknownContentError, and 302 gives NoError, so a redirect ends as a successful reply.
QNetworkReply::NetworkError statusError(int status) {
    switch (status) {
    case 400:
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default:
        if (status > 500) return QNetworkReply::UnknownServerError;
        if (status >= 400) return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

bool isSecure(const QUrl &url) { return url.scheme().toLower() == QLatin1String("https"); }

} // namespace

HttpSocketReply::HttpSocketReply(const QNetworkRequest &request,
                                 QNetworkAccessManager::Operation operation, QObject *parent)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so reads go to
    // readData() and the counts in bytesAvailable() stay exact.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

HttpSocketReply::~HttpSocketReply() {
    // The socket is a child and is destroyed only in the QObject destructor, when this class's
    // members are already gone; a signal it emits while closing must not reach our handlers.
    if (_socket) _socket->disconnect(this);
}

bool HttpSocketReply::supportedAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

HttpSocketReply *HttpSocketReply::get(const QNetworkRequest &request, QObject *parent) {
    if (!supportedAddress(request.url())) return nullptr;
    auto *reply = new HttpSocketReply(request, QNetworkAccessManager::GetOperation, parent);
    reply->start(reply->requestHead("GET", {}));
    return reply;
}

// `extra` is written ahead of the request's own headers, and a request header with the same name,
// in any case, is dropped in favour of ours.
QByteArray HttpSocketReply::requestHead(const QByteArray &method,
                                        const QList<QPair<QByteArray, QByteArray>> &extra) const {
    const QUrl url = request().url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const int defaultPort = isSecure(url) ? 443 : 80;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // The port is named only when it differs from the scheme's default: https on 8443 gives
    // "host:8443", https on 443 just "host".
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    QList<QByteArray> ours = {"host", "content-length", "connection", "transfer-encoding"};
    for (const auto &header : extra) {
        head += header.first + ": " + header.second + "\r\n";
        ours << header.first.toLower();
    }
    // Asks the server to close after the answer, which is also what ends a body that has neither a
    // length nor chunks.
    head += "Connection: close\r\n";
    for (const QByteArray &name : request().rawHeaderList()) {
        if (ours.contains(name.toLower())) continue;
        const QByteArray value = request().rawHeader(name);
        // A header may not smuggle lines of its own into the request.
        if (name.contains('\n') || name.contains('\r') || value.contains('\n') ||
            value.contains('\r'))
            continue;
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

void HttpSocketReply::start(const QByteArray &head) {
    // Kept until the connection is ready, since nothing may be written before that.
    _requestHead = head;
    const QUrl url = request().url();
    QSslSocket *ssl = nullptr;
    if (isSecure(url)) {
        ssl = new QSslSocket(this);
        ssl->setSslConfiguration(request().sslConfiguration());
        ssl->setProxy(QNetworkProxy::NoProxy);
        // encrypted() rather than connected(): the head must wait for the handshake to end.
        connect(ssl, &QSslSocket::encrypted, this, &HttpSocketReply::onConnected);
        // bytesInFlight() also counts encrypted bytes, and these drain after bytesWritten() has
        // reported the clear ones. Without this second trigger a sendBody() that stopped at its
        // limit might not be called again.
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (!_done) sendBody();
        });
        _socket = ssl;
    } else {
        _socket = new QTcpSocket(this);
        _socket->setProxy(QNetworkProxy::NoProxy);
        connect(_socket, &QTcpSocket::connected, this, &HttpSocketReply::onConnected);
    }
    // A size set before the socket existed is applied here; a later one goes straight through
    // setReadBufferSize().
    if (_readBufferSize > 0) _socket->setReadBufferSize(_readBufferSize);
    connect(_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!_done) sendBody();
    });
    // A TLS socket announces every few kilobytes it decrypts; the body is taken once it has
    // decrypted all that arrived, so that the reader handles large blocks, not a signal and a
    // file write per 4 KiB.
    connect(_socket, &QTcpSocket::readyRead, this, [this] {
        // One queued call serves all the signals that come before it runs; onReadyRead() clears
        // the flag.
        if (_readQueued) return;
        _readQueued = true;
        QMetaObject::invokeMethod(this, &HttpSocketReply::onReadyRead, Qt::QueuedConnection);
    });
    connect(_socket, &QTcpSocket::errorOccurred, this, &HttpSocketReply::onSocketError);
    connect(_socket, &QTcpSocket::disconnected, this, &HttpSocketReply::onDisconnected);
    if (ssl) ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else _socket->connectToHost(url.host(), quint16(url.port(80)));
}

void HttpSocketReply::onConnected() {
    if (_done) return;
    _socket->write(_requestHead);
    _requestHead.clear();
    sendBody();
}

// For TLS the sum covers both stages, clear bytes waiting for encryption and encrypted bytes
// waiting for the kernel, so a limit on it bounds the whole backlog.
qint64 HttpSocketReply::bytesInFlight() const {
    if (!_socket) return 0;
    auto *ssl = qobject_cast<QSslSocket *>(_socket);
    return _socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

void HttpSocketReply::setReadBufferSize(qint64 size) {
    QNetworkReply::setReadBufferSize(size);
    _readBufferSize = size;
    if (_socket) _socket->setReadBufferSize(size);
}

bool HttpSocketReply::readHead() {
    // This may take the start of the body too; whatever follows the blank line is handed on below
    // as `rest`.
    _headBytes += _socket->readAll();
    for (;;) {
        const int end = _headBytes.indexOf("\r\n\r\n");
        if (end < 0) {
            if (_headBytes.size() > kMaxHeadBytes)
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("answer head too long"));
            return false;
        }
        const QList<QByteArray> lines = _headBytes.left(end).split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed answer"));
            return false;
        }
        // For example "100 Continue" is cut off with its blank line and the loop looks at the
        // remaining bytes, which may already hold the final head.
        if (code >= 100 && code < 200) {
            // An interim answer: the final one follows.
            _headBytes.remove(0, end + 4);
            continue;
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                     QString::fromLatin1(status.mid(2).join(' ')));
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Skips lines without a colon or with nothing before it.
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            setRawHeader(name, value);
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
                _contentLength = value.toLongLong(&ok);
                if (!ok || _contentLength < 0) {
                    fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed length"));
                    return false;
                }
            }
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 &&
                value.toLower().contains("chunked"))
                _chunked = true;
        }
        // Chunks take precedence over a stated length, which would count the encoded bytes; -1
        // also reports the total as unknown in downloadProgress().
        if (_chunked) _contentLength = -1;
        // These answers have no body, though a 304 may state the length of the one it stands for;
        // waiting for that many bytes would never end.
        if (code == 204 || code == 304) _contentLength = 0;
        _headRead = true;
        QByteArray rest = _headBytes.mid(end + 4);
        _headBytes.clear();
        if (_chunked) {
            _chunkBytes = rest;
            return decodeChunks();
        }
        // Bytes past the stated length are not body: with a length of 10 and 12 bytes here, 2 are
        // dropped.
        if (_contentLength >= 0 && rest.size() > _contentLength) rest.truncate(int(_contentLength));
        keepBody(rest.constData(), rest.size());
        return true;
    }
}

// Works through what has arrived and keeps its place in _chunkLeft and _chunkEndDue, so the input
// may break off at any byte. "5\r\nhello\r\n0\r\n" moves pos to 3 after the size line, 8 after the
// data, 10 after the line end and 13 after the final size line, which sets _chunksEnded.
bool HttpSocketReply::decodeChunks() {
    _chunkBytes += _socket->readAll();
    // Points into _chunkBytes, which must therefore stay unchanged until the loop is over; the
    // used bytes are removed in one go at the end.
    const char *bytes = _chunkBytes.constData();
    const qint64 size = _chunkBytes.size();
    qint64 pos = 0;
    while (!_chunksEnded) {
        if (_chunkLeft > 0) {
            const qint64 take = qMin(_chunkLeft, size - pos);
            if (take <= 0) break;
            keepBody(bytes + pos, take);
            pos += take;
            _chunkLeft -= take;
            // The chunk goes on in a later read: of 5 bytes with 3 here, _chunkLeft stays at 2.
            if (_chunkLeft > 0) break;
            _chunkEndDue = true;
        }
        if (_chunkEndDue) {
            // The line end after the data can itself be split between two reads.
            if (size - pos < 2) break;
            if (bytes[pos] != '\r' || bytes[pos + 1] != '\n') {
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed chunk"));
                return false;
            }
            pos += 2;
            _chunkEndDue = false;
        }
        const int lineEnd = _chunkBytes.indexOf("\r\n", int(pos));
        if (lineEnd < 0) {
            if (size - pos > kMaxChunkLineBytes) {
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed chunk"));
                return false;
            }
            break;
        }
        bool ok = false;
        // The size is hexadecimal and may carry extensions after a semicolon: "1a;x=y" means 26
        // bytes.
        const qint64 chunk = _chunkBytes.mid(int(pos), int(lineEnd - pos))
                                 .split(';')
                                 .value(0)
                                 .trimmed()
                                 .toLongLong(&ok, 16);
        if (!ok || chunk < 0) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed chunk"));
            return false;
        }
        pos = lineEnd + 2;
        // The trailers after the last chunk carry nothing we use.
        if (chunk == 0) _chunksEnded = true;
        else _chunkLeft = chunk;
    }
    _chunkBytes.remove(0, int(pos));
    return true;
}

void HttpSocketReply::keepBody(const char *data, qint64 size) {
    // Bytes already read are dropped only when new ones are added, so that small reads do not
    // shift the buffer each time.
    if (_pendingPos > 0) {
        _pending.remove(0, int(_pendingPos));
        _pendingPos = 0;
    }
    _pending.append(data, int(size));
    _bodyTaken += size;
}

// Only body bytes that can be passed on as they are count here, so chunked data gives 0. With a
// length of 1000, 900 taken and 300 waiting, the result is 100.
qint64 HttpSocketReply::bodyWaitingInSocket() const {
    if (!_headRead || _chunked || !_socket) return 0;
    const qint64 waiting = _socket->bytesAvailable();
    return _contentLength < 0 ? waiting : qMin(waiting, _contentLength - _bodyTaken);
}

qint64 HttpSocketReply::bodyReceived() const { return _bodyTaken + bodyWaitingInSocket(); }

// Counts bytes still in the socket, so the reply can finish before its reader has caught up.
// Without a length or chunks this stays false, and onDisconnected() decides.
bool HttpSocketReply::bodyComplete() const {
    if (_chunked) return _chunksEnded;
    return _contentLength >= 0 && bodyReceived() >= _contentLength;
}

void HttpSocketReply::onReadyRead() {
    // Cleared before any reading, so bytes that arrive from here on queue another call.
    _readQueued = false;
    if (_done) return;
    if (!_headRead) {
        if (!readHead()) return;
    } else if (_chunked && !decodeChunks()) {
        return;
    }
    QPointer<HttpSocketReply> self(this);
    if (bytesAvailable() > 0) {
        emit readyRead();
        if (!self || _done) return;
        emit downloadProgress(bodyReceived(), _contentLength);
        if (!self || _done) return;
    }
    if (bodyComplete()) complete();
}

void HttpSocketReply::onSocketError() {
    if (_done) return;
    const QAbstractSocket::SocketError error = _socket->error();
    // A close by the server may be the normal end of the answer, so it is judged there and not
    // reported as an error at once.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    fail(socketError(error), _socket->errorString());
}

void HttpSocketReply::onDisconnected() {
    if (_done) return;
    QPointer<HttpSocketReply> self(this);
    // What arrived last is still in the socket.
    onReadyRead();
    if (!self || _done) return;
    // An answer without length or chunks ends with the connection.
    if (_headRead && !_chunked && _contentLength < 0) {
        complete();
        return;
    }
    fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void HttpSocketReply::fail(NetworkError code, const QString &text) {
    if (_done) return;
    // Set before abort(), which can emit disconnected() at once and would otherwise lead back here
    // through onDisconnected(). Body bytes already in _pending stay readable.
    _done = true;
    if (_socket) _socket->abort();
    setError(code, text);
    QPointer<HttpSocketReply> self(this);
    emit errorOccurred(code);
    if (!self) return;
    setFinished(true);
    emit finished();
}

void HttpSocketReply::complete() {
    if (_done) return;
    // The rest of the body leaves the socket before it closes, for a reader that comes later.
    const qint64 rest = bodyWaitingInSocket();
    // Must happen before _done is set and the socket aborted: from then on bytesAvailable() and
    // readData() look only at our own buffers.
    if (rest > 0) {
        const QByteArray bytes = _socket->read(rest);
        keepBody(bytes.constData(), bytes.size());
    }
    _done = true;
    if (_socket) _socket->abort();
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const NetworkError error = statusError(status);
    QPointer<HttpSocketReply> self(this);
    // An HTTP error still delivers its body, so the server's explanation can be read after
    // errorOccurred().
    if (error != NoError) {
        setError(error, QStringLiteral("Error transferring %1 - server replied: %2")
                            .arg(url().toString(),
                                 attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        emit errorOccurred(error);
        if (!self) return;
    }
    // Set before the last signals, so a slot of readyRead() already sees the reply as finished.
    setFinished(true);
    if (bytesAvailable() > 0) emit readyRead();
    if (!self) return;
    emit readChannelFinished();
    if (!self) return;
    emit finished();
}

void HttpSocketReply::abort() {
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void HttpSocketReply::close() {
    // Does nothing on a reply that has ended; then only the device is closed.
    abort();
    QNetworkReply::close();
}

qint64 HttpSocketReply::bytesAvailable() const {
    return QNetworkReply::bytesAvailable() + (_pending.size() - _pendingPos) +
           (_done ? 0 : bodyWaitingInSocket());
}

qint64 HttpSocketReply::readData(char *data, qint64 maxSize) {
    // Older bytes sit in _pending, so they go out before those in the socket. A read of 100 with
    // 30 pending and 50 waiting returns 80.
    qint64 n = qMin(maxSize, qint64(_pending.size()) - _pendingPos);
    if (n > 0) {
        memcpy(data, _pending.constData() + _pendingPos, size_t(n));
        _pendingPos += n;
        if (_pendingPos == _pending.size()) {
            _pending.clear();
            _pendingPos = 0;
        }
    } else {
        n = 0;
    }
    // The body read straight from the socket, without a copy of our own on the way.
    const qint64 want = qMin(maxSize - n, _done ? 0 : bodyWaitingInSocket());
    if (want > 0) {
        const qint64 got = _socket->read(data + n, want);
        if (got > 0) {
            n += got;
            _bodyTaken += got;
        }
    }
    // 0 means nothing yet, more may come; -1 tells QIODevice that the body is over.
    if (n == 0) return _done ? -1 : 0;
    return n;
}
