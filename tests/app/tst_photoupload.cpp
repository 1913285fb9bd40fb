// A new profile or group picture through the application object: the thumbnail's size, the
// two JPEG files (read back by ImageMagick), the upload of both to the object-store
// stand-in, and the request the server then gets (the own profile's read by protoc), or
// none when the change was cancelled, the peer is neither a user nor a group, the client is
// disconnected or the upload failed.

#include "app/application.h"
#include "app/photoupload.h"
#include "core/appfiles.h"
#include "core/settings.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/QNConf.h"
#include "servers/ObjectStoreServer.h"
#include "support/LogCapture.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"
#include "support/TempWorkingDir.h"
#include "support/UpdatePackages.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QDateTime>
#include <QJsonObject>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr char kPrefix[] = "https://files.example.test/";

QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// "WxH" of a JPEG as ImageMagick reads it; empty when it cannot.
QString identified(const QByteArray &bytes) {
    const std::optional<QByteArray> out = runTool(
        QStringLiteral("identify"),
        {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), QStringLiteral("-")}, bytes);
    return out ? QString::fromUtf8(*out).trimmed() : QString();
}

// The application object's upload front end against the object store, the store's
// addresses as the server configuration gives them, and the session manager writing its
// requests into a list, connected as the own account u100.
struct PhotoWorld {
    TempWorkingDir dir;
    InitOpenSSL openssl;
    TestServers::ObjectStoreServer store;
    FakeCloudSessionServices cloud;
    ScopedCloudSessionServices useCloud{&cloud};
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    std::unique_ptr<SessionFixture> session;
    bool ready = false;

    PhotoWorld() {
        if (!store.start()) return;
        cloud.authorities = {store.caCertificate()};
        cloud.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        ready = QNConf::setUploadHost(store.baseUrl());
        cloudFile::configureFromServer(
            QJsonObject{{"cloudfstype", "qiniu"},
                        {"download_url_prefix", QString::fromLatin1(kPrefix)},
                        {"upload_url", store.baseUrl()},
                        {"file_bucket_name", "avatars"}});
        session = std::make_unique<SessionFixture>(false);
        session->clientState = 2;
    }
    ~PhotoWorld() {
        session.reset();
        cloudFile::resetFactory();
        (void)QNConf::setUploadHost(QString());
    }
    // The task id of the n-th upload: the MD5 of the n-th unique id.
    static QString task(int n) { return App::toMD5(QStringLiteral("uid-%1").arg(n)); }
};

} // namespace

class PhotoUploadTest : public QObject {
    Q_OBJECT

private slots:
    void thumbnails_data() {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("320 x 320 stays") << QSize(320, 320) << QSize(320, 320);
        QTest::newRow("640 x 480") << QSize(640, 480) << QSize(320, 240);
        QTest::newRow("200 x 1000") << QSize(200, 1000) << QSize(64, 320);
        QTest::newRow("small") << QSize(40, 30) << QSize(40, 30);
    }
    void thumbnails() {
        QFETCH(QSize, full);
        QFETCH(QSize, thumb);
        QCOMPARE(PhotoUpload::thumbnail(picture(full.width(), full.height())).size(), thumb);
    }

    // Without an account folder the files go to the working folder's "cache/", named from
    // the MD5 of "<peer>_full_<ms>.jpg"; the thumbnail's name is the full one's + "thumb".
    void filesAndNames() {
        PhotoWorld world;
        QVERIFY(world.ready);
        LogCapture log;
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        App::app()->uploadProfilePhoto(picture(640, 480), QStringLiteral("u100"));
        const qint64 to = QDateTime::currentMSecsSinceEpoch();
        const QDir cache(world.dir.path() + QStringLiteral("cache"));
        const QStringList files = cache.entryList({QStringLiteral("*thumb")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString full = files.first().chopped(5);
        bool named = false;
        for (qint64 ms = from; ms <= to && !named; ++ms)
            named = full == App::toMD5(QStringLiteral("u100_full_%1.jpg").arg(ms));
        QVERIFY(named);
        QCOMPARE(identified(readFile(cache.filePath(full))), QStringLiteral("JPEG 640x480"));
        QCOMPARE(identified(readFile(cache.filePath(full + "thumb"))),
                 QStringLiteral("JPEG 320x240"));
        QVERIFY(log.contains(QStringLiteral("ready to upload avatar with task id ") +
                             PhotoWorld::task(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!App::app()->photoUpdatePending(QStringLiteral("u100")), 20000);
    }

    void throughTheStore_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("setup");   // cancel, disconnected, refused, twice
        QTest::addColumn<QString>("request"); // avatar, group or nothing
        QTest::addColumn<bool>("pending");    // the registration afterwards
        QTest::newRow("own profile") << "u100"
                                     << ""
                                     << "avatar" << false;
        QTest::newRow("a group") << "u100_7"
                                 << ""
                                 << "group" << false;
        QTest::newRow("a channel") << "news"
                                   << ""
                                   << "" << false;
        QTest::newRow("cancelled") << "u100"
                                   << "cancel"
                                   << "" << false;
        QTest::newRow("disconnected") << "u100"
                                      << "disconnected"
                                      << "" << true;
        QTest::newRow("upload refused") << "u100"
                                        << "refused"
                                        << "" << true;
        QTest::newRow("two uploads, one request") << "u100"
                                                  << "twice"
                                                  << "avatar" << false;
    }
    void throughTheStore() {
        QFETCH(QString, peer);
        QFETCH(QString, setup);
        QFETCH(QString, request);
        QFETCH(bool, pending);
        PhotoWorld world;
        QVERIFY(world.ready);
        LogCapture log;
        Application *app = App::app();
        if (setup == QLatin1String("disconnected")) world.session->clientState = 0;
        if (setup == QLatin1String("refused"))
            world.cloud.tokenAnswer = FakeCloudSessionServices::TokenAnswer{false, {}, 201, {}};
        app->uploadProfilePhoto(picture(640, 480), peer);
        if (setup == QLatin1String("twice")) app->uploadProfilePhoto(picture(200, 1000), peer);
        if (setup == QLatin1String("cancel")) app->cancelPhotoUpdate(peer);
        const QString task = PhotoWorld::task(1);
        const int uploads = setup == QLatin1String("twice") ? 2 : 1;
        const QString result = setup == QLatin1String("refused")
                                   ? QStringLiteral("upload avatar failed with task id ")
                                   : QStringLiteral("upload avatar result succ with task id ");
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(result + PhotoWorld::task(uploads)), 20000);
        if (uploads == 2) QTRY_VERIFY(log.contains(result + task));
        QTest::qWait(50); // the hand-over to the session runs from the event loop
        QCOMPARE(app->photoUpdatePending(peer), pending);

        const QList<SentStanza> iqs = world.session->iqs();
        QCOMPARE(iqs.size(), request.isEmpty() ? 0 : 1);
        if (setup != QLatin1String("refused")) {
            QCOMPARE(identified(world.store.object("/" + task).value_or(QByteArray())),
                     QStringLiteral("JPEG 640x480"));
            QCOMPARE(
                identified(world.store.object("/" + task + "avatarThumb").value_or(QByteArray())),
                QStringLiteral("JPEG 320x240"));
        }
        if (request.isEmpty()) return;
        const SentStanza s = iqs.first();
        const QByteArray payload = QByteArray::fromBase64(s.req.toLatin1());
        // The request names the upload that ended first.
        QString sentTask;
        for (int n = 1; n <= uploads && sentTask.isEmpty(); ++n) {
            if (payload.contains(PhotoWorld::task(n).toLatin1())) sentTask = PhotoWorld::task(n);
        }
        QVERIFY(!sentTask.isEmpty());
        const QString full = QLatin1String(kPrefix) + sentTask;
        if (request == QLatin1String("group")) {
            QCOMPARE(s.element, QStringLiteral("mucroom"));
            QCOMPARE(s.xmlns, iqNamespace("mucroom#updatenew"));
            QVERIFY(payload.contains(full.toLatin1()));
            QVERIFY(!payload.contains("avatarThumb"));
            return;
        }
        QCOMPARE(s.element, QStringLiteral("userpublicinfo"));
        const QString decoded =
            WireTest::decodeWithSchema(payload, QStringLiteral("wire.UserPublicSetRequest"));
        if (decoded.isNull()) QSKIP("protoc is not installed");
        QCOMPARE(decoded, QStringLiteral("photo_thumb_url: \"%1avatarThumb\"\n"
                                         "photo_original_url: \"%1\"")
                              .arg(full));
    }

    // What reaches the server once the upload is done is the registration's: a group
    // without one gets nothing, a user with one gets the thumbnail first.
    void photoUpdatedByHand() {
        PhotoWorld world;
        QVERIFY(world.ready);
        Application *app = App::app();
        app->photoUpdated(QStringLiteral("u100_3"), "f", "t", 10);
        QCOMPARE(world.session->iqs().size(), 0);
        app->regPhotoUpdate(QStringLiteral("u100"), QStringLiteral("t"), QStringLiteral("f"));
        app->regPhotoUpdate(QStringLiteral("u100"), QStringLiteral("t2"), QStringLiteral("f2"));
        app->photoUpdated(QStringLiteral("u100"), "full key", "thumb key", 10);
        QCOMPARE(world.session->iqs().size(), 1);
        QVERIFY(!app->photoUpdatePending(QStringLiteral("u100")));
        const QByteArray payload =
            QByteArray::fromBase64(world.session->iqs().first().req.toLatin1());
        QVERIFY(payload.indexOf("thumb%20key") < payload.indexOf("full%20key"));
    }

private:
    static QByteArray readFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");
    Application app(argc, argv);
    PhotoUploadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photoupload.moc"
