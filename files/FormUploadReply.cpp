#include "files/FormUploadReply.h"

#include "files/QNIOHelper.h"

#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslSocket>

namespace {

// Blocks read from the file, and how much may wait unsent in the socket: the kernel's send
// buffer keeps the connection busy, so little needs to wait here. The TLS socket encrypts all
// that waits in one go and relays it through buffers of that size; at a megabyte those buffers
// came from fresh pages every round, and faulting them in cost ten times the encryption.
constexpr qint64 kBlockBytes = 64 << 10;
constexpr qint64 kInFlightBytes = 256 << 10;

QByteArray quoted(const QString &value) { return QNIOHelper::quotedParameter(value).toUtf8(); }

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

} // namespace

FormUploadReply::FormUploadReply(const QNetworkRequest &request, QFile *file, QObject *parent)
    : QNetworkReply(parent), _file(file) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

FormUploadReply::~FormUploadReply() {
    if (_socket) _socket->disconnect(this);
}

FormUploadReply *FormUploadReply::post(const QNetworkRequest &request, const QList<Field> &fields,
                                       QFile *file, const QString &fileName, QObject *parent) {
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || !file ||
        !file->isOpen() || !file->isReadable())
        return nullptr;

    const QByteArray boundary =
        "tessaly-form-" +
        QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') +
        QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    QByteArray head;
    for (const Field &field : fields) {
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quoted(field.name) +
                "\r\n\r\n" + field.value + "\r\n";
    }
    head += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=" + quoted(fileName) +
            "\r\nContent-Type: application/octet-stream\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";

    auto *reply = new FormUploadReply(request, file, parent);
    reply->_bodySize = head.size() + (file->size() - file->pos()) + tail.size();

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const bool secure = scheme == QLatin1String("https");
    const int defaultPort = secure ? 443 : 80;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    QByteArray requestHead = "POST " + target + " HTTP/1.1\r\nHost: " + host +
                             "\r\nContent-Type: multipart/form-data; boundary=\"" + boundary +
                             "\"\r\nContent-Length: " + QByteArray::number(reply->_bodySize) +
                             "\r\nConnection: close\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-type" || lower == "content-length" ||
            lower == "connection")
            continue;
        const QByteArray value = request.rawHeader(name);
        if (name.contains('\n') || value.contains('\n') || value.contains('\r')) continue;
        requestHead += name + ": " + value + "\r\n";
    }
    requestHead += "\r\n";
    reply->_formHeadSize = head.size();
    reply->start(requestHead + head, tail);
    return reply;
}

void FormUploadReply::start(const QByteArray &head, const QByteArray &tail) {
    _requestHead = head;
    _formTail = tail;
    _block.resize(int(kBlockBytes));
    const QUrl url = request().url();
    const bool secure = url.scheme().toLower() == QLatin1String("https");
    if (secure) {
        auto *ssl = new QSslSocket(this);
        ssl->setSslConfiguration(request().sslConfiguration());
        ssl->setProxy(QNetworkProxy::NoProxy);
        connect(ssl, &QSslSocket::encrypted, this, &FormUploadReply::onConnected);
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &FormUploadReply::pump);
        _socket = ssl;
    } else {
        _socket = new QTcpSocket(this);
        _socket->setProxy(QNetworkProxy::NoProxy);
        connect(_socket, &QTcpSocket::connected, this, &FormUploadReply::onConnected);
    }
    connect(_socket, &QTcpSocket::bytesWritten, this, &FormUploadReply::pump);
    connect(_socket, &QTcpSocket::readyRead, this, &FormUploadReply::onReadyRead);
    connect(_socket, &QTcpSocket::errorOccurred, this, &FormUploadReply::onSocketError);
    connect(_socket, &QTcpSocket::disconnected, this, &FormUploadReply::onDisconnected);
    if (secure)
        static_cast<QSslSocket *>(_socket)->connectToHostEncrypted(url.host(),
                                                                   quint16(url.port(443)));
    else _socket->connectToHost(url.host(), quint16(url.port(80)));
}

void FormUploadReply::onConnected() {
    if (_done) return;
    _socket->write(_requestHead);
    _requestHead.clear();
    pump();
}

void FormUploadReply::pump() {
    if (_done || !_socket || _socket->state() != QAbstractSocket::ConnectedState) return;
    auto *ssl = qobject_cast<QSslSocket *>(_socket);
    if (ssl && !ssl->isEncrypted()) return;
    const auto inFlight = [&] {
        return _socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
    };
    bool moved = false;
    while (!_tailWritten && inFlight() < kInFlightBytes) {
        const qint64 n = _file->read(_block.data(), kBlockBytes);
        if (n < 0) {
            fail(QNetworkReply::UnknownContentError, _file->errorString());
            return;
        }
        if (n > 0) {
            _socket->write(_block.constData(), n);
            _sent += n;
            moved = true;
        }
        if (n == 0 || _file->atEnd()) {
            _socket->write(_formTail);
            _sent += _formTail.size();
            _tailWritten = true;
            moved = true;
        }
    }
    // Counted over the whole body, as the network access manager counts.
    if (moved) emit uploadProgress(_formHeadSize + _sent, _bodySize);
}

void FormUploadReply::onReadyRead() {
    if (_done) return;
    _received += _socket->readAll();
    if (parseAnswer()) complete();
}

bool FormUploadReply::parseAnswer() {
    while (_headerEnd < 0) {
        const int end = _received.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const QList<QByteArray> lines = _received.left(end).split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed answer"));
            return false;
        }
        if (code >= 100 && code < 200) {
            // An interim answer: the final one follows.
            _received.remove(0, end + 4);
            continue;
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                     QString::fromLatin1(status.mid(2).join(' ')));
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            setRawHeader(name, value);
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                _contentLength = value.toLongLong();
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 &&
                value.toLower().contains("chunked"))
                _chunked = true;
        }
        _headerEnd = end + 4;
        _received.remove(0, _headerEnd);
    }
    if (_chunked) {
        for (;;) {
            const int lineEnd = _received.indexOf("\r\n");
            if (lineEnd < 0) return false;
            bool ok = false;
            const qint64 size =
                _received.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("malformed chunk"));
                return false;
            }
            if (size == 0) return true;
            if (_received.size() < lineEnd + 2 + size + 2) return false;
            _body += _received.mid(lineEnd + 2, int(size));
            _received.remove(0, int(lineEnd + 2 + size + 2));
        }
    }
    if (_contentLength >= 0) {
        if (_received.size() < _contentLength) return false;
        _body = _received.left(int(_contentLength));
        return true;
    }
    return false; // the body ends with the connection
}

void FormUploadReply::onSocketError() {
    if (_done) return;
    const QAbstractSocket::SocketError error = _socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    fail(socketError(error), _socket->errorString());
}

void FormUploadReply::onDisconnected() {
    if (_done) return;
    _received += _socket->readAll();
    if (parseAnswer()) {
        complete();
        return;
    }
    if (_done) return;
    // An answer without length or chunks ends with the connection.
    if (_headerEnd >= 0 && !_chunked && _contentLength < 0) {
        _body = _received;
        complete();
        return;
    }
    fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void FormUploadReply::fail(NetworkError code, const QString &text) {
    if (_done) return;
    _done = true;
    if (_socket) _socket->abort();
    setError(code, text);
    QPointer<FormUploadReply> self(this);
    emit errorOccurred(code);
    if (!self) return;
    setFinished(true);
    emit finished();
}

void FormUploadReply::complete() {
    if (_done) return;
    _done = true;
    _received.clear();
    if (_socket) _socket->abort();
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const NetworkError error = statusError(status);
    QPointer<FormUploadReply> self(this);
    if (error != NoError) {
        setError(error, QStringLiteral("Error transferring %1 - server replied: %2")
                            .arg(url().toString(),
                                 attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        emit errorOccurred(error);
        if (!self) return;
    }
    setFinished(true);
    if (!_body.isEmpty()) emit readyRead();
    if (!self) return;
    emit readChannelFinished();
    if (!self) return;
    emit finished();
}

void FormUploadReply::abort() {
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void FormUploadReply::close() {
    abort();
    QNetworkReply::close();
}

qint64 FormUploadReply::bytesAvailable() const {
    return QNetworkReply::bytesAvailable() + (_body.size() - _readPos);
}

qint64 FormUploadReply::readData(char *data, qint64 maxSize) {
    const qint64 n = qMin(maxSize, qint64(_body.size()) - _readPos);
    if (n <= 0) return _done ? -1 : 0;
    memcpy(data, _body.constData() + _readPos, size_t(n));
    _readPos += n;
    return n;
}
