#pragma once

#include "app/UpdateServices.h"

#include <QObject>
#include <QPointer>

class Application;
class QThread;
class UpdateDownloader;

// What the session tells the update road: the access token and the application server's
// host. The session manager installs it once it exists; without one no token is sent.
class UpdateSession {
public:
    virtual ~UpdateSession() = default;
    virtual QString accessToken() const = 0;
    virtual QString applicationServerHost() const = 0;
};
void setUpdateSession(UpdateSession *session);

// The application object's side of the update road: the download thread and its downloader,
// the update signals of Application, and the updating state. Lives on the user-interface
// thread; installs itself as the update services for its lifetime. When it goes, every
// download thread is asked to end and waited for, at most kThreadWaitMs in all.
class ApplicationUpdates : public QObject, public UpdateServices {
    Q_OBJECT

public:
    static constexpr int kThreadWaitMs = 5000;

    explicit ApplicationUpdates(Application *application);
    ~ApplicationUpdates() override;

    // 0 nothing, 1 downloading, 2 an update is ready.
    int updatingState() const;
    qint32 updatingReady() const;
    qint32 updatingSize() const;
    // The thread of the current download (or the sign that an update is ready), or null.
    QThread *downloadThread() const { return _thread; }

    // UpdateServices; callable from the download thread.
    void updateDownloading(qint64 ready, qint64 total) override;
    void updateReady() override;
    void updateFailed() override;
    void startUpdateFileDownload(const QString &url) override;
    QString accessToken() const override;
    QString applicationServerHost() const override;

    // On the user-interface thread: a new download of `url` now, replacing the one held.
    void startDownload(const QString &url);
    // Ends a running download (its thread asked to quit); a ready package stays ready.
    void stopDownload();

public slots:
    void onUpdateReady();
    void onUpdateFailed();

private:
    void retire();

    QPointer<Application> _application;
    UpdateServices *_previousServices = nullptr;
    QThread *_thread = nullptr;
    UpdateDownloader *_downloader = nullptr;
    // Threads of replaced or failed downloads, asked to end; each deletes itself once ended.
    QList<QPointer<QThread>> _retired;
};
