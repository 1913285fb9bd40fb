#include "app/application.h"

#include "core/logs.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/SessionDataTaskServices.h"
#include "files/TessalyCrash.h"
#include "protocol/CloudStoreConfig.h"
#include "session/login/sessionlayer.h"
#include "session/registry/NetworkMonitoring.h"
#include "storage/localstorage.h"

namespace {

Application *gApplication = nullptr;

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    gApplication = this;
    _previousNotices = cloudFile::setCloudNotices(this);
    _previousConfigurator = Xmpp::setCloudStoreConfigurator(&cloudFile::configureFromServer);
    _dataTaskServices = std::make_unique<SessionDataTaskServices>();
    _previousDataTaskServices = setDataTaskServices(_dataTaskServices.get());
    // Made before the dumps are reported, which upload through it.
    _uploader = std::make_unique<FileUploader>();
    _previousUploader = App::setUploader(_uploader.get());

    initCloudFileManager();
    TessalyCrash::checkAndReportDumpFiles();
}

Application::~Application() {
    deinitCloudFileManager();
    App::setUploader(_previousUploader);
    _uploader.reset();
    setDataTaskServices(_previousDataTaskServices);
    if (_started) {
        // The manager outlives the application object; what it calls must not.
        if (Xmpp::clientIdentity() == &_identity) Xmpp::setClientIdentity(_previousIdentity);
        if (Xmpp::sessionSteps() == &_sessionSteps) Xmpp::setSessionSteps(_previousSessionSteps);
        if (Xmpp::accountSync() == &_accountSync) Xmpp::setAccountSync(_previousAccountSync);
    }
    Xmpp::setCloudStoreConfigurator(_previousConfigurator);
    cloudFile::setCloudNotices(_previousNotices);
    gApplication = nullptr;
}

Application *Application::app() { return gApplication; }

void Application::startApp() {
    if (_started) return;
    _started = true;
    LOG_I(QStringLiteral("Application Info: starting app.."));
    NetworkMonitoring::shareInstance()->checkInternet(NetworkMonitoring::probeHost());
    // Before the manager exists: its first login and every message it makes need both.
    _previousIdentity = Xmpp::setClientIdentity(&_identity);
    _previousSessionSteps = Xmpp::setSessionSteps(&_sessionSteps);
    _previousAccountSync = Xmpp::setAccountSync(&_accountSync);
    // The result is not needed here: a map that cannot be read is written afresh, and one
    // behind a passcode waits for the lock screen.
    (void)Local::readMap(QByteArray());
    Xmpp::initXmpp();
    Xmpp::initData();
}

void Application::cloudDiskFull() { emit seaweedCloudDiskFull(); }

void Application::uploadFileError(const QString &text) { emit seaweedUploadFileError(text); }

void Application::groupUploadFileError(const QString &text) {
    emit seaweedGroupUploadFileError(text);
}

namespace App {

Application *app() { return Application::app(); }

} // namespace App
