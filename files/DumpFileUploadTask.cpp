/*
 * Runs one upload attempt at a time as a small state machine: start() leaves idle, upload() signs,
 * posts and arms the timer, and the reply's signals lead to onFinished() or onFailed(), which put
 * the state back to idle. A failed attempt re-enters through restart() while retries remain;
 * otherwise the handler gets the result and finished() is emitted. A stopped task reports nothing
 * and start() no longer moves it. The current reply is shared by all these steps, so each outcome
 * drops it before anything else can start.
 */
#include "files/DumpFileUploadTask.h"

#include "core/logs.h"
#include "files/CloudFileTransmitter.h"
#include "files/QNConf.h"
#include "files/QNIOHelper.h"
#include "files/QNMac.h"
#include "files/QNPutPolicy.h"
#include "protocol/xmppHeader.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>

#define LOG_UPLOAD(level, text) LOG_MODULE(level, DebugLogModuleFileUpload, text)

DumpFileUploadTask::DumpFileUploadTask(QNetworkAccessManager *, TaskQueue *queue,
                                       const CloudFileKey &key, const QByteArray &data,
                                       QSharedPointer<FileAbstractResultHandler> handler,
                                       uint16 timeoutSec, uint16 retries, bool)
    : CloudFileTask(queue, key, std::move(handler), timeoutSec, retries, false, QString()),
      _data(data),
      _networkManager(new QNetworkAccessManager(this)),
      _timer(new QTimer(this)) {
    _networkManager->setProxy(QNetworkProxy::NoProxy);
    _timer->setSingleShot(true);
}

DumpFileUploadTask::~DumpFileUploadTask() {
    // The reply belongs to the task's own network access manager and goes with it; its
    // signals must not reach a half-destroyed task.
    if (_reply) _reply->disconnect(this);
}

QString DumpFileUploadTask::objectKey(const QString &dumpName) {
    return QStringLiteral("crashDump/") + dumpName;
}

void DumpFileUploadTask::start() {
    // Anything but idle is ignored, so a second call cannot post twice, and a retry timer that
    // fires after stop() does nothing.
    if (_state == CloudTaskIdle) upload();
}

void DumpFileUploadTask::restart() { start(); }

void DumpFileUploadTask::stop() {
    // Set before the abort: aborting makes the reply signal an error, and onFailed() must already
    // see the stopped state, or it would schedule a retry or report a failure.
    _state = CloudTaskStopped;
    _timer->stop();
    if (_reply) _reply->abort();
}

// False also during the pause between two attempts, when the old reply has been dropped and the
// next one is not yet posted.
bool DumpFileUploadTask::started() { return _reply && !_reply->isFinished(); }

void DumpFileUploadTask::upload() {
    LOG_UPLOAD(DebugLogLevelInfo,
               QStringLiteral("upload %1 data size %2").arg(_key.second).arg(_data.size()));
    _state = CloudTaskRunning;
    const QString appKey = Xmpp::Constants::FileServer::AppKey();
    const QString secretKey = Xmpp::Constants::FileServer::SecretKey();
    const bool keyPair = !appKey.isEmpty() && !secretKey.isEmpty();
    if (!keyPair || QNConf::dumpDownloadBase().isEmpty()) {
        // Nothing can be signed, or the deployment does not say where its dumps are kept:
        // the dump stays where it is for a run whose deployment settings have both.
        LOG_UPLOAD(DebugLogLevelWarning,
                   QStringLiteral("task (%1) not sent: the deployment settings hold no %2")
                       .arg(_key.second, keyPair
                                             ? QStringLiteral("dump download base ([fileServer] "
                                                              "dumpDownloadBase)")
                                             : QStringLiteral("dump store key pair")));
        // Back to idle with no retries left: another attempt would meet the same settings. The
        // state is also what the queued report checks, so a stop() made before the event loop runs
        // silences it.
        _state = CloudTaskIdle;
        _retries = 0;
        // The outcome comes from the event loop, never from inside the request.
        QTimer::singleShot(0, this, [this] {
            if (_state == CloudTaskStopped) return;
            report(CloudFileUploadFailed, QString(), QString());
            emit finished(_key);
        });
        return;
    }
    const QString object = objectKey(_key.second);
    QNPutPolicy policy(Xmpp::Constants::FileServer::DumpBucket);
    // Made anew for each attempt, since a retry comes through here again, so no token is carried
    // over from an earlier post.
    const QString token = policy.makeUploadToken(QNMac(appKey, secretKey.toLocal8Bit()));
    QHttpMultiPart *form = QNIOHelper::createPutDataMultiPart(token, _data, object, object);

    forgetReply();
    _reply = _networkManager->post(
        cloudFile::CloudFileTransmitter::secureRequest(QUrl(QNConf::uploadHost())), form);
    // The form has to live as long as the post reads from it; as the reply's child it is deleted
    // together with it.
    form->setParent(_reply);
    // The overload without arguments has to be picked by hand, because onFinished(QString) has the
    // same name.
    connect(_reply, &QNetworkReply::finished, this, qOverload<>(&DumpFileUploadTask::onFinished));
    connect(_reply, &QNetworkReply::errorOccurred, this, &DumpFileUploadTask::onFailed);
    connect(_reply, &QNetworkReply::uploadProgress, this, &DumpFileUploadTask::onProgress);

    _timer->start(int(_timeoutSec) * 1000);
    // The timer outlives the attempts while upload() connects on each one; without the unique
    // connection the second attempt's timeout would call onTimeout() twice.
    connect(_timer, &QTimer::timeout, this, &DumpFileUploadTask::onTimeout, Qt::UniqueConnection);
    LOG_UPLOAD(DebugLogLevelInfo,
               QStringLiteral("upload dump file:  ") + QNConf::dumpDownloadBase() + object);
}

// Connected to the reply's uploadProgress, so the first number counts bytes sent, despite its
// name.
void DumpFileUploadTask::onProgress(qint64 bytesReceived, qint64) {
    emit progress(_key, int32(bytesReceived));
}

void DumpFileUploadTask::onTimeout() {
    // The timer may fire when the reply is already dropped or complete; there is then nothing to
    // end.
    if (!_reply || _reply->isFinished()) return;
    LOG_UPLOAD(DebugLogLevelWarning, QStringLiteral("task (%1) running timeout.(retries left %2)")
                                         .arg(_key.second)
                                         .arg(_retries));
    _reply->close();
}

void DumpFileUploadTask::onFinished() {
    _timer->stop();
    // A reply that ended in error belongs to onFailed(), which does the counting and reporting;
    // without this test a failure could be reported as a success.
    if (!_reply || _reply->error() != QNetworkReply::NoError) return;
    // Reply and state are settled before the handler and the signal run, so code called from them
    // finds an idle task.
    forgetReply();
    _state = CloudTaskIdle;
    LOG_UPLOAD(DebugLogLevelInfo, QStringLiteral("task (%1) running succ.").arg(_key.second));
    report(CloudFileSucceed, QString(), QString());
    emit finished(_key);
}

void DumpFileUploadTask::onFinished(QString) {}

void DumpFileUploadTask::onFailed(QNetworkReply::NetworkError) {
    _timer->stop();
    LOG_UPLOAD(DebugLogLevelError, QStringLiteral("task (%1) running failed.(retries left %2)")
                                       .arg(_key.second)
                                       .arg(_retries));
    forgetReply();
    // A stopped task ends here: no retry and no report.
    if (_state == CloudTaskStopped) return;
    _state = CloudTaskIdle;
    // With 3 retries there are at most 4 attempts: failures one to three lower the count to 2, 1
    // and 0, and the fourth finds 0 and reports.
    if (_retries > 0) {
        --_retries;
        QTimer::singleShot(kRetryDelayMs, this, &DumpFileUploadTask::restart);
        return;
    }
    report(CloudFileUploadFailed, QString(), QString());
    emit finished(_key);
}

void DumpFileUploadTask::forgetReply() {
    if (!_reply) return;
    // Disconnected first, so that a finished signal following the error cannot reach the task or
    // be taken for the next attempt's. Deletion is deferred because this runs inside the reply's
    // own signals, where deleting it directly would destroy the sender.
    _reply->disconnect(this);
    _reply->deleteLater();
    _reply = nullptr;
}
