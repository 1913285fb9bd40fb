/*
 * Runs one download as a small state machine driven by the signals of its reply. start() empties
 * the temporary file and send() issues a request; blocks are written as they arrive, and the
 * finished handler follows a redirect, hands a bad answer to onFailed(), or turns the temporary
 * file into the target. onFailed() either plans a new start() or ends the task. Unless it is
 * stopped or destroyed first, the task reports a result and then emits finished, on which the
 * manager drops it. The reply pointer marks a live request: whoever ends the request clears it, so
 * late handlers return at once.
 */
#include "files/CloudFileDownloadPathTask.h"

#include "core/appfiles.h"
#include "core/logs.h"
#include "core/settings.h"
#include "crypto/filecrypt.h"
#include "crypto/legacycrypt.h"
#include "files/CloudDownloadHosts.h"
#include "files/CloudFileTransmitter.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/CloudSessionServices.h"
#include "files/HttpSocketReply.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUuid>

namespace {

constexpr int kStopCleanupDelayMs = 300;
// What the socket may hold unread. It also sizes the socket's own transient buffers, which
// stay below the allocator's 128 KiB threshold for fresh mappings: above it, every block
// came in new pages, and faulting them in cost the first large download of a run up to
// five times the transfer.
constexpr qint64 kReadBufferBytes = 120 << 10;
// Larger than what the socket may hold, so one read can take all that waits.
constexpr int kReadChunkBytes = 256 << 10;

#define LOG_DOWNLOAD(level, text) LOG_MODULE(level, DebugLogModuleFileDownload, text)

// The key alone would not do as a name: it can be an address full of slashes, and two tasks may
// ask for the same key. A fresh UUID and the time are mixed in and the whole is hashed. A folder
// that cannot be made is only logged here; start() then fails to open the file and reports that.
QString cachePath(const QString &keyText) {
    const QString folder = cWorkingDir() + QStringLiteral("cache/");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        LOG_E(QStringLiteral("cache folder could not be created"));
    const QString seed = QStringLiteral("%1_%2_%3")
                             .arg(keyText, QUuid::createUuid().toString(QUuid::WithBraces))
                             .arg(QDateTime::currentMSecsSinceEpoch());
    return folder + App::toMD5(seed) + QStringLiteral(".enr");
}

bool sameHost(const QUrl &url, const QString &host) {
    // An address without a host must not match a host that is not configured, hence the test for
    // empty. The whole name has to agree, so a subdomain does not count.
    return !host.isEmpty() && url.host().compare(host, Qt::CaseInsensitive) == 0;
}

} // namespace

FilePathDecryptionTask::FilePathDecryptionTask(const QString &srcPath, const QString &dstPath,
                                               uint32 plainSize, const QString &decryptHead,
                                               Callback callback)
    : _srcPath(srcPath),
      _dstPath(dstPath),
      _plainSize(plainSize),
      _decryptHead(decryptHead),
      _callback(std::move(callback)) {}

FilePathDecryptionTask::~FilePathDecryptionTask() {
    // Applies to a job that succeeded but whose finish() never ran; after a failed decryption
    // nothing is touched here.
    if (_ok && !_delivered) QFile::remove(_dstPath);
}

void FilePathDecryptionTask::process() {
    const qint64 written = _decryptHead.isEmpty()
                               ? Orvo::fileDecryption(_srcPath, _dstPath, qint64(_plainSize))
                               : Orvo::fileDecryption(_srcPath, _dstPath, _decryptHead);
    // A return of 0 is taken as failure on either route.
    _ok = written != 0;
    if (!_ok) LOG_E(QStringLiteral("file data decryption failed.%1, %2").arg(_srcPath, _dstPath));
}

void FilePathDecryptionTask::finish() {
    // Set before the callback: from here on the file belongs to the receiver and the destructor
    // leaves it alone.
    _delivered = true;
    if (_callback) _callback(_ok, _dstPath);
}

// The temporary file is built from the path initialised just before it, so the order of these
// members in the class matters. The timer is a child of the task because the manager moves the
// task to another thread after building it, and children move along.
CloudFileDownloadPathTask::CloudFileDownloadPathTask(
    TaskQueue *queue, const CloudFileKey &key, const QString &targetPath,
    QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec, uint16 retries,
    int plainSize, bool decrypt, const QString &cryptHead)
    : CloudFileTask(queue, key, std::move(handler), timeoutSec, retries, decrypt, cryptHead),
      _plainSize(plainSize),
      _targetPath(targetPath),
      _tempPath(cachePath(key.second)),
      _tempFile(_tempPath),
      _timer(this),
      _targetExisted(!targetPath.isEmpty() && QFileInfo::exists(targetPath)) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &CloudFileDownloadPathTask::onTimeout);
}

CloudFileDownloadPathTask::~CloudFileDownloadPathTask() {
    LOG_DOWNLOAD(DebugLogLevelInfo,
                 QStringLiteral("CloudFileDownloadPathTask::~CloudFileDownloadPathTask"));
    if (_reply) {
        // The signals are cut before abort(): its error could otherwise enter onFailed() and plan
        // a retry for a task that is going away.
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
    }
}

// False also while a retry is pending or decryption runs, since neither has a reply.
bool CloudFileDownloadPathTask::started() { return _reply && !_reply->isFinished(); }

QUrl CloudFileDownloadPathTask::addressForKey(const QString &keyText, ushort retriesLeft) {
    QString base, name = keyText;
    // An address is split after its last slash, so one ending in "/a/b" reaches the store as "b"
    // alone. A bare key "a/b" is not split and goes there whole, as does a text that starts with
    // "http" but has no slash: lastIndexOf() gives -1 and the base stays empty.
    if (keyText.startsWith(QLatin1String("http"))) {
        const int slash = keyText.lastIndexOf(QLatin1Char('/'));
        base = keyText.left(slash + 1);
        name = keyText.mid(slash + 1);
    }
    auto throughStore = [&] {
        return cloudFile::cloudFileTransmitterFactory()->urlFromKey(name, retriesLeft);
    };
    if (base.isEmpty()) return throughStore();
    if (base.contains(CloudDownloadHosts::legacyDomain())) return throughStore();
    const QString bucketDomain = CloudDownloadHosts::legacyBucketDomain();
    // The scheme is kept: an http address stays http and therefore does not qualify for the token.
    if (base.contains(bucketDomain)) base.replace(bucketDomain, CloudDownloadHosts::fileHost());
    return QUrl(base + name);
}

bool CloudFileDownloadPathTask::isOwnEndpoint(const QUrl &url) {
    if (url.scheme() != QLatin1String("https")) return false;
    if (sameHost(url, CloudDownloadHosts::fileHost())) return true;
    cloudFile::CloudSessionServices *services = cloudFile::cloudSessionServices();
    return services && sameHost(url, services->appServerHost());
}

void CloudFileDownloadPathTask::start() {
    // A retry timer that fires after stop() finds the stopped state here and does nothing.
    if (_state != CloudTaskIdle) return;
    _state = CloudTaskRunning;
    // Unbuffered: the received blocks are large, a buffer of the file's own would only copy
    // each of them once more.
    if (!_tempFile.isOpen() &&
        !_tempFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        LOG_DOWNLOAD(DebugLogLevelError,
                     QStringLiteral("task (%1) temporary file open failed").arg(_key.second));
        // A local failure is final: no retry is tried, and the result goes out at once.
        _state = CloudTaskIdle;
        report(CloudFileLocalFileFailed, QString(), QString());
        emit finished(_key);
        return;
    }
    // A retry may find the file still open with part of the last attempt in it; every attempt
    // begins again from byte 0.
    _tempFile.resize(0);
    _tempFile.seek(0);
    _redirects = 0;
    const QUrl url = addressForKey(_key.second, _retries);
    LOG_DOWNLOAD(DebugLogLevelInfo,
                 QStringLiteral("download url: %1->%2").arg(_key.second, url.toString()));
    send(url, isOwnEndpoint(url));
}

void CloudFileDownloadPathTask::send(const QUrl &url, bool withToken) {
    QNetworkRequest request = url.scheme() == QLatin1String("https")
                                  ? cloudFile::CloudFileTransmitter::secureRequest(url)
                                  : QNetworkRequest(url);
    // Redirects are left to onDownloadFinished(), which decides anew for each target whether the
    // token goes along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    cloudFile::CloudSessionServices *services = cloudFile::cloudSessionServices();
    const QString token = services ? services->accessToken() : QString();
    if (withToken && !token.isEmpty()) request.setRawHeader("X-Access-Token", token.toUtf8());
    // Kept for the next redirect decision, even when there was no token to send.
    _replyTrusted = withToken;
    _reply = HttpSocketReply::get(request, this);
    if (!_reply) {
        LOG_DOWNLOAD(
            DebugLogLevelError,
            QStringLiteral("task (%1) address not usable: %2").arg(_key.second, url.toString()));
        // Without a reply there is no signal to wait for, so the task ends here without a retry,
        // whether the request came from start() or from a redirect.
        _state = CloudTaskIdle;
        dropTempFile();
        finishWith(CloudFileDownloadFailed, QString());
        return;
    }
    // The socket stops reading ahead when this much waits unread, so a fast server never
    // fills memory faster than the file takes it.
    _reply->setReadBufferSize(kReadBufferBytes);
    connect(_reply, &QNetworkReply::finished, this, &CloudFileDownloadPathTask::onDownloadFinished);
    connect(_reply, &QNetworkReply::errorOccurred, this, &CloudFileDownloadPathTask::onFailed);
    connect(_reply, &QNetworkReply::downloadProgress, this, &CloudFileDownloadPathTask::onProgress);
    connect(_reply, &QNetworkReply::readyRead, this, &CloudFileDownloadPathTask::writeReceived);
    restartTimer();
}

// Limits one whole request, not a pause in it: only send() calls this, so arriving data does not
// extend the time, while each redirect gets a full period.
void CloudFileDownloadPathTask::restartTimer() {
    _timer.stop();
    _timer.start(int(_timeoutSec) * 1000);
}

void CloudFileDownloadPathTask::writeReceived() {
    if (!_reply || !_tempFile.isOpen()) return;
    // One buffer for the task's whole life: an array made for every arrival, then copied once
    // more into the file's own buffer, cost the main thread an allocation and a copy per block.
    if (_readChunk.isEmpty()) _readChunk.resize(kReadChunkBytes);
    bool failed = false;
    // Empties the reply completely. A call with nothing waiting leaves at the first read, so the
    // progress, readyRead and finished handlers may all come here for the same bytes.
    for (;;) {
        const qint64 n = _reply->read(_readChunk.data(), _readChunk.size());
        if (n <= 0) break;
        if (_tempFile.write(_readChunk.constData(), n) != n) failed = true;
    }
    if (failed)
        LOG_DOWNLOAD(DebugLogLevelError,
                     QStringLiteral("task (%1) temporary file write failed").arg(_key.second));
}

void CloudFileDownloadPathTask::onProgress(qint64 bytesReceived, qint64 bytesTotal) {
    emit progress(_key, int32(bytesReceived));
    emit progressWithTotal(_key, int32(bytesReceived), int32(bytesTotal));
    writeReceived();
}

void CloudFileDownloadPathTask::onDownloadFinished() {
    _timer.stop();
    // When the error signal came first, onFailed() has already cleared the reply.
    if (!_reply) return;
    QNetworkReply *reply = _reply;
    if (reply->error() != QNetworkReply::NoError) {
        // With the file closed, a retry opens and truncates it anew in start().
        _tempFile.close();
        QFile::remove(_tempPath);
        LOG_DOWNLOAD(DebugLogLevelError,
                     QStringLiteral("task (%1) download finished with error(%2->%3).")
                         .arg(_key.second)
                         .arg(int(reply->error()))
                         .arg(reply->errorString()));
        onFailed(reply->error());
        return;
    }
    _state = CloudTaskIdle;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Other redirect codes, such as 307, are not followed and fall to the test for 200 below.
    if (status == 301 || status == 302) {
        // The tenth redirect is still followed; the eleventh fails the attempt.
        if (++_redirects > kMaxRedirects) {
            LOG_DOWNLOAD(DebugLogLevelError,
                         QStringLiteral("task (%1) too many redirects").arg(_key.second));
            _state = CloudTaskRunning;
            onFailed(QNetworkReply::TooManyRedirectsError);
            return;
        }
        // The redirect answer may have had a body that is already written; the target's bytes must
        // begin at 0.
        _tempFile.resize(0);
        _tempFile.seek(0);
        // A relative Location is relative to the request that answered it.
        const QUrl location = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
        // For a request to "/a/x", the location "c" leads to "/a/c" and "/b" to "/b", both on the
        // same host.
        const QUrl target = reply->url().resolved(location);
        LOG_DOWNLOAD(DebugLogLevelInfo, QStringLiteral("task (%1) download redirect to %2")
                                            .arg(_key.second, target.toString()));
        // An empty Location resolves to the request's own address and would pass as valid, so it
        // is tested by itself.
        if (location.isEmpty() || !target.isValid()) {
            _state = CloudTaskRunning;
            onFailed(QNetworkReply::ProtocolFailure);
            return;
        }
        // The token follows a redirect only from a trusted endpoint and never onto http.
        const bool withToken =
            target.scheme() == QLatin1String("https") && (_replyTrusted || isOwnEndpoint(target));
        // The old reply is cut off before the new one is stored, or a late signal of it would act
        // on the new request. It is deleted later because this code runs inside its own signal.
        reply->disconnect(this);
        reply->deleteLater();
        _reply = nullptr;
        _state = CloudTaskRunning;
        send(target, withToken);
        return;
    }
    if (status != 200) {
        LOG_DOWNLOAD(
            DebugLogLevelError,
            QStringLiteral("task (%1) download http failed(%2)").arg(_key.second).arg(status));
        _state = CloudTaskRunning;
        // The reply carries no error at this point; onFailed() reads the HTTP status itself, so a
        // 404 still ends as not found.
        onFailed(reply->error());
        return;
    }
    // Bytes may still wait in the reply when it finishes, so they are read before the file is
    // closed.
    writeReceived();
    _tempFile.close();
    LOG_DOWNLOAD(DebugLogLevelInfo,
                 QStringLiteral("task (%1) download http finished").arg(_key.second));
    reply->disconnect(this);
    reply->deleteLater();
    _reply = nullptr;
    const QString source = QFileInfo(_tempPath).absoluteFilePath();
    if (_crypt) {
        // The task can be gone when the job ends, so the callback holds it weakly.
        QPointer<CloudFileDownloadPathTask> self(this);
        auto callback = [self](bool ok, QString path) {
            if (self) self->fileDecryptionResult(ok, path);
        };
        _decryptionTaskId = _queue->addTask(new FilePathDecryptionTask(
            source, _targetPath, uint32(_plainSize), _cryptHead, callback));
        return;
    }
    // Never onto an existing target: that is the user's file. Moving the temporary file
    // refuses an existing name as copying does, and saves writing the bytes twice.
    const bool copied = QFile::rename(source, _targetPath) || QFile::copy(source, _targetPath);
    if (!copied) LOG_E(QStringLiteral("copy file error :%1").arg(_targetPath));
    finishWith(copied ? CloudFileSucceed : CloudFileOutputFailed, _targetPath);
    // After a rename nothing is left to remove; after a copy or a failure the temporary file is
    // still there.
    QFile::remove(_tempPath);
    // A failed copy was logged as the error it is; the end of the task is news only.
    LOG_DOWNLOAD(DebugLogLevelInfo,
                 QStringLiteral("task (%1) download finished without decryption").arg(_key.second));
}

void CloudFileDownloadPathTask::fileDecryptionResult(bool ok, QString path) {
    // The job is over, so a later stop() must not cancel it by this id.
    _decryptionTaskId = nullptr;
    if (_state == CloudTaskStopped) return;
    if (!ok)
        LOG_DOWNLOAD(DebugLogLevelError,
                     QStringLiteral("task (%1) decryption failed.").arg(_key.second));
    finishWith(ok ? CloudFileSucceed : CloudFileOutputFailed, path);
    QFile::remove(_tempPath);
    LOG_DOWNLOAD(DebugLogLevelInfo,
                 QStringLiteral("task (%1) download finished with decryption").arg(_key.second));
}

void CloudFileDownloadPathTask::finishWith(CloudFileResult result, const QString &path) {
    // The result goes out while the key is still registered; the signal then lets the manager drop
    // the task and start a waiting one.
    report(result, path, QString());
    emit finished(_key);
}

void CloudFileDownloadPathTask::dropTempFile() {
    _tempFile.close();
    QFile::remove(_tempPath);
}

// The error signal, a bad status and a failed redirect all lead here, and the first to arrive
// takes the reply. The error code is only logged; the HTTP status is read before the reply is let
// go. With 2 retries there are 3 attempts: the count goes 2, 1, 0, and the next failure is final.
void CloudFileDownloadPathTask::onFailed(QNetworkReply::NetworkError err) {
    if (!_reply) return;
    _timer.stop();
    LOG_DOWNLOAD(
        DebugLogLevelError,
        QStringLiteral("task (%1) download path failed(%2)").arg(_key.second).arg(int(err)));
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    _reply->disconnect(this);
    _reply->deleteLater();
    _reply = nullptr;
    if (_state == CloudTaskStopped) return;
    _state = CloudTaskIdle;
    // A missing object ends the task at once, whatever retries are left.
    if (status == 404) {
        // The temporary file of an unencrypted download holds plain bytes: it goes now.
        dropTempFile();
        finishWith(CloudFileNotFound, QString());
        return;
    }
    LOG_DOWNLOAD(DebugLogLevelError, QStringLiteral("task (%1) running failed.(retries left %2)")
                                         .arg(_key.second)
                                         .arg(_retries));
    if (_retries > 0) {
        --_retries;
        // Bound to this object, so the call is dropped if the task is deleted during the wait.
        QTimer::singleShot(kRetryDelayMs, this, &CloudFileDownloadPathTask::restart);
        return;
    }
    dropTempFile();
    finishWith(CloudFileDownloadFailed, QString());
}

void CloudFileDownloadPathTask::onTimeout() {
    if (!_reply || _reply->isFinished()) return;
    LOG_DOWNLOAD(DebugLogLevelWarning, QStringLiteral("task (%1) running timeout.(retries left %2)")
                                           .arg(_key.second)
                                           .arg(_retries));
    // Only ends the request: the signals are still connected, so the abort takes the usual way
    // through onFailed() and its retries.
    _reply->abort();
}

void CloudFileDownloadPathTask::stop() {
    // Set first, so that a decryption result or a retry timer that still arrives is ignored.
    _state = CloudTaskStopped;
    _timer.stop();
    if (_reply) {
        // Disconnected before abort(), unlike in onTimeout(): a stopped task neither retries nor
        // reports.
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
        _reply = nullptr;
    }
    if (_decryptionTaskId) {
        _queue->cancelTask(_decryptionTaskId);
        _decryptionTaskId = nullptr;
    }
    _tempFile.close();
    const QString temp = QFileInfo(_tempPath).absoluteFilePath();
    // A file that was at the target before this task began is not partial output of ours.
    const QString target = _targetExisted ? QString() : _targetPath;
    // The removal works on copies of the paths, because the task may be deleted before the delay
    // is over.
    QTimer::singleShot(kStopCleanupDelayMs, [temp, target] {
        if (!temp.isEmpty() && QFileInfo::exists(temp)) QFile::remove(temp);
        if (!target.isEmpty() && QFileInfo::exists(target)) QFile::remove(target);
    });
}
