/*
 * Fetches one package over HTTP, appends it to a file as it arrives and hands the finished file to
 * unpackUpdatePackage. The object lives on the thread it is given: that thread's start runs start,
 * sendRequest connects the reply, and the reply's slots take over, with checkStatus deciding
 * whether they go on. _currentReply ties the slots together: a slot whose sender is not the
 * current reply does nothing, and releaseReply clears the pointer once a reply is finished with.
 * The byte counters are kept behind _progressMutex, so that ready and size can be asked from
 * another thread.
 */
#include "app/UpdateDownloader.h"

#include "app/UpdatePackage.h"
#include "app/UpdateServices.h"
#include "core/logs.h"
#include "core/settings.h"
#include "session/login/OrvoNetWork.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QThread>

namespace {

// 416 passes here so that partFailed can go on to unpacking. Any status outside this list, such as
// 404 or 307, makes checkStatus give up through fatalFail.
bool isHandledStatus(int status) {
    return status == 200 || status == 206 || status == 416 || status == 301 || status == 302;
}

} // namespace

UpdateDownloader::UpdateDownloader(QThread *thread, const QString &url)
    : _packageUrl(url), _networkManager(this) {
    _networkManager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // moveToThread needs an object without a parent. The network manager is a child of this object
    // and moves with it, so replies and their slots run on the new thread, while initOutput below
    // still runs on the constructing one.
    moveToThread(thread);
    connect(thread, &QThread::started, this, &UpdateDownloader::start);
    initOutput();
}

UpdateDownloader::~UpdateDownloader() { delete _currentReply; }

void UpdateDownloader::setOutputFileName(const QString &path) { _localPackagePath = path; }

qint32 UpdateDownloader::ready() {
    QMutexLocker lock(&_progressMutex);
    return _receivedBytes;
}

qint32 UpdateDownloader::size() {
    QMutexLocker lock(&_progressMutex);
    return _totalBytes;
}

QString UpdateDownloader::packageFileName(const QString &url) {
    static const QRegularExpression segment(QStringLiteral("/([^/\\?]+)(\\?|$)"));
    static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_\\-]"));
    QString name;
    const QRegularExpressionMatch match = segment.match(url);
    if (match.hasMatch()) name = match.captured(1).remove(unsafe);
    if (name.isEmpty()) {
        name = QStringLiteral("zupdate-%1").arg(QRandomGenerator::global()->bounded(0x7fffffff));
    }
    return name;
}

void UpdateDownloader::clearAll() { clearUpdateFolder(); }

void UpdateDownloader::initOutput() {
    const QString folder = updateFolder();
    const QString path = folder + packageFileName(_packageUrl);
    QDir dir(folder);
    if (dir.exists()) {
        const QString target = QFileInfo(path).absoluteFilePath();
        // Only files are listed, so subfolders such as "temp" survive this. Both paths are
        // compared in absolute form, because the update folder may be given as a relative path.
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (info.absoluteFilePath() != target) QFile::remove(info.absoluteFilePath());
        }
    } else {
        QDir().mkdir(folder);
    }
    _packageFile.setFileName(path);
    // appendReceived opens the file for appending, and the request asks for the whole package;
    // bytes left from an earlier attempt would end up in front of the new ones.
    if (_packageFile.exists()) _packageFile.remove();
}

void UpdateDownloader::start() {
    // The local file goes through the same unpacking as a download, which also means that it is
    // deleted once it has been unpacked.
    if (cTestMode() && !_localPackagePath.isEmpty() && QFileInfo(_localPackagePath).isFile()) {
        _packageFile.setFileName(_localPackagePath);
        unpackUpdate();
        return;
    }
    sendRequest();
}

void UpdateDownloader::sendRequest() {
    const QUrl url = QUrl(_packageUrl, QUrl::TolerantMode);
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    // The deployment's authorities of its application server, which may serve the package.
    const QList<QSslCertificate> extra = OrvoNetWork::extraCaCertificates();
    // The extra certificates are added to the default ones, not put in their place, so a package
    // on a public host still verifies.
    if (!extra.isEmpty()) tls.setCaCertificates(tls.caCertificates() + extra);
    request.setSslConfiguration(tls);
    // Redirects are followed by a new downloader, which decides on the token again.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The token goes only over https to the application server itself.
    UpdateServices *services = updateServices();
    if (services) {
        const QString token = services->accessToken();
        const QString host = services->applicationServerHost();
        if (!token.isEmpty() && url.scheme() == QLatin1String("https") && !host.isEmpty() &&
            url.host().compare(host, Qt::CaseInsensitive) == 0) {
            request.setRawHeader("X-Access-Token", token.toUtf8());
        }
    }
    // The old reply may still signal before its deferred deletion; the sender checks in the slots
    // then drop those signals.
    if (_currentReply) _currentReply->deleteLater();
    _currentReply = _networkManager.get(request);
    connect(_currentReply, &QNetworkReply::downloadProgress, this, &UpdateDownloader::partFinished);
    connect(_currentReply, &QNetworkReply::errorOccurred, this, &UpdateDownloader::partFailed);
    connect(_currentReply, &QNetworkReply::metaDataChanged, this, &UpdateDownloader::partMetaGot);
    connect(_currentReply, &QNetworkReply::finished, this, &UpdateDownloader::partEnded);
}

void UpdateDownloader::releaseReply() {
    if (!_currentReply) return;
    // This runs inside slots called by the reply itself, so the reply must not be deleted on the
    // spot. Disconnecting first keeps its later signals, finished among them, from reaching this
    // object.
    _currentReply->disconnect(this);
    _currentReply->deleteLater();
    _currentReply = nullptr;
}

bool UpdateDownloader::checkStatus() {
    const QVariant statusCode = _currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status yet means that no response header has arrived, for example after a failed
    // connection; that is not an error here. After a false return the reply is gone, so callers
    // must return without touching _currentReply.
    if (!statusCode.isValid()) return true;
    const int status = statusCode.toInt();
    if (status == 301 || status == 302) {
        const QString location =
            QString::fromUtf8(_currentReply->rawHeader(QByteArrayLiteral("Location"))).trimmed();
        if (location.isEmpty()) {
            LOG_E(QStringLiteral("Update Error: Bad HTTP status received in partFinished(): %1, "
                                 "and QNetworkRequest::LocationHeader is invalid")
                      .arg(status));
            fatalFail();
            return false;
        }
        const QString target = _currentReply->url().resolved(QUrl(location)).toString();
        releaseReply();
        if (UpdateServices *services = updateServices()) services->startUpdateFileDownload(target);
        return false;
    }
    if (!isHandledStatus(status)) {
        LOG_E(QStringLiteral("Update Error: Bad HTTP status received in partFinished(): %1")
                  .arg(status));
        fatalFail();
        return false;
    }
    return true;
}

bool UpdateDownloader::appendReceived() {
    // The file is opened on the first call even if no data came, so an empty body leaves an empty
    // file, which unpackUpdatePackage refuses for its size.
    if (!_packageFile.isOpen() && !_packageFile.open(QIODevice::Append)) {
        LOG_E(QStringLiteral("Update Error: Could not open output file '%1' for appending")
                  .arg(_packageFile.fileName()));
        fatalFail();
        return false;
    }
    const QByteArray data = _currentReply->readAll();
    if (!data.isEmpty()) {
        _packageFile.write(data);
        QMutexLocker lock(&_progressMutex);
        _receivedBytes += qint32(data.size());
    }
    return true;
}

void UpdateDownloader::partMetaGot() {
    if (!_currentReply || sender() != _currentReply) return;
    if (!checkStatus()) return;
    static const QRegularExpression range(QStringLiteral("/(\\d+)([^\\d]|$)"));
    for (const QNetworkReply::RawHeaderPair &header : _currentReply->rawHeaderPairs()) {
        if (QString::fromUtf8(header.first).toLower() != QLatin1String("content-range")) continue;
        const QRegularExpressionMatch match = range.match(QString::fromUtf8(header.second));
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qint32 total = match.captured(1).toInt(&ok);
        qint32 ready = 0;
        {
            // The lock ends before updateDownloading is called: the mutex is not recursive, so a
            // receiver that asked ready or size from within the call would deadlock.
            QMutexLocker lock(&_progressMutex);
            _totalBytes = ok ? total : 0;
            ready = _receivedBytes;
        }
        if (UpdateServices *services = updateServices()) services->updateDownloading(ready, total);
    }
}

void UpdateDownloader::partFinished(qint64 received, qint64 total) {
    if (!_currentReply || sender() != _currentReply) return;
    if (!checkStatus()) return;
    qint32 ready = 0, size = 0;
    {
        QMutexLocker lock(&_progressMutex);
        // Must come before appendReceived, while _receivedBytes is still zero. A total already
        // taken from Content-Range is kept.
        if (!_receivedBytes && !_totalBytes) _totalBytes = qint32(total);
    }
    if (!appendReceived()) return;
    {
        QMutexLocker lock(&_progressMutex);
        ready = _receivedBytes;
        size = _totalBytes;
    }
    // Completion is the reply's end (partEnded), never a count: a reply without a length
    // reports a total of -1 while it still arrives.
    if (received < total || total < 0) {
        if (UpdateServices *services = updateServices()) services->updateDownloading(ready, size);
    }
}

void UpdateDownloader::partEnded() {
    if (!_currentReply || sender() != _currentReply) return;
    if (_currentReply->error() != QNetworkReply::NoError) return; // partFailed has it
    if (!checkStatus()) return;
    // Picks up bytes that arrived after the last progress signal. The file is then closed before
    // unpacking, because the unpacker opens it again by name and would miss data still in the
    // write buffer.
    if (!appendReceived()) return;
    releaseReply();
    _packageFile.close();
    unpackUpdate();
}

void UpdateDownloader::partFailed(QNetworkReply::NetworkError error) {
    if (!_currentReply || sender() != _currentReply) return;
    const int status = _currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means the connection failed before any answer. A 404 ends inside checkStatus,
    // while a 200 whose transfer broke off passes it and is reported below; its partial file stays
    // until the next downloader's initOutput deletes it.
    if (status && status != 416 && !checkStatus()) return;
    releaseReply();
    if (status == 416) {
        _packageFile.close();
        unpackUpdate();
        return;
    }
    LOG_E(QStringLiteral("Update Error: failed to download part starting from %1, error %2")
              .arg(ready())
              .arg(int(error)));
    if (UpdateServices *services = updateServices()) services->updateFailed();
}

void UpdateDownloader::fatalFail() {
    releaseReply();
    // The file is closed before clearAll deletes the folder around it.
    _packageFile.close();
    clearAll();
    if (UpdateServices *services = updateServices()) services->updateFailed();
}

void UpdateDownloader::unpackUpdate() {
    if (!unpackUpdatePackage(_packageFile.fileName())) {
        fatalFail();
        return;
    }
    _packageFile.remove();
    LOG_I(QStringLiteral("Update Info: update unpacked and ready"));
    if (UpdateServices *services = updateServices()) services->updateReady();
}
