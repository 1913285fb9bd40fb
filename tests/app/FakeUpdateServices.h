#pragma once

#include "app/UpdateDownloader.h"
#include "app/UpdateServices.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

// The application object's side of the update road, as the tests need it: it counts the
// signals, and starts a new thread and downloader for each download it is asked to start (a
// redirect's) on the test's thread, the old ones kept but no longer current. Installed for
// its lifetime.
class FakeUpdateServices : public UpdateServices {
public:
    FakeUpdateServices() { setUpdateServices(this); }
    ~FakeUpdateServices() override {
        setUpdateServices(nullptr);
        for (Download &download : _downloads) {
            download.thread->quit();
            download.thread->wait();
            delete download.downloader;
        }
    }

    void updateDownloading(qint64 ready, qint64 total) override {
        QMutexLocker lock(&_mutex);
        _progress.append({ready, total});
    }
    void updateReady() override { ++readyCount; }
    void updateFailed() override { ++failedCount; }
    void startUpdateFileDownload(const QString &url) override {
        {
            QMutexLocker lock(&_mutex);
            _redirects << url;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, url] { start(url); }, Qt::QueuedConnection);
    }
    QString accessToken() const override { return token; }
    QString applicationServerHost() const override { return host; }

    // A downloader for `url` on a new thread, started; `local` is a test-mode package.
    void start(const QString &url, const QString &local = QString()) {
        Download download;
        download.thread = std::make_unique<QThread>();
        download.downloader = new UpdateDownloader(download.thread.get(), url);
        if (!local.isEmpty()) download.downloader->setOutputFileName(local);
        download.thread->start();
        _downloads.push_back(std::move(download));
    }

    bool ended() const { return readyCount + failedCount > 0; }
    int downloaders() const { return int(_downloads.size()); }
    QList<QPair<qint64, qint64>> progress() const {
        QMutexLocker lock(&_mutex);
        return _progress;
    }
    QStringList redirects() const {
        QMutexLocker lock(&_mutex);
        return _redirects;
    }

    QString token;
    QString host;
    std::atomic<int> readyCount{0};
    std::atomic<int> failedCount{0};

private:
    struct Download {
        std::unique_ptr<QThread> thread;
        UpdateDownloader *downloader = nullptr;
    };
    std::vector<Download> _downloads;
    mutable QMutex _mutex;
    QList<QPair<qint64, qint64>> _progress;
    QStringList _redirects;
};
