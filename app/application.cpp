#include "app/application.h"

#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/SessionDataTaskServices.h"
#include "files/TessalyCrash.h"
#include "protocol/CloudStoreConfig.h"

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
    Xmpp::setCloudStoreConfigurator(_previousConfigurator);
    cloudFile::setCloudNotices(_previousNotices);
    gApplication = nullptr;
}

Application *Application::app() { return gApplication; }

void Application::cloudDiskFull() { emit seaweedCloudDiskFull(); }

void Application::uploadFileError(const QString &text) { emit seaweedUploadFileError(text); }

void Application::groupUploadFileError(const QString &text) {
    emit seaweedGroupUploadFileError(text);
}

namespace App {

Application *app() { return Application::app(); }

} // namespace App
