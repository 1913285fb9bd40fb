// Crash dump reporting at start: every finished dump goes through the upload front end and the
// dump upload task to the object stand-in; each dump is deleted on its success, the folder is
// emptied once none is outstanding, and a failed upload keeps its dump and the folder.

#include "core/settings.h"
#include "core/version.h"
#include "files/FileUploader.h"
#include "files/QNConf.h"
#include "files/TessalyCrash.h"
#include "protocol/DeploymentSettings.h"
#include "servers/ObjectStoreServer.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/ScopedInstall.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using TestServers::ObjectStoreServer;
using TestSupport::LogCapture;

namespace {

using ScopedUploader = TestSupport::ScopedInstall<FileUploader, &App::setUploader>;

const QString kAppKey = QStringLiteral("AKdumpAccess0123456789-_abcdefghijklmnop");
const QString kSecretKey = QStringLiteral("SKdumpSecret9876543210_-ABCDEFGHIJKLMNOP");

QByteArray dumpBytes(const QString &id) { return "TSDUMP 1\nid " + id.toUtf8() + "\nend\n"; }

} // namespace

class CrashReportTest : public QObject {
    Q_OBJECT

    ObjectStoreServer _store;
    TestSupport::FakeCloudSessionServices _services;
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    std::unique_ptr<FileUploader> _uploader;
    std::unique_ptr<ScopedUploader> _useUploader;

    QString completed() const { return _dir->path() + QStringLiteral("zdata/dumps/completed/"); }
    bool writeDump(const QString &name, const QByteArray &bytes) {
        return QDir().mkpath(completed()) && TestSupport::writeFileBytes(completed() + name, bytes);
    }
    QStringList completedFiles() const {
        return QDir(completed()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QList<ObjectStoreServer::Request> posts(int from) { return _store.requests().mid(from); }

private slots:
    void initTestCase() {
        QVERIFY(_store.start());
        _services.authorities = {_store.caCertificate()};
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        QVERIFY(QNConf::setUploadHost(_store.baseUrl()));
        QVERIFY(QNConf::setDumpDownloadBase(QStringLiteral("https://dumps.example.org")));
        QVERIFY(Xmpp::DeploymentSettings::setFileServerKeys(kAppKey, kSecretKey));
    }
    void init() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(_store.clearBehaviours());
        _uploader = std::make_unique<FileUploader>();
        _useUploader = std::make_unique<ScopedUploader>(_uploader.get());
    }
    void cleanup() {
        _useUploader.reset();
        _uploader.reset();
        _dir.reset();
    }
    void cleanupTestCase() {
        QVERIFY(QNConf::setUploadHost(QString()));
        QVERIFY(QNConf::setDumpDownloadBase(QString()));
        Xmpp::DeploymentSettings::reset();
        _useServices.reset();
    }

    // Without finished dumps only the first line is written and nothing is sent.
    void noDumps_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("no folder") << false;
        QTest::newRow("empty folder") << true;
    }
    void noDumps() {
        QFETCH(bool, folder);
        if (folder) QVERIFY(QDir().mkpath(completed()));
        QVERIFY(writeDump("notes.txt", "x") || !folder);
        LogCapture log;
        const int before = _store.requests().size();
        TessalyCrash::checkAndReportDumpFiles();
        QVERIFY(log.contains("check report dump file"));
        QVERIFY(!log.contains("dump file reported"));
        QTest::qWait(50);
        QCOMPARE(posts(before).size(), 0);
    }

    // Both uploads succeed: each dump is deleted on its own success, and after the last one
    // the folder is made again, empty. Each dump is stored under its own name, which carries
    // "notlogin" and "notdiscover" at start.
    void twoSuccesses() {
        QVERIFY(writeDump("b-crash.dmp", dumpBytes("b")));
        QVERIFY(writeDump("a-crash.dmp", dumpBytes("a")));
        LogCapture log;
        const int before = _store.requests().size();
        TessalyCrash::checkAndReportDumpFiles();
        QVERIFY(log.contains("dump file reported"));
        QCOMPARE(TessalyCrash::lastCrashIDs(), QStringList({"a-crash", "b-crash"}));
        QTRY_COMPARE(TessalyCrash::lastCrashIDs(), QStringList());
        QCOMPARE(completedFiles(), QStringList());
        QVERIFY(QFileInfo(completed()).isDir());

        const auto sent = posts(before);
        QCOMPARE(sent.size(), 2);
        const QRegularExpression name(
            QStringLiteral("\\AcrashDump/\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}"
                           "-notlogin-%1-notdiscover-%2\\z")
                .arg(QRegularExpression::escape(QString::fromLatin1(appVersionStr())),
                     QRegularExpression::escape(cUpdatePlatform())));
        QSet<QByteArray> stored;
        for (const auto &post : sent) {
            const QByteArray key = post.part("key")->data;
            QVERIFY2(name.match(QString::fromUtf8(key)).hasMatch(), key.constData());
            stored.insert(_store.object("/" + QString::fromUtf8(key)).value_or(QByteArray()));
        }
        // Two dumps reported in one millisecond still make two objects.
        QCOMPARE(stored, (QSet<QByteArray>{dumpBytes("a"), dumpBytes("b")}));
    }

    // One upload fails every attempt: the other dump is deleted, the failed one stays, and
    // the folder is not emptied in this run.
    void oneFailure() {
        QVERIFY(writeDump("good.dmp", dumpBytes("good")));
        QVERIFY(writeDump("bad.dmp", dumpBytes("bad")));
        // The first form posted fails; from then on every attempt of that dump's object does.
        QVERIFY(_store.setBehaviour("/", {{"status", 500}, {"times", 1}}));
        const int before = _store.requests().size();
        TessalyCrash::checkAndReportDumpFiles();
        QTRY_VERIFY(!posts(before).isEmpty());
        const ObjectStoreServer::Request first = posts(before).first();
        QCOMPARE(first.status, 500);
        const QString failing = QString::fromUtf8(first.part("file")->data.mid(12).chopped(5));
        QVERIFY(_store.setBehaviour("/" + QString::fromUtf8(first.part("key")->data),
                                    {{"status", 500}}));
        QTRY_COMPARE_WITH_TIMEOUT(posts(before).size(), 5, 20000);
        QTest::qWait(1500); // past the retry delay: no fifth attempt of the failing dump
        QCOMPARE(posts(before).size(), 5);

        QCOMPARE(TessalyCrash::lastCrashIDs(), QStringList(failing));
        QCOMPARE(completedFiles(), QStringList(failing + ".dmp"));
    }

    // A capital suffix is listed, but the identifier keeps it: its file is not found, the
    // identifier is dropped, and with nothing outstanding the folder is emptied.
    void capitalSuffix() {
        QVERIFY(writeDump("UPPER.DMP", dumpBytes("upper")));
        const int before = _store.requests().size();
        TessalyCrash::checkAndReportDumpFiles();
        QCOMPARE(TessalyCrash::lastCrashIDs(), QStringList());
        QCOMPARE(completedFiles(), QStringList());
        QTest::qWait(50);
        QCOMPARE(posts(before).size(), 0);
    }

    // Without an uploader nothing is sent and every dump stays.
    void noUploader() {
        QVERIFY(writeDump("kept.dmp", dumpBytes("kept")));
        _useUploader.reset();
        LogCapture log;
        TessalyCrash::checkAndReportDumpFiles();
        QVERIFY(log.contains("crash dump kept not reported: no uploader"));
        QCOMPARE(completedFiles(), QStringList("kept.dmp"));
    }
};

QTEST_GUILESS_MAIN(CrashReportTest)
#include "tst_crashreport.moc"
