// The update the local service offers (tessaly-service --offer-update): the service signs a
// package of a built bundle with a key it makes at start, names the key in the deployment file
// it writes and answers the update check with the package one version above the bundle's. The
// real download road takes the package from it and unpacks it; the faulty packages it serves
// (a wrong signature, a download cut short, a path out of the bundle, another platform's
// package) and a disk that fills up while unpacking are each refused with one log line, the
// bundle untouched and the update folder clean, and the next download from the service
// succeeds. Then the whole road without a window: the ready check, the real Updater laying the
// update over a copy of the bundle, and the program coming back reading the new version from
// its bundle. Skipped when Prosody is missing.

#include "app/ReadyUpdate.h"
#include "app/UpdatePackage.h"
#include "core/deploymentfile.h"
#include "core/settings.h"
#include "core/version.h"
#include "servers/ProsodyServer.h"
#include "support/BuiltProgram.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "support/UpdatePackages.h"

#include "FakeUpdateServices.h"
#include "servers/OwnedProcess.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace TestSupport;
using TestServers::ProsodyServer;

namespace {

constexpr int kServiceWaitMs = 180000;

const auto ExecutableFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const auto PlainFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Every file of a folder with its bytes and whether it is executable.
QMap<QString, QByteArray> folderSnapshot(const QString &folder) {
    QMap<QString, QByteArray> files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        files.insert(QDir(folder).relativeFilePath(path) +
                         (QFileInfo(path).isExecutable() ? QStringLiteral(" +x") : QString()),
                     readFileBytes(path));
    }
    return files;
}

// The lines of a log that report an update failure.
int updateErrorLines(const LogCapture &log) {
    return log.text().count(QStringLiteral("Update Error:"));
}

} // namespace

class UpdateOfferTest : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    QString _bundle; // the bundle the service offers
    TestServers::OwnedProcess _service;
    QByteArray _output;
    QString _discovery, _url, _text;

    QString line(const char *word) const {
        for (const QByteArray &row : _output.split('\n')) {
            if (row.startsWith(QByteArray(word) + ' '))
                return QString::fromUtf8(row.mid(int(qstrlen(word)) + 1));
        }
        return QString();
    }
    QString faultUrl(const QString &fault) const {
        QString url = _url;
        const int slash = url.lastIndexOf(QLatin1Char('/'));
        QString name = url.mid(slash + 1);
        if (fault == QLatin1String("module"))
            name.replace(QLatin1String(BuiltModule),
                         QByteArray(BuiltModule) == "mac" ? "linux" : "mac");
        return url.left(slash + 1) + fault + QLatin1Char('/') + name;
    }
    // The check's answer for the query words.
    QJsonObject check(const QString &module, const QString &version) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("https://%1/app/firmware/upgrade?device_type="
                                                    "Desktop&module=%2&current_version=%3")
                                         .arg(_discovery, module, version)));
        QNetworkReply *reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(30000);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return answer;
    }
    // Downloads and unpacks `url` with the real downloader; whether it became ready.
    bool download(const QString &url) {
        FakeUpdateServices services;
        services.start(url);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(services.ended(), 120000); }();
        QTest::qWait(20);
        return services.readyCount == 1 && services.failedCount == 0;
    }

private slots:
    void initTestCase() {
        const QString program = binaryDir() + QStringLiteral("/tests/servers/tessaly-service");
        if (!ProsodyServer::isAvailable()) QSKIP("Prosody is not installed");
        TESSALY_REQUIRE_BUILT(program, "tessaly-service");
        QVERIFY(_root.isValid());
        cSetTestMode(false);
        // A bundle of the shape the build lays out: a program that writes down how it was
        // started, the real Updater, a file of 4 MB (the full disk's), the deployment file
        // of a run, which the package must not carry.
        _bundle = _root.filePath(QStringLiteral("offered/Tessaly.app"));
        const QString updater =
            binaryDir() + QStringLiteral("/Tessaly.app/Contents/Frameworks/Updater");
        QVERIFY(QFile::exists(updater));
        QVERIFY(
            writeFileAt(_bundle + QStringLiteral("/Contents/MacOS/Tessaly"),
                        "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/../../../launches\"\n",
                        ExecutableFile));
        QVERIFY(writeFileAt(_bundle + QStringLiteral("/Contents/Frameworks/Updater"),
                            readFileBytes(updater), ExecutableFile));
        QVERIFY(writeFileAt(_bundle + QStringLiteral("/Contents/Resources/big.bin"),
                            QByteArray(4 << 20, 'z'), PlainFile));
        QVERIFY(writeFileAt(_bundle + QStringLiteral("/Contents/Resources/deployment.ini"),
                            "; of the run\n", PlainFile));

        const QString deployment = _root.filePath(QStringLiteral("deployment/deployment.ini"));
        _service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _service.start(program,
                       {QStringLiteral("--until-stdin-closes"), QStringLiteral("--accounts"),
                        QStringLiteral("1"), QStringLiteral("--group-bundles"), QStringLiteral("0"),
                        QStringLiteral("--deployment"), deployment,
                        QStringLiteral("--offer-update"), _bundle});
        QVERIFY(_service.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            (_output += _service.readAllStandardOutput()).contains("\nready\n") ||
                _service.state() != QProcess::Running,
            kServiceWaitMs);
        QVERIFY2(_output.contains("\nready\n"), _output.constData());
        _discovery = line("discovery");
        const QStringList update = line("update").split(QLatin1Char(' '));
        QCOMPARE(update.size(), 2);
        _text = update[0];
        _url = update[1];
        QCOMPARE(_text, QStringLiteral("2.2.19"));

        // The program trusts the service's authority and the key its deployment file names.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(line("ca")));
        QSslConfiguration::setDefaultConfiguration(tls);
        QString error;
        const std::optional<DeploymentFile> file = DeploymentFile::open(deployment, &error);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(file->value(QStringLiteral("update/publicKey")), line("update-key"));
        QByteArray pem;
        QVERIFY2(UpdateKey::check(*file, QFileInfo(deployment).absolutePath(), &error, &pem),
                 qPrintable(error));
        UpdateKey::set(pem);
    }
    void cleanupTestCase() {
        if (_service.state() == QProcess::Running) {
            _service.closeWriteChannel();
            if (!_service.waitForFinished(30000)) _service.kill();
        }
        resetAppVersion();
    }

    // The package is offered to an older program of the same platform only.
    void checkAnswer_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("offered");
        QTest::newRow("older, same platform") << BuiltModule << "2.2.18" << true;
        QTest::newRow("the offered version") << BuiltModule << "2.2.19" << false;
        QTest::newRow("newer") << BuiltModule << "2.3" << false;
        QTest::newRow("other platform")
            << (QByteArray(BuiltModule) == "mac" ? "linux" : "mac") << "2.2.18" << false;
        QTest::newRow("no version") << BuiltModule << "" << false;
    }
    void checkAnswer() {
        QFETCH(QString, module);
        QFETCH(QString, version);
        QFETCH(bool, offered);
        const QJsonObject answer = check(module, version);
        QCOMPARE(answer.value(QStringLiteral("result_code")).toInt(-1), offered ? 0 : 1);
        if (offered) {
            QCOMPARE(answer.value(QStringLiteral("info"))
                         .toObject()
                         .value(QStringLiteral("firmware_url"))
                         .toString(),
                     _url);
        }
    }

    // Each fault is refused with its one line; nothing of the bundle or the update remains, and
    // the next download from the service is whole.
    void refused_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("wrong signature") << "signature"
                                         << "Update Error: bad RSA signature of update file!";
        QTest::newRow("truncated download")
            << "truncated"
            << "Update Error: failed to download part starting from";
        QTest::newRow("path out of the bundle")
            << "outside"
            << "Update Error: bad file name 'Semavra.app/../../outside.txt'";
        QTest::newRow("other platform")
            << "module"
            << QStringLiteral("Update Error: the update is for the platform '%1', not '%2'")
                   .arg(QByteArray(BuiltModule) == "mac" ? "linux" : "mac",
                        QLatin1String(BuiltModule));
        QTest::newRow("full disk") << ""
                                   << "Update Error: cant write file";
    }
    void refused() {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        TempWorkingDir work;
        const QMap<QString, QByteArray> bundleBefore = folderSnapshot(_bundle);
        {
            LogCapture log;
            bool ready = false;
            if (fault.isEmpty()) {
                // Files may grow to 1 MB: the package (a few kB) arrives, its 4 MB file cannot
                // be written. The signal a write past the limit raises is ignored, so the
                // write fails as on a full disk.
                const auto previous = std::signal(SIGXFSZ, SIG_IGN);
                rlimit old{};
                QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
                rlimit limit = old;
                limit.rlim_cur = 1 << 20;
                QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
                ready = download(_url);
                QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
                std::signal(SIGXFSZ, previous);
            } else {
                ready = download(faultUrl(fault));
            }
            QVERIFY(!ready);
            QVERIFY2(log.contains(line), qPrintable(log.text()));
            QVERIFY2(updateErrorLines(log) == 1, qPrintable(log.text()));
        }
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("zupdates/temp")));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("outside.txt")));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("../outside.txt")));
        QCOMPARE(folderSnapshot(_bundle), bundleBefore);

        // The next download starts clean and is whole.
        QVERIFY(download(_url));
        QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("zupdates/temp/ready")));
    }

    // The whole road without a window: the package from the service over a copy of the
    // bundle, and the program started again reads the new version from its bundle.
    void installsAndStartsTheNewVersion() {
        TempWorkingDir work;
        QVERIFY(download(_url));
        const QString root = work.path() + QStringLiteral("inst/");
        const QString bundle = root + QStringLiteral("Tessaly.app");
        QVERIFY(QDir().mkpath(root));
        QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), _bundle, root}));
        QVERIFY(QFileInfo::exists(bundle + QStringLiteral("/Contents/MacOS/Tessaly")));
        const QByteArray deploymentBefore =
            readFileBytes(bundle + QStringLiteral("/Contents/Resources/deployment.ini"));

        cSetExeDir(root);
        cSetExeName(QStringLiteral("Tessaly.app"));
        QVERIFY(checkReadyUpdate());
        QProcess probe;
        probe.start(binaryDir() + QStringLiteral("/tests/app/update_probe"), {work.path(), bundle});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        const QString launches = root + QStringLiteral("launches");
        QTRY_VERIFY_WITH_TIMEOUT(!readFileBytes(launches).isEmpty(), 60000);
        QVERIFY(readFileBytes(launches).contains(" -noupdate -workdir " +
                                                 QFile::encodeName(work.path())));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("zupdates")));

        // The same program, the run's deployment file kept, the version raised by its file.
        QCOMPARE(readFileBytes(bundle + QStringLiteral("/Contents/Resources/deployment.ini")),
                 deploymentBefore);
        QCOMPARE(readFileBytes(bundle + QStringLiteral("/Contents/Resources/big.bin")),
                 readFileBytes(_bundle + QStringLiteral("/Contents/Resources/big.bin")));
        QCOMPARE(readFileBytes(bundle + QStringLiteral("/Contents/Resources/version")),
                 "20219 2.2.19 " + QByteArray(BuiltModule) + "\n");
        loadBundleVersion(bundle);
        QCOMPARE(appVersion(), 20219);
        QCOMPARE(QByteArray(appVersionStr()), QByteArray("2.2.19"));
        // The new version is offered nothing more.
        QCOMPARE(check(QLatin1String(BuiltModule), QString::fromLatin1(appVersionStr()))
                     .value(QStringLiteral("result_code"))
                     .toInt(),
                 1);
        resetAppVersion();
    }
};

QTEST_GUILESS_MAIN(UpdateOfferTest)
#include "tst_updateoffer.moc"
