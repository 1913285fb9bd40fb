// The update check against the HTTPS application-server stand-in: when a check is due (the
// persisted time, a clock set back, a package waiting in the update folder, what is already
// running), the exact request, and what each answer leads to, a package address through the
// download road to a ready package. The clock is a fake one and the random part of the
// schedule comes from a seeded generator, so every armed interval is known.

#include "app/ApplicationUpdates.h"
#include "app/UpdatePackage.h"
#include "app/application.h"
#include "app/updatecheck.h"
#include "core/deploymentfile.h"
#include "core/settings.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/UpdatePackages.h"
#include "support/fakes/FakeClock.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestServers;
using namespace TestSupport;

namespace {

constexpr int32 kNow = 1700000000;
constexpr quint32 kSeed = 62;
constexpr char kPath[] = "/app/firmware/upgrade";
// The module is the platform the program was built for: a Linux build asks for the Linux
// package, never the macOS one that the settings' platform word names.
#ifdef Q_OS_MACOS
const QByteArray kQuery = "device_type=Desktop&module=mac&current_version=2.2.18&"
                          "serial_number=Release";
#else
const QByteArray kQuery = "device_type=Desktop&module=linux&current_version=2.2.18&"
                          "serial_number=Release";
#endif

// The random part the check draws at its n-th decision (1-based).
int randomPart(int n) {
    QRandomGenerator generator(kSeed);
    int value = 0;
    for (int i = 0; i < n; ++i) value = generator.bounded(UpdateCheck::kCheckPeriodSec);
    return value;
}

int armedAfterCheck(int decision) {
    return (UpdateCheck::kCheckPeriodSec + randomPart(decision) + 5) * 1000;
}

// A check of its own on the application object's signals, in a fresh working folder, with
// the fake clock at kNow and the application server at the stand-in.
struct Checker {
    TempWorkingDir dir;
    FakeClock clock{1000, kNow};
    ScopedClock useClock{&clock};
    QRandomGenerator random{kSeed};
    std::unique_ptr<ApplicationUpdates> updates;
    std::unique_ptr<UpdateCheck> check;

    explicit Checker(quint16 port) {
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = port;
        (void)Local::setBasePath(Local::dataFolderPath());
        updates = std::make_unique<ApplicationUpdates>(App::app());
        check = std::make_unique<UpdateCheck>(App::app(), updates.get());
        check->setRandomGenerator(&random);
    }
    ~Checker() {
        // The download threads end before the check they may ask for the session goes.
        updates.reset();
        check.reset();
        (void)Local::setBasePath(QString());
        Xmpp::server().clear();
        cSetLastUpdateCheck(0);
        cSetAutoUpdate(true);
        cSetDevVersion(false);
        cSetTestMode(false);
    }
    void addToUpdateFolder(const QString &name) {
        const QString folder = dir.path() + QStringLiteral("zupdates/");
        QDir().mkpath(folder);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(folder + name);
        } else {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
};

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    RsaKeyFiles _key;
    AppServerStandIn _server;
    AppServerStandIn _stranger; // a certificate of a CA the client does not trust

    QString packageUrl(const char *path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(_server.port()).arg(path);
    }
    int checksSent() const { return _server.requestsTo(kPath).size(); }

private slots:
    void initTestCase() {
        QVERIFY(_key.generate());
        UpdateKey::set(_key.publicPem());
        QVERIFY(_server.start());
        QVERIFY(_stranger.start());
        OrvoNetWork::setExtraCaCertificates({_server.caCertificate()});
        const QByteArray package =
            makePackage(writeFileList(20219, {{QStringLiteral("a"), "b", false}}), _key);
        QVERIFY(!package.isEmpty());
        _server.setRow("/pkg", 200, package);
        _server.setRawRow("/hang", QByteArray());
    }
    void cleanupTestCase() { OrvoNetWork::setExtraCaCertificates({}); }

    void deciding_data() {
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<bool>("forceWait");
        QTest::addColumn<bool>("forceCheck");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<bool>("sent");
        const QStringList none;
        const bool f = false, t = true;
        QTest::newRow("never checked") << qint64(0) << none << f << f << "" << t;
        QTest::newRow("just checked: armed") << qint64(kNow) << none << f << f << "" << f;
        QTest::newRow("16 hours ago") << qint64(kNow - 57600) << none << f << f << "" << t;
        QTest::newRow("clock set back 8 h") << qint64(kNow + 28801) << none << f << f << "" << t;
        QTest::newRow("a few seconds ahead") << qint64(kNow + 5) << none << f << f << "" << f;
        QTest::newRow("ZMACUPD7 waits")
            << qint64(kNow) << QStringList{"ZMACUPD7"} << f << f << "" << t;
        QTest::newRow("zlinux32upd20219 waits")
            << qint64(kNow) << QStringList{"zlinux32upd20219"} << f << f << "" << t;
        QTest::newRow("zmacupd without digits")
            << qint64(kNow) << QStringList{"zmacupd"} << f << f << "" << f;
        QTest::newRow("zmacupd7.zip")
            << qint64(kNow) << QStringList{"zmacupd7.zip"} << f << f << "" << f;
        QTest::newRow("a folder zupdate1")
            << qint64(kNow) << QStringList{"zupdate1/"} << f << f << "" << f;
        QTest::newRow("forceWait skips the folder")
            << qint64(kNow) << QStringList{"ZMACUPD7"} << t << f << "" << f;
        QTest::newRow("forced") << qint64(kNow) << none << f << t << "" << t;
        QTest::newRow("a reply outstanding") << qint64(0) << none << f << t << "reply" << f;
        QTest::newRow("a download running") << qint64(0) << none << f << t << "download" << f;
        QTest::newRow("a package ready") << qint64(0) << none << f << t << "ready" << f;
        QTest::newRow("automatic checks off") << qint64(0) << none << f << t << "off" << f;
    }
    void deciding() {
        QFETCH(qint64, last);
        QFETCH(QStringList, folder);
        QFETCH(bool, forceWait);
        QFETCH(bool, forceCheck);
        QFETCH(QString, busy);
        QFETCH(bool, sent);
        _server.setRawRow(kPath, QByteArray()); // every check hangs
        Checker c(_server.port());
        for (const QString &name : folder) c.addToUpdateFolder(name);
        QSignalSpy checking(App::app(), &Application::updateChecking);
        const int before = checksSent();
        int decisions = 0;
        if (busy == QLatin1String("reply")) {
            c.check->startUpdateCheck(false, true);
            ++decisions;
            QVERIFY(c.check->checking());
        } else if (busy == QLatin1String("download")) {
            c.updates->startDownload(packageUrl("/hang"));
            QCOMPARE(c.updates->updatingState(), 1);
        } else if (busy == QLatin1String("ready")) {
            cSetTestMode(true); // a package unpacked from a local file
            c.updates->onUpdateReady();
            QCOMPARE(c.updates->updatingState(), 2);
        } else if (busy == QLatin1String("off")) {
            cSetAutoUpdate(false);
        }
        checking.clear();
        cSetLastUpdateCheck(int32(last));

        c.check->startUpdateCheck(forceWait, forceCheck);
        if (busy.isEmpty()) ++decisions;
        QCOMPARE(checking.size(), sent ? 1 : 0);
        QCOMPARE(c.check->checking(), sent || busy == QLatin1String("reply"));
        const int due = int(last) + UpdateCheck::kCheckPeriodSec + randomPart(decisions) - kNow;
        QCOMPARE(c.check->armedMs(), sent || !busy.isEmpty() ? -1 : (due + 5) * 1000);
        const int expected = before + (busy == QLatin1String("reply") ? 1 : 0) + (sent ? 1 : 0);
        QTRY_COMPARE(checksSent(), expected);
    }

    // The request exactly as the update service reads it, the token only when there is one.
    void request_data() {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<QString>("token");
        QTest::newRow("release build, signed out") << false << QString();
        QTest::newRow("development build: dev=1 last") << true << QString();
        QTest::newRow("signed in") << false << QStringLiteral("tok-62");
    }
    void request() {
        QFETCH(bool, dev);
        QFETCH(QString, token);
        _server.setRow(kPath, 200, R"({"result_code":1})");
        Checker c(_server.port());
        cSetDevVersion(dev);
        c.check->setTokenSource([token] { return token; });
        QSignalSpy latest(App::app(), &Application::updateLatest);
        const int before = checksSent();
        c.check->startUpdateCheck(false, true);
        QTRY_COMPARE(latest.size(), 1);
        QCOMPARE(checksSent(), before + 1);
        const HttpTestServer::Request sent = _server.requestsTo(kPath).last();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, QByteArray(kPath) + '?' + kQuery + (dev ? "&dev=1" : ""));
        QCOMPARE(sent.hasHeader("x-access-token"), !token.isEmpty());
        if (!token.isEmpty()) QCOMPARE(sent.header("x-access-token"), token.toUtf8());
        // The downloader gets the same session.
        QCOMPARE(c.check->accessToken(), token);
        QCOMPARE(c.check->applicationServerHost(), QStringLiteral("127.0.0.1"));
    }

    // Each answer: its signal, the release notes, the time of the check and the next one.
    void answers_data() {
        QTest::addColumn<int>("status"); // 0: no answer ever
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("notes");
        const QString latest = QStringLiteral("latest"), failed = QStringLiteral("failed");
        QTest::newRow("1: the latest")
            << 200 << QByteArray(R"({"result_code":1,"info":{"release_notes":"x"}})") << latest
            << "";
        QTest::newRow("2") << 200 << QByteArray(R"({"result_code":2})") << latest << "";
        QTest::newRow("-1") << 200 << QByteArray(R"({"result_code":-1})") << latest << "";
        QTest::newRow("0 without a package")
            << 200 << QByteArray(R"({"result_code":0,"info":{"release_notes":"Fixes"}})") << latest
            << "Fixes";
        QTest::newRow("3 with an empty package address")
            << 200
            << QByteArray(R"({"result_code":3,"info":{"firmware_url":"","release_notes":"N"}})")
            << latest << "N";
        QTest::newRow("no result code") << 200 << QByteArray(R"({"info":{}})") << latest << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << latest << "";
        QTest::newRow("404") << 404 << QByteArray("not here") << failed << "";
        QTest::newRow("a hang") << 0 << QByteArray() << failed << "";
        QTest::newRow("a server of another CA") << -1 << QByteArray() << failed << "";
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(QString, notes);
        if (status > 0) _server.setRow(kPath, status, body);
        else _server.setRawRow(kPath, QByteArray());
        Checker c(status < 0 ? _stranger.port() : _server.port());
        c.check->setReplyTimeout(500);
        LogCapture log;
        QSignalSpy latest(App::app(), &Application::updateLatest);
        QSignalSpy failedSpy(App::app(), &Application::updateFailed);
        c.check->startUpdateCheck(false, true);
        QTRY_COMPARE(latest.size() + failedSpy.size(), 1);
        QCOMPARE(latest.size(), outcome == QLatin1String("latest") ? 1 : 0);
        QCOMPARE(c.check->checking(), false);
        QCOMPARE(c.check->releaseNotes(), notes);
        QCOMPARE(cLastUpdateCheck(), kNow);
        QCOMPARE(c.check->armedMs(), armedAfterCheck(2));
        QCOMPARE(c.updates->updatingState(), 0);
        QCOMPARE(log.contains("could not get current version (update check)"),
                 outcome == QLatin1String("failed"));
        QTest::qWait(50);
        QCOMPARE(latest.size() + failedSpy.size(), 1);
    }

    // Release notes are read only from answers 0 and 3, and replaced by an empty text too;
    // the check time survives a restart.
    void notesAndPersistence() {
        Checker c(_server.port());
        QSignalSpy latest(App::app(), &Application::updateLatest);
        const QList<QPair<QByteArray, QString>> answers = {
            {R"({"result_code":0,"info":{"release_notes":"Fixes"}})", "Fixes"},
            {R"({"result_code":1,"info":{"release_notes":"other"}})", "Fixes"},
            {R"({"result_code":3,"info":{"release_notes":""}})", ""},
        };
        for (const auto &answer : answers) {
            _server.setRow(kPath, 200, answer.first);
            const int before = latest.size();
            c.check->startUpdateCheck(false, true);
            QTRY_COMPARE(latest.size(), before + 1);
            QCOMPARE(c.check->releaseNotes(), answer.second);
        }
        QCOMPARE(cLastUpdateCheck(), kNow);
        cSetLastUpdateCheck(0);
        Local::readSettings();
        QCOMPARE(cLastUpdateCheck(), kNow);
    }

    // A package address: the download road fetches, verifies and unpacks it; the state is 2
    // for good and no check is armed or sent any more.
    void packageToReady_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("0") << 0;
        QTest::newRow("3 as 0") << 3;
    }
    void packageToReady() {
        QFETCH(int, code);
        Checker c(_server.port());
        _server.setRow(kPath, 200,
                       QStringLiteral(R"({"result_code":%1,"info":{"firmware_url":"%2",)"
                                      R"("release_notes":"New"}})")
                           .arg(code)
                           .arg(packageUrl("/pkg"))
                           .toUtf8());
        QSignalSpy ready(App::app(), &Application::updateReady);
        QSignalSpy latest(App::app(), &Application::updateLatest);
        c.check->startUpdateCheck(false, true);
        QTRY_VERIFY(c.updates->updatingState() != 0);
        QCOMPARE(c.check->armedMs(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
        QTRY_COMPARE(c.updates->updatingState(), 2);
        QCOMPARE(latest.size(), 0);
        QCOMPARE(c.check->releaseNotes(), QStringLiteral("New"));
        QCOMPARE(c.updates->updatingSize(), 0);
        QCOMPARE(c.updates->updatingReady(), 0);
        QVERIFY(QFileInfo::exists(c.dir.path() + QStringLiteral("zupdates/temp/ready")));
        QCOMPARE(c.check->armedMs(), -1);
        const int sent = checksSent();
        c.check->startUpdateCheck(false, true);
        c.check->stopUpdate();
        QCOMPARE(c.updates->updatingState(), 2);
        QCOMPARE(checksSent(), sent);
    }

    // A package that cannot be fetched: state 0, the time recorded, and no check armed
    // until a trigger (here the discovery) asks again.
    void failedDownload() {
        Checker c(_server.port());
        _server.setRow(kPath, 200,
                       QStringLiteral(R"({"result_code":0,"info":{"firmware_url":"%1"}})")
                           .arg(packageUrl("/missing"))
                           .toUtf8());
        QSignalSpy failedSpy(App::app(), &Application::updateFailed);
        c.check->startUpdateCheck(false, true);
        QTRY_COMPARE_WITH_TIMEOUT(failedSpy.size(), 1, 30000);
        QTRY_COMPARE(c.updates->updatingState(), 0);
        QCOMPARE(cLastUpdateCheck(), kNow);
        QCOMPARE(c.check->armedMs(), -1);
        _server.setRow(kPath, 200, R"({"result_code":1})");
        const int sent = checksSent();
        c.check->onServerDiscoverSucceed();
        QVERIFY(c.check->checking());
        QTRY_COMPARE(checksSent(), sent + 1);
    }

    // stopUpdate() ends an outstanding check without a failure; a login asks again at once.
    void stopAndLogin() {
        _server.setRawRow(kPath, QByteArray());
        Checker c(_server.port());
        cSetLastUpdateCheck(kNow);
        QSignalSpy failedSpy(App::app(), &Application::updateFailed);
        c.check->startUpdateCheck(false, true);
        QVERIFY(c.check->checking());
        c.check->stopUpdate();
        QVERIFY(!c.check->checking());
        QTest::qWait(50);
        QCOMPARE(failedSpy.size(), 0);
        QCOMPARE(c.check->armedMs(), -1);

        // The application object's own check, as a login triggers it.
        UpdateCheck *own = App::app()->updateCheck();
        App::app()->onLoginSucceed();
        QVERIFY(own->checking());
        App::app()->stopUpdate();
        QVERIFY(!own->checking());
    }

    // The query words come from the deployment file when it names them; a value that is not
    // a plain word refuses the file.
    void deploymentWords() {
        const std::optional<DeploymentFile> file =
            DeploymentFile::parse("[update]\ndeviceType = Kiosk\nmodule = beta-x64\n"
                                  "serialNumber = Beta\ncurrentVersion = 2.3.0\n",
                                  QStringLiteral("d.ini"));
        QVERIFY(file);
        QString error;
        QVERIFY(UpdateCheck::checkWords(*file, &error));
        UpdateCheck::loadWords(*file);
        // The serial number is the default of the word the local settings keep.
        cSetCurrentDevMode(QString());
        Xmpp::server().appSrvHost = QStringLiteral("app.example.org");
        Xmpp::server().appSrvPort = 0;
        QCOMPARE(UpdateCheck::checkUrl().toString(),
                 QStringLiteral("https://app.example.org:443/app/firmware/upgrade?"
                                "device_type=Kiosk&module=beta-x64&current_version=2.3.0&"
                                "serial_number=Beta"));
        // The module names the package only: sign-in and crash reports keep their word.
        QCOMPARE(cUpdatePlatform(), QStringLiteral("mac"));
        UpdateCheck::resetWords();
        cSetCurrentDevMode(QString());
        Xmpp::server().clear();
        const std::optional<DeploymentFile> bad =
            DeploymentFile::parse("[update]\nmodule = mac&dev=1\n", QStringLiteral("d.ini"));
        QVERIFY(bad);
        QVERIFY(!UpdateCheck::checkWords(*bad, &error));
        QCOMPARE(error, QStringLiteral("[update] module: not a word of letters, digits, '.', '_' "
                                       "or '-'"));
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");
    Application app(argc, argv);
    UpdateCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatecheck.moc"
