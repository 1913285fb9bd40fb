#include "files/CloudFilePathUploadTask.h"

#include "core/appfiles.h"
#include "core/logs.h"
#include "core/settings.h"
#include "crypto/filecrypt.h"
#include "files/CloudFileTransmitter.h"
#include "files/CloudFileTransmitterFactory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace {

constexpr int kCopyRemovalDelayMs = 1000;

#define LOG_UPLOAD(level, text) LOG_MODULE(level, DebugLogModuleFileUpload, text)

QString cacheFolder() {
    const QString folder = cWorkingDir() + QStringLiteral("cache");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        LOG_E(QStringLiteral("cache folder could not be created"));
    return folder + QLatin1Char('/');
}

} // namespace

FilePathEncryptionTask::FilePathEncryptionTask(const QString &srcPath, const QString &encryptHead,
                                               Callback callback)
    : _srcPath(srcPath),
      _outPath(CloudFilePathUploadTask::encryptedCopyPath(srcPath)),
      _encryptHead(encryptHead),
      _callback(std::move(callback)) {}

FilePathEncryptionTask::~FilePathEncryptionTask() {
    // A copy written for nobody would stay in the cache folder for good.
    if (_ok && !_delivered) QFile::remove(_outPath);
}

void FilePathEncryptionTask::process() {
    const QString chosen = _outPath;
    const bool takenBefore = QFileInfo::exists(chosen);
    _ok = Orvo::fileEncryption(_srcPath, _outPath, _encryptHead) != 0;
    if (_ok) return;
    LOG_E(QStringLiteral("file path encryption failed.%1, %2").arg(_srcPath, _outPath));
    // The encryption may have left an empty or partial copy under a name it took for
    // itself; a name that was someone else's before it ran is not ours to remove.
    if (_outPath != chosen || !takenBefore) QFile::remove(_outPath);
}

void FilePathEncryptionTask::finish() {
    _delivered = true;
    if (_callback) _callback(_ok, _outPath);
    else if (_ok) QFile::remove(_outPath);
}

CloudFilePathUploadTask::CloudFilePathUploadTask(uint32 taskId, TaskQueue *queue,
                                                 const QString &peer, const CloudFileKey &key,
                                                 const QString &filePath,
                                                 QSharedPointer<FileAbstractResultHandler> handler,
                                                 uint16 timeoutSec, uint16 retries, bool encrypt,
                                                 const QString &encryptHead)
    : CloudFileTask(queue, key, std::move(handler), timeoutSec, retries, encrypt, QString()),
      _taskId(taskId),
      _peer(peer),
      _filePath(filePath),
      _encryptHead(encryptHead) {}

CloudFilePathUploadTask::~CloudFilePathUploadTask() {
    LOG_I(QStringLiteral("CloudFilePathUploadTask::~CloudFilePathUploadTask"));
    if (_transmitter) _transmitter->disconnect(this);
}

QString CloudFilePathUploadTask::encryptedCopyPath(const QString &srcPath) {
    const QString seed =
        QStringLiteral("%1_%2_%3")
            .arg(QFileInfo(srcPath).fileName(), QUuid::createUuid().toString(QUuid::WithBraces))
            .arg(QDateTime::currentMSecsSinceEpoch());
    return cacheFolder() + App::toMD5(seed) + QStringLiteral("_encr");
}

void CloudFilePathUploadTask::start() {
    if (_state != CloudTaskIdle) return;
    if (_uploadPath.isEmpty()) {
        if (_crypt) {
            if (_encryptionTaskId) return; // the copy is on its way
            // The job may deliver after this task is gone: its result then only removes the
            // copy it made.
            QPointer<CloudFilePathUploadTask> self(this);
            auto callback = [self](bool ok, QString path) {
                if (self) self->filePathEncryptionResult(ok, path);
                else if (ok) QFile::remove(path);
            };
            _encryptionTaskId =
                _queue->addTask(new FilePathEncryptionTask(_filePath, _encryptHead, callback));
            return;
        }
        _uploadPath = _filePath;
    }
    upload();
}

void CloudFilePathUploadTask::filePathEncryptionResult(bool ok, QString path) {
    _encryptionTaskId = nullptr;
    if (_state == CloudTaskStopped) {
        if (ok) QFile::remove(path);
        return;
    }
    if (!ok) {
        LOG_UPLOAD(DebugLogLevelError, QStringLiteral("upload task failed. encryptio failed."));
        report(CloudFileEncryptionFailed, QString(), QString());
        emit finished(_key);
        return;
    }
    _uploadPath = path;
    upload();
}

void CloudFilePathUploadTask::upload() {
    LOG_UPLOAD(DebugLogLevelInfo, QStringLiteral("upload %1").arg(_key.second));
    if (_transmitter) {
        // The old attempt is over: what it still reports while aborting is not this one's.
        _transmitter->disconnect(this);
        _transmitter->abort();
    }
    _state = CloudTaskRunning;
    _transmitter.reset();
    cloudFile::CloudFileTransmitter *transmitter = cloudFile::cloudTransmitter();
    if (!transmitter) {
        onFailed(QNetworkReply::UnknownServerError);
        LOG_UPLOAD(DebugLogLevelError,
                   QStringLiteral("CloudFilePathUploadTask upload %1 failed, !transmitter")
                       .arg(_key.second));
        return;
    }
    // Released later: a transmitter may be let go from inside its own signal.
    _transmitter.reset(transmitter, &QObject::deleteLater);
    connect(transmitter, &cloudFile::CloudFileTransmitter::finished, this,
            &CloudFilePathUploadTask::onFinished);
    connect(transmitter, &cloudFile::CloudFileTransmitter::failed, this,
            &CloudFilePathUploadTask::onFailed);
    connect(transmitter, &cloudFile::CloudFileTransmitter::progress, this,
            &CloudFilePathUploadTask::onProgress);
    connect(transmitter, &cloudFile::CloudFileTransmitter::timeout, this,
            &CloudFilePathUploadTask::onTimeout);
    transmitter->tuploadFile(_taskId, _peer, _key.second, _uploadPath, _timeoutSec);
}

void CloudFilePathUploadTask::onProgress(qint64 bytesPost, qint64) {
    emit progress(_key, int32(bytesPost));
}

void CloudFilePathUploadTask::onTimeout() {
    LOG_UPLOAD(DebugLogLevelWarning, QStringLiteral("task (%1) running timeout.(retries left %2)")
                                         .arg(_key.second)
                                         .arg(_retries));
}

void CloudFilePathUploadTask::onFinished(QString fid) {
    if (_state != CloudTaskRunning) return;
    _state = CloudTaskIdle;
    LOG_UPLOAD(DebugLogLevelInfo, QStringLiteral("task (%1) running succ.").arg(_key.second));
    report(CloudFileSucceed, _uploadPath, fid);
    emit finished(_key);
    removeCopyLater();
}

void CloudFilePathUploadTask::onFailed(QNetworkReply::NetworkError err) {
    if (_state == CloudTaskStopped) {
        removeCopyLater();
        return;
    }
    if (_state != CloudTaskRunning) return;
    _state = CloudTaskIdle;
    if (err == QNetworkReply::ContentAccessDenied) _retries = 0;
    if (_retries > 0) {
        --_retries;
        QTimer::singleShot(kRetryDelayMs, this, &CloudFilePathUploadTask::restart);
        return;
    }
    report(CloudFileUploadFailed, _filePath, QString());
    emit finished(_key);
    removeCopyLater();
}

void CloudFilePathUploadTask::stop() {
    _state = CloudTaskStopped;
    if (_transmitter) _transmitter->abort();
    if (_encryptionTaskId) {
        _queue->cancelTask(_encryptionTaskId);
        _encryptionTaskId = nullptr;
    }
    // Not every transmitter reports after abort(): the copy must not depend on it.
    removeCopyLater();
}

void CloudFilePathUploadTask::removeCopyLater() const {
    if (!_crypt || _uploadPath.isEmpty() || _uploadPath == _filePath) return;
    const QString copy = _uploadPath;
    QTimer::singleShot(kCopyRemovalDelayMs, [copy] { QFile::remove(copy); });
}
