#include "app/ApplicationUpdates.h"

#include "app/UpdateDownloader.h"
#include "app/application.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

namespace {
std::atomic<UpdateSession *> session{nullptr};
} // namespace

void setUpdateSession(UpdateSession *value) { session = value; }

ApplicationUpdates::ApplicationUpdates(Application *application) : _application(application) {
    connect(application, &Application::updateReady, this, &ApplicationUpdates::onUpdateReady);
    connect(application, &Application::updateFailed, this, &ApplicationUpdates::onUpdateFailed);
    _previousServices = updateServices();
    setUpdateServices(this);
}

ApplicationUpdates::~ApplicationUpdates() {
    if (updateServices() == this) setUpdateServices(_previousServices);
    const QPointer<UpdateDownloader> downloader = _downloader;
    if (_downloader) _downloader->deleteLater(); // on its thread, as that thread ends
    QList<QThread *> threads;
    for (const QPointer<QThread> &thread : qAsConst(_retired)) {
        if (thread) threads.push_back(thread);
    }
    if (_thread) threads.push_back(_thread);
    for (QThread *thread : threads) {
        disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
    }
    QDeadlineTimer deadline(kThreadWaitMs);
    QList<QThread *> ended;
    for (QThread *thread : threads) {
        if (thread->wait(deadline)) {
            ended.push_back(thread);
        } else {
            // Deleting a running thread would end the process; it is left to the exit.
            LOG_E(QStringLiteral("Update Error: a download thread did not end in time"));
        }
    }
    // A thread that never ran delivered no deferred deletion.
    if (downloader && !downloader->thread()->isRunning()) delete downloader.data();
    qDeleteAll(ended);
}

int ApplicationUpdates::updatingState() const {
    if (!_thread) return 0;
    return _downloader ? 1 : 2;
}

qint32 ApplicationUpdates::updatingReady() const { return _downloader ? _downloader->ready() : 0; }

qint32 ApplicationUpdates::updatingSize() const { return _downloader ? _downloader->size() : 0; }

void ApplicationUpdates::updateDownloading(qint64 ready, qint64 total) {
    if (_application) emit _application->updateDownloading(ready, total);
}

void ApplicationUpdates::updateReady() {
    if (_application) emit _application->updateReady();
}

void ApplicationUpdates::updateFailed() {
    if (_application) emit _application->updateFailed();
}

void ApplicationUpdates::startUpdateFileDownload(const QString &url) {
    // The thread and the downloader are the user-interface thread's to hold.
    QMetaObject::invokeMethod(
        this, [this, url] { startDownload(url); }, Qt::QueuedConnection);
}

QString ApplicationUpdates::accessToken() const {
    UpdateSession *current = session;
    return current ? current->accessToken() : QString();
}

QString ApplicationUpdates::applicationServerHost() const {
    UpdateSession *current = session;
    return current ? current->applicationServerHost() : QString();
}

void ApplicationUpdates::retire() {
    // The old downloader is deleted on its own thread as that thread ends.
    if (_downloader) _downloader->deleteLater();
    if (_thread) {
        _thread->quit();
        _retired.push_back(_thread);
    }
    _downloader = nullptr;
    _thread = nullptr;
}

void ApplicationUpdates::startDownload(const QString &url) {
    retire();
    _thread = new QThread();
    connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    _downloader = new UpdateDownloader(_thread, url);
    _thread->start();
}

void ApplicationUpdates::stopDownload() {
    if (_downloader) retire();
}

void ApplicationUpdates::onUpdateReady() {
    if (cTestMode() && !_thread && !_downloader) {
        _thread = new QThread(); // never started: the sign that an update is ready
    }
    if (_downloader) {
        _downloader->deleteLater();
        _downloader = nullptr;
    }
    // The thread stays as the sign that an update is ready; it has nothing more to run, and
    // is kept (not deleted as it ends) until this object goes.
    if (_thread) {
        disconnect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
        _thread->quit();
    }
    cSetLastUpdateCheck(unixtime());
    LOG_I(QStringLiteral("Update Info: an update is ready to install"));
}

void ApplicationUpdates::onUpdateFailed() {
    if (_downloader) retire();
    cSetLastUpdateCheck(unixtime());
}
