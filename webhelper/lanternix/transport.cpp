#include "webhelper/lanternix/transport.h"

#include "webhelper/lanternix/Lanternix.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QTimer>
#include <QtDebug>

#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

using LC = LanternixConfigure;
namespace proto = orvo_web_protoc;

// The socket's every step, for a developer (QT_LOGGING_RULES="lanternix.transport.debug=true");
// off by default, so that the main program's standard error stays quiet.
Q_LOGGING_CATEGORY(lanternixTransport, "lanternix.transport", QtInfoMsg)

namespace {

bool is(const QString &name, const char *wire) { return name == QLatin1String(wire); }

// The user owning the other end of a connected local socket, or -1 when it cannot be told.
long long peerUidOf(qintptr descriptor) {
    if (descriptor < 0) return -1;
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return -1;
    }
    return credentials.uid;
}

} // namespace

transport *transport::shareInstance() {
    static std::once_flag once;
    static transport *instance = nullptr;
    std::call_once(once, [] {
        instance = new transport();
        instance->init();
    });
    return instance;
}

transport::transport() : _reader(WebFrameReader::DefaultCap, true), _allowedUid(getuid()) {}

transport::~transport() = default;

void transport::init() {
    connect(&_socket, &QLocalSocket::connected, this, &transport::socketConnected);
    connect(&_socket, &QLocalSocket::disconnected, this, &transport::socketDisconnected);
    connect(&_socket, &QLocalSocket::errorOccurred, this, &transport::socketError);
    connect(&_socket, &QLocalSocket::bytesWritten, this, &transport::socketWritten);
    connect(&_socket, &QLocalSocket::readyRead, this, &transport::socketReading);
    _reader.clear();
}

void transport::connectToOrvo(const QString &name) {
    _trust = Trust::Unchecked;
    _ending = false;
    _socket.connectToServer(name, QIODevice::ReadWrite);
}

void transport::write(const char *category, const QString &name, const QString &payload) {
    // Nothing goes out before the server is known to be ours; without a connection (test
    // mode, or after it ended) the frame is dropped.
    if (_socket.state() != QLocalSocket::ConnectedState || !serverTrusted()) return;
    _socket.write(encodeWebFrame(category, name.toLatin1().constData(), payload.toUtf8()));
}

void transport::writeFeedback(const QString &name, const QString &payload) {
    write(proto::orvo_web_protoc_3_feedback::prefix, name, payload);
}

void transport::writeWebfile(const QString &name, const QString &payload) {
    write(proto::orvo_web_protoc_4_webfile::prefix, name, payload);
}

void transport::writeIQ(const QString &name, const QString &payload) {
    write(proto::orvo_web_protoc_5_iq::prefix, name, payload);
}

bool transport::serverTrusted() {
    if (_trust == Trust::Unchecked) {
        const long long uid = peerUidOf(_socket.socketDescriptor());
        _trust = uid == (long long)_allowedUid ? Trust::Trusted : Trust::Refused;
        if (_trust == Trust::Refused) {
            qDebug("Lanternix: the server's socket belongs to user %lld, not to this user; "
                   "leaving",
                   uid);
            _pending.clear();
            _socket.abort();
            end();
        }
    }
    return _trust == Trust::Trusted;
}

void transport::socketConnected() {
    qCDebug(lanternixTransport, "socketConnected");
    serverTrusted();
}

void transport::socketWritten(qint64 bytes) {
    qCDebug(lanternixTransport, "socketWritten:%lld", (long long)bytes);
}

void transport::end() {
    // An error and a disconnect often come together: one end is enough.
    if (_ending) return;
    _ending = true;
    Lanternix::destory();
    QTimer::singleShot(EndDelayMs, this, [this] {
        if (_endAction) {
            _endAction();
        } else {
            QCoreApplication::exit(0);
        }
    });
}

void transport::socketDisconnected() {
    qCDebug(lanternixTransport, "socketDisconnected");
    end();
}

void transport::socketError(QLocalSocket::LocalSocketError error) {
    qCDebug(lanternixTransport, "QLocalSocket::LocalSocketError e:%d (%s)", int(error),
            qPrintable(_socket.errorString()));
    if (_socket.state() != QLocalSocket::ConnectedState &&
        (error == QLocalSocket::ServerNotFoundError ||
         error == QLocalSocket::ConnectionRefusedError ||
         error == QLocalSocket::SocketAccessError)) {
        qDebug("Lanternix: cannot reach the main program's server at %s",
               qPrintable(_socket.serverName()));
    }
    end();
}

void transport::socketReading() {
    qCDebug(lanternixTransport, "socketReading");
    {
        QMutexLocker lock(&_readerMutex);
        const QByteArray bytes = _socket.readAll();
        if (!bytes.isEmpty()) _pending += _reader.append(bytes);
        if (_reader.takeOverflow()) qDebug("socketReading: an oversized frame was dropped");
    }
    // A handler that turns the event loop may bring a nested read: its frames wait behind
    // the ones of this read.
    if (_dispatching) return;
    _dispatching = true;
    while (!_pending.isEmpty() && serverTrusted()) parseCmd(_pending.takeFirst());
    _dispatching = false;
}

void transport::parseCmd(const QByteArray &frame) {
    const std::optional<WebFrame> parsed = parseWebFramePiece(frame);
    if (!parsed) return;
    const QString category = QString::fromLatin1(parsed->category);
    const QString name = QString::fromLatin1(parsed->name);
    if (is(category, proto::orvo_web_protoc_1_config::prefix)) {
        LC::parseConfigCmd(name, QString::fromLatin1(parsed->payload.toBase64()));
    } else if (is(category, proto::orvo_web_protoc_2_event::prefix)) {
        parseEventCmd(name, parsed->payload);
    } else if (is(category, proto::orvo_web_protoc_4_webfile::prefix)) {
        parseWebFileCmd(name, parsed->payload);
    } else if (is(category, proto::orvo_web_protoc_5_iq::prefix)) {
        parseIQCmd(name, parsed->payload);
    }
}

void transport::parseEventCmd(const QString &name, const QByteArray &payload) {
    namespace e = proto::orvo_web_protoc_2_event;
    if (is(name, e::_10_active)) {
        Lanternix::activeWnd();
    } else if (is(name, e::_20_showUrl)) {
        Lanternix::newLanternix(webPayloadText(payload), nullptr);
    } else if (is(name, e::_30_updateOpenOutside)) {
        LC::SetTitleOpenOutsideShow(webPayloadFlag(payload));
        Lanternix::updateOpenOutside();
    } else if (is(name, e::_40_updateCheckChannel)) {
        LC::SetTitleCheckChannelShow(webPayloadFlag(payload));
        Lanternix::updateCheckChannel();
    } else if (is(name, e::_41_updateStoreToOrvo)) {
        LC::SetTitleStoreToOrvoShow(webPayloadFlag(payload));
        Lanternix::updateStoreToOrvo();
    } else if (is(name, e::_42_updateShareToFriend)) {
        LC::SetTitleShareToFriendShow(webPayloadFlag(payload));
        Lanternix::updateShareToFriend();
    } else if (is(name, e::_50_showBoxMessage)) {
        const QString text = webPayloadText(payload);
        if (!text.isEmpty()) Lanternix::showInfo(text);
    }
}

void transport::parseWebFileCmd(const QString &name, const QByteArray &payload) {
    namespace w = proto::orvo_web_protoc_4_webfile;
    if (payload.isEmpty()) return;
    if (is(name, w::_11_getFileList)) {
        Lanternix::webfileListResponse(payload);
    } else if (is(name, w::_21_getDownloadOffset)) {
        Lanternix::webfileDownloadOffsetResponse(payload);
    } else if (is(name, w::_41_startDownload)) {
        Lanternix::startDownloadResponse(payload);
    } else if (is(name, w::_51_restartDownload)) {
        Lanternix::restartDownloadResponse(payload);
    } else if (is(name, w::_61_removeHistory)) {
        Lanternix::removeHistoryResponse(payload);
    } else if (is(name, w::_63_removeAllHistory)) {
        Lanternix::removeAllHistoryResponse(payload);
    }
}

void transport::parseIQCmd(const QString &name, const QByteArray &payload) {
    if (payload.isEmpty()) return;
    if (is(name, proto::orvo_web_protoc_5_iq::_11_currentUserInfo)) {
        Lanternix::iqCurrentUserInfo(payload);
    }
}
