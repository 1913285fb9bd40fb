/*
 * Runs one form upload in two asynchronous steps. tuploadFile() opens the file and asks the
 * session for a token; onToken() then posts the form and starts the timer. The reply's signals
 * lead to onFinished() and onFailed(), which close the file and tell the owner. Failures before
 * the post call onFinished() themselves, without a reply, so that they end along the same path.
 */
#include "files/QiniuCloudFileTransmitter.h"

#include "core/logs.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/CloudSessionServices.h"
#include "files/FormUploadReply.h"
#include "files/QNConf.h"
#include "files/QiniuCloudFileTransmitterFactoryImpl.h"

namespace cloudFile {

QiniuCloudFileTransmitter::QiniuCloudFileTransmitter(const QString &vendor,
                                                     const QString &downloadUrlPrefix,
                                                     const QString &uploadUrl,
                                                     const QString &bucketName)
    : _vendor(vendor),
      _downloadUrlPrefix(downloadUrlPrefix),
      _uploadUrl(uploadUrl),
      _bucketName(bucketName) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QiniuCloudFileTransmitter::onTimeout);
}

QiniuCloudFileTransmitter::~QiniuCloudFileTransmitter() {
    LOG_I(QStringLiteral("QiniuCloudFileTransmitter ~QiniuCloudFileTransmitter"));
    if (_reply) {
        // Disconnected first, so that signals raised by the abort do not reach an object under
        // destruction. The file is closed after the abort because the reply streams from it.
        _reply->disconnect(this);
        _reply->abort();
    }
    closeFile();
}

void QiniuCloudFileTransmitter::closeFile() {
    if (_file.isOpen()) _file.close();
}

void QiniuCloudFileTransmitter::tuploadFile(uint, QString peer, QString key, QString filePath,
                                            ushort timeoutSec) {
    // QFile must be closed before it is given another name.
    closeFile();
    _file.setFileName(filePath);
    if (!_file.open(QIODevice::ReadOnly)) {
        onFailed(QNetworkReply::UnknownContentError);
        LOG_E(
            QStringLiteral("QiniuCloudFileTransmitter can not open upload file :%1").arg(filePath));
        onFinished();
        return;
    }
    auto *factory =
        dynamic_cast<QiniuCloudFileTransmitterFactoryImpl *>(cloudFileTransmitterFactory());
    CloudSessionServices *services = cloudSessionServices();
    // The cast gives null when the current factory is of another kind; without its policy there is
    // nothing to ask a token for.
    if (!factory) {
        closeFile();
        emit failed(QNetworkReply::UnknownNetworkError);
        onFinished();
        return;
    }
    if (!services) {
        // No session: the same answer as a token request that could not be sent.
        onToken(false, QString(), -1, QString(), key, timeoutSec, peer);
        return;
    }
    // The callback holds the transmitter weakly: an answer after its deletion is dropped.
    QPointer<QiniuCloudFileTransmitter> self(this);
    (void)services->requestUploadToken(
        peer, QString::fromUtf8(factory->policy()), qulonglong(_file.size()),
        [self, key, timeoutSec, peer](bool ok, QString token, int code, QString text) {
            if (self) self->onToken(ok, token, code, text, key, timeoutSec, peer);
        });
}

void QiniuCloudFileTransmitter::onToken(bool ok, const QString &token, int code,
                                        const QString &text, const QString &key, ushort timeoutSec,
                                        const QString &peer) {
    if (!ok) {
        LOG_E(QStringLiteral("QiniuCloudFileTransmitter requestUploadToken failed:%1 %2")
                  .arg(text)
                  .arg(code));
        // The file has been open since tuploadFile(), which needed its size for the request, so a
        // refusal has to close it.
        closeFile();
        failForRefusal(code, text, peer.contains(QLatin1Char('_')));
        onFinished();
        return;
    }
    if (token.isEmpty()) {
        onFailed(QNetworkReply::ServiceUnavailableError);
        LOG_E(QStringLiteral("QiniuCloudFileTransmitter no upload token"));
        onFinished();
        return;
    }
    // Kept for onFinished(), which reports this key when the reply succeeds.
    _key = key;
    // The post goes to the kit's endpoint (a deployment setting), not to the configured
    // "upload_url". The form is streamed from the file on a connection of its own: the
    // network access manager would hand it over in small pieces.
    _reply = FormUploadReply::post(
        secureRequest(QUrl(QNConf::uploadHost())),
        {{QStringLiteral("token"), token.toUtf8()}, {QStringLiteral("key"), key.toUtf8()}}, &_file,
        key, &_networkManager);
    if (!_reply) {
        onFailed(QNetworkReply::UnknownContentError);
        onFinished();
        return;
    }
    connect(_reply, &QNetworkReply::finished, this, &QiniuCloudFileTransmitter::onFinished);
    connect(_reply, &QNetworkReply::errorOccurred, this, &QiniuCloudFileTransmitter::onFailed);
    connect(_reply, &QNetworkReply::uploadProgress, this, &CloudFileTransmitter::progress);
    // The limit covers the post and not the wait for the token. It runs from here without being
    // extended by progress: 30 seconds become 30000 ms.
    _timer.start(int(timeoutSec) * 1000);
}

void QiniuCloudFileTransmitter::onFinished() {
    closeFile();
    // Without a reply -1 is logged and nothing is emitted. QNetworkReply also sends finished after
    // an error, so the error is tested before success is reported.
    const int error = _reply ? int(_reply->error()) : -1;
    LOG_I(QStringLiteral("QiniuCloudFileTransmitter onFinished, error code:%1").arg(error));
    if (_reply && _reply->error() == QNetworkReply::NoError) emit finished(_key);
}

void QiniuCloudFileTransmitter::onFailed(QNetworkReply::NetworkError code) {
    LOG_W(QStringLiteral("QiniuCloudFileTransmitter onFailed:%1").arg(int(code)));
    closeFile();
    emit failed(code);
}

void QiniuCloudFileTransmitter::onTimeout() {
    LOG_W(QStringLiteral("QiniuCloudFileTransmitter onTimeout"));
    // The timer is not stopped when the reply ends, so it may fire afterwards; a finished reply is
    // left alone.
    if (_reply && _reply->isFinished()) return;
    emit timeout();
    // The slots stay connected, so an error raised by this abort still passes through onFailed().
    if (_reply) _reply->abort();
}

void QiniuCloudFileTransmitter::abort() {
    if (_reply) _reply->abort();
}

} // namespace cloudFile
