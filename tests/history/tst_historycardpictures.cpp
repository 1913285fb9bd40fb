// The pictures of the link preview and share cards fetched from their addresses through the
// cloud image loader and the download task, against HTTPS stand-ins of the picture host: only
// an https address is asked for, and only from a host whose certificate verifies against the
// trusted authorities. The program registers no image loader factory yet; the one here only
// hands each cloud image to the real loader, as that registration will.

#include "HistoryWorld.h"
#include "MediaBench.h"

#include "app/AppCloudImages.h"
#include "app/MediaRegistries.h"
#include "core/types.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "history/HistoryWebPageMedia.h"
#include "servers/HttpTestServer.h"
#include "servers/TestCertificates.h"
#include "storage/localdb.h"
#include "support/ImageBytes.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/images/cloudimageloader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace MediaBench;
using TestServers::HttpTestServer;
using TestServers::TestCertificates;

namespace {

using ScopedLoaders = TestSupport::ScopedInstall<CloudImageLoaders, &setCloudImageLoaders>;

QByteArray picturePng() {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return TestSupport::encodedImage(image, "PNG");
}

// The share text as a message carries it.
QString shareJson(const QString &icon, const QString &thumb) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"ov_share_web_url", "https://example.org/s"},
                                  {"ov_share_app_icon", icon},
                                  {"ov_share_app_name", "Workspace"},
                                  {"ov_share_web_title", "Shared page"},
                                  {"ov_share_web_des", "About it"},
                                  {"ov_share_web_thumb", thumb}})
            .toJson(QJsonDocument::Compact));
}

} // namespace

class HistoryCardPicturesTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    TestSupport::FakeCloudSessionServices _services;
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    CloudImageFileLoads _loads;
    std::unique_ptr<ScopedLoaders> _useLoads;
    // The picture host's certificate from the trusted authority, and one from another.
    TestCertificates _trusted = TestCertificates::generate(QStringLiteral("localhost"));
    TestCertificates _stranger =
        TestCertificates::generate(QStringLiteral("localhost"), QStringLiteral("Unknown CA"));

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u7001"), QByteArray(32, 'd')));
        _services.authorities = {_trusted.ca.certificate()};
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        cloudFile::initByVendor(QStringLiteral("qiniu"));
        fileManager()->init();
        _useLoads = std::make_unique<ScopedLoaders>(&_loads);
    }
    void cleanupTestCase() {
        _useLoads.reset();
        fileManager()->deinit();
        cloudFile::resetFactory();
        Local::DB::closeDB();
        _useServices.reset();
        clearAllImages();
        _env.reset();
    }

    // Both pictures of a share card (the app icon and the page's picture) from one host.
    void sharePictures_data() {
        QTest::addColumn<QString>("host"); // "trusted", "stranger" or "plain"
        QTest::addColumn<bool>("fetched");
        QTest::newRow("https, trusted certificate") << "trusted" << true;
        QTest::newRow("https, certificate of an unknown authority") << "stranger" << false;
        QTest::newRow("plain http") << "plain" << false;
    }
    void sharePictures() {
        QFETCH(QString, host);
        QFETCH(bool, fetched);
        std::unique_ptr<HttpTestServer> server;
        if (host == "plain") {
            server = std::make_unique<HttpTestServer>();
        } else {
            const TestCertificates &certificates = host == "trusted" ? _trusted : _stranger;
            server =
                std::make_unique<HttpTestServer>(certificates.chain(), certificates.leaf.key());
        }
        QVERIFY(server->start());
        server->setResponse("/ov_share_app_icon", HttpTestServer::response(200, picturePng()));
        server->setResponse("/thumb.png", HttpTestServer::response(200, picturePng()));
        const QString base = QStringLiteral("%1://localhost:%2/")
                                 .arg(host == "plain" ? "http" : "https")
                                 .arg(server->port());
        // Another card id per row: a loaded picture is recorded under its card and address.
        const QString id = QStringLiteral("share-") + host;
        Hosted hosted(id, false,
                      std::make_unique<HistoryShare>(
                          "{}", App::feedWebPage(id, shareJson(base + "ov_share_app_icon",
                                                               base + "thumb.png"))));
        auto *card = static_cast<HistoryShare *>(hosted.media());
        if (host == "plain") {
            // Refused before any loader is made: nothing to wait for.
            QVERIFY(card->mainPicture()->isNull());
            QVERIFY(card->footerPicture()->isNull());
            QCOMPARE(server->requests().size(), 0);
            return;
        }
        // The download task tries three times more after a failure, a second apart.
        QTRY_VERIFY_WITH_TIMEOUT(card->mainPicture()->loaded() && card->footerPicture()->loaded(),
                                 15000);
        QStringList asked;
        for (const HttpTestServer::Request &request : server->requests()) {
            asked << QString::fromUtf8(request.method + ' ' + request.path);
        }
        asked.sort();
        QCOMPARE(asked, fetched ? QStringList({"GET /ov_share_app_icon", "GET /thumb.png"})
                                : QStringList());
        QCOMPARE(card->mainPicture()->width(), fetched ? 120 : 0);
        QCOMPARE(card->footerPicture()->width(), fetched ? 120 : 0);
    }

    // The link preview's picture, the same way: fetched from a trusted https host only.
    void previewPicture() {
        HttpTestServer server(_trusted.chain(), _trusted.leaf.key());
        QVERIFY(server.start());
        server.setResponse("/p.png", HttpTestServer::response(200, picturePng()));
        const QString address = QStringLiteral("https://localhost:%1/p.png").arg(server.port());
        Hosted hosted(QStringLiteral("preview"), false,
                      std::make_unique<HistoryWebPage>(new WebPageData(
                          QStringLiteral("preview"), WebPageArticle, "https://example.org/a",
                          address, "Example", "A title", "A description", QString(), 0)));
        auto *card = static_cast<HistoryWebPage *>(hosted.media());
        QTRY_VERIFY_WITH_TIMEOUT(card->picture()->loaded(), 15000);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QByteArray("/p.png"));
        QCOMPARE(card->picture()->width(), 120);
    }
};

QTEST_MAIN(HistoryCardPicturesTest)

#include "tst_historycardpictures.moc"
