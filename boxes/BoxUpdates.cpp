#include "boxes/BoxUpdates.h"

#include "app/UpdateDownloader.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/sysbuttons.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/registry/NetworkMonitoring.h"
#include "ui/text/textlinks.h"

#include <QPointer>
#include <QThread>
#include <QUrl>

#include <utility>

namespace {

// The application object and the process-wide services behind the boxes.
class ApplicationBoxUpdates : public BoxUpdates {
public:
    ApplicationBoxUpdates() {
        connect(NetworkMonitoring::shareInstance(), &NetworkMonitoring::internetStateChange, this,
                &BoxUpdates::internetStateChange);
    }

    // The application object appears after the first use of the boxes' services may have
    // made this; its signals are forwarded from then on.
    void follow() {
        Application *app = Application::app();
        if (!app || _followed == app) return;
        _followed = app;
        connect(app, &Application::updateChecking, this, &BoxUpdates::updateChecking);
        connect(app, &Application::updateLatest, this, &BoxUpdates::updateLatest);
        connect(app, &Application::updateDownloading, this, &BoxUpdates::updateDownloading);
        connect(app, &Application::updateReady, this, &BoxUpdates::updateReady);
        connect(app, &Application::updateFailed, this, &BoxUpdates::updateFailed);
    }

    int updatingState() const override {
        Application *app = Application::app();
        return app ? app->updatingState() : 0;
    }
    qint64 updatingReady() const override {
        Application *app = Application::app();
        return app ? app->updatingReady() : 0;
    }
    qint64 updatingSize() const override {
        Application *app = Application::app();
        return app ? app->updatingSize() : 0;
    }
    void startUpdateCheck(bool forceWait, bool forceCheck) override {
        if (Application *app = Application::app()) app->startUpdateCheck(forceWait, forceCheck);
    }
    void unpackLocalPackage(const QString &path) override {
        auto *thread = new QThread();
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        auto *downloader = new UpdateDownloader(thread, QString());
        connect(thread, &QThread::finished, downloader, &QObject::deleteLater);
        downloader->setOutputFileName(path);
        thread->start(QThread::InheritPriority);
    }
    void changeTestMode() override {
        if (Application *app = Application::app()) emit app->changedTestMode();
    }
    void quit() override { App::quit(); }
    bool internetAvailable() const override {
        return NetworkMonitoring::shareInstance()->internetAvailable();
    }
    bool connected() const override { return Xmpp::connected(); }
    // The provider the server configuration names, else the name of the organisation's own
    // deployment ("serverinfo"); empty when the configuration has neither.
    QString providerName() const override {
        const Xmpp::Server &server = Xmpp::server();
        return server.productInfo.providerName.isEmpty() ? server.serverInfo.name
                                                         : server.productInfo.providerName;
    }
    QString guideAddress() const override { return Xmpp::server().productInfo.desktopHowToUseUrl; }
    void openAddress(const QString &url, std::function<void(bool opened)> done) override {
        openExternalUrlReported(QUrl(url), std::move(done));
    }

private:
    QPointer<Application> _followed;
};

BoxUpdates *installed = nullptr;

ApplicationBoxUpdates *applicationUpdates() {
    static auto *updates = new ApplicationBoxUpdates();
    updates->follow();
    return updates;
}

} // namespace

BoxUpdates *boxUpdates() { return installed ? installed : applicationUpdates(); }

BoxUpdates *setBoxUpdates(BoxUpdates *updates) { return std::exchange(installed, updates); }

void BoxUpdates::restart() {
    restartForUpdate([this] { return updatingState(); }, [this] { quit(); });
}

QString updateMegabytes(qint64 bytes) {
    const qint64 tenths = bytes * 10 / (1024 * 1024);
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}

QString updateProgressText(qint64 ready, qint64 total) {
    return lng_settings_downloading(lt_ready, updateMegabytes(ready), lt_total,
                                    updateMegabytes(total));
}
