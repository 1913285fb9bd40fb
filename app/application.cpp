#include "app/application.h"

#include "files/CloudFileTransmitterFactory.h"
#include "protocol/CloudStoreConfig.h"

namespace {

Application *gApplication = nullptr;

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    gApplication = this;
    _previousNotices = cloudFile::setCloudNotices(this);
    _previousConfigurator = Xmpp::setCloudStoreConfigurator(&cloudFile::configureFromServer);
}

Application::~Application() {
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
