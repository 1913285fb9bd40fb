#pragma once

// The application object. Besides being the program's QApplication it is a small signal bus:
// the update check, the cloud-store transmitters, the About box and the poll and review
// exports emit here, and the title bar, the settings page and the main content listen here,
// so that neither side needs to know the other. All signals live on the user-interface
// thread.

#include "app/AppClientIdentity.h"
#include "files/CloudNotices.h"
#include "protocol/CloudStoreConfig.h"
#include "session/login/SessionLayerSteps.h"
#include "session/sync/ManagerAccountSync.h"

#include <QApplication>

#include <memory>

class FileUploader;
class SessionDataTaskServices;
class DataTaskServices;

class Application : public QApplication, public cloudFile::CloudNotices {
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    // The application object for the whole run of the event loop, or null.
    static Application *app();

    // The upload front end of the whole run; App::uploader() reaches it from below.
    FileUploader *uploader() const { return _uploader.get(); }

    // Brings the session layer up once this process is the only instance: the network
    // probe, the client identity, the session steps and the synchronisation installed, the
    // session manager made (it starts the search for the server), the registries created.
    void startApp();

    // Where the cloud layer reports refused uploads.
    void cloudDiskFull() override;
    void uploadFileError(const QString &text) override;
    void groupUploadFileError(const QString &text) override;

signals:
    void updateChecking();
    void updateLatest();
    void updateDownloading(qint64 ready, qint64 total);
    void updateReady();
    void updateFailed();

    void adjustSingleTimers();

    void seaweedCloudDiskFull();
    void seaweedUploadFileError(QString text);
    void seaweedGroupUploadFileError(QString text);

    void groupVoteExportFeedback(QString text);
    void changedTestMode();

private:
    std::unique_ptr<FileUploader> _uploader;
    std::unique_ptr<SessionDataTaskServices> _dataTaskServices;
    FileUploader *_previousUploader = nullptr;
    DataTaskServices *_previousDataTaskServices = nullptr;
    AppClientIdentity _identity;
    Xmpp::SessionLayerSteps _sessionSteps;
    Xmpp::ClientIdentity *_previousIdentity = nullptr;
    Xmpp::SessionSteps *_previousSessionSteps = nullptr;
    Xmpp::ManagerAccountSync _accountSync;
    Xmpp::AccountSync *_previousAccountSync = nullptr;
    bool _started = false;
    cloudFile::CloudNotices *_previousNotices = nullptr;
    Xmpp::CloudStoreConfigurator _previousConfigurator = nullptr;
};

namespace App {
Application *app();
} // namespace App
