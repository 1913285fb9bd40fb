#include "app/application.h"
#include "files/CloudFileTransmitter.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/SessionDataTaskServices.h"
#include "protocol/CloudStoreConfig.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

using TestSupport::FakeCloudSessionServices;

// The application object as the cloud layer's listener: a transmitter that knows nothing of
// it reaches its signals when the server refuses an upload.
class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QNetworkReply::NetworkError>(); }
    void cleanup() { cloudFile::resetFactory(); }

    // The layers below reach the application's own uploader and the session's data services.
    void providersInstalled() {
        QVERIFY(App::uploader());
        QCOMPARE(App::uploader(), App::app()->uploader());
        QVERIFY(dynamic_cast<SessionDataTaskServices *>(dataTaskServices()));
    }

    // The server configuration's reader, below the cloud layer, reaches it through the
    // function the application registered.
    void serverConfigurationChoosesTheStore() {
        QVERIFY(Xmpp::configureCloudStore(QJsonObject{{"cloudfstype", "seaweedfs"}}));
        QCOMPARE(cloudFile::cloudFileTransmitterFactory()->vendor(), QStringLiteral("seaweedfs"));
        QVERIFY(Xmpp::configureCloudStore(QJsonObject{{"cloudfstype", ""}}));
        QCOMPARE(cloudFile::cloudFileTransmitterFactory()->vendor(), QStringLiteral("qiniu"));
    }

    void refusalsReachTheApplication_data() {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("diskFull");
        QTest::addColumn<int>("userError");
        QTest::addColumn<int>("groupError");
        for (const char *vendor : {"qiniu", "seaweedfs"}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", vendor, name) << QString::fromLatin1(vendor);
            };
            row("capacity") << "u1002" << 10103 << int(QNetworkReply::ContentAccessDenied) << 1 << 0
                            << 0;
            row("silent") << "u1002" << 10106 << int(QNetworkReply::ContentAccessDenied) << 0 << 0
                          << 0;
            row("time-out, user") << "u1002" << -2 << int(QNetworkReply::ContentAccessDenied) << 0
                                  << 1 << 0;
            row("time-out, group")
                << "u1002_1700" << -2 << int(QNetworkReply::ContentAccessDenied) << 0 << 0 << 1;
            row("failure") << "u1002_1700" << -1 << int(QNetworkReply::UnknownServerError) << 0 << 0
                           << 0;
        }
    }
    void refusalsReachTheApplication() {
        QFETCH(QString, vendor);
        QFETCH(QString, peer);
        QFETCH(int, code);
        QFETCH(int, failure);
        QFETCH(int, diskFull);
        QFETCH(int, userError);
        QFETCH(int, groupError);
        TestSupport::TempWorkingDir dir;
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("data");
        file.flush();

        FakeCloudSessionServices services;
        TestSupport::ScopedCloudSessionServices use(&services);
        services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{false, QString(), code,
                                                                     QStringLiteral("refused")};
        cloudFile::initByVendor(vendor);
        std::unique_ptr<cloudFile::CloudFileTransmitter> transmitter(cloudFile::cloudTransmitter());

        Application *app = App::app();
        QSignalSpy full(app, &Application::seaweedCloudDiskFull);
        QSignalSpy user(app, &Application::seaweedUploadFileError);
        QSignalSpy group(app, &Application::seaweedGroupUploadFileError);
        QSignalSpy failed(transmitter.get(), &cloudFile::CloudFileTransmitter::failed);
        transmitter->tuploadFile(1, peer, QStringLiteral("key"), file.fileName(), 60);
        if (vendor == QLatin1String("seaweedfs")) {
            QCOMPARE(services.planRequests.size(), 1);
            services.refusePlan(services.planRequests.first().id, code, QStringLiteral("refused"));
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<QNetworkReply::NetworkError>(),
                 QNetworkReply::NetworkError(failure));
        QCOMPARE(full.size(), diskFull);
        QCOMPARE(user.size(), userError);
        QCOMPARE(group.size(), groupError);
        if (userError) QCOMPARE(user.first().first().toString(), QStringLiteral("refused"));
        if (groupError) QCOMPARE(group.first().first().toString(), QStringLiteral("refused"));
    }
};

int main(int argc, char **argv) {
    // No window is shown: the minimal platform serves, and unlike the offscreen one it frees
    // its screen at exit, which the leak checker would otherwise report.
    qputenv("QT_QPA_PLATFORM", "minimal");
    Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
