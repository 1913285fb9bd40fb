/*
 * Runs the update download against local HTTP and HTTPS servers and checks what is left on disk,
 * in the log and in the recorded requests. The set-up makes one signing key, two packages and two
 * test certificates that the tests share, so it has to succeed before the rest can run. The
 * table-driven tests cover file naming and one server reply per row, each row in its own temporary
 * working folder. The last test carries a package through redirect, unpacking, the ready check,
 * the Updater and the start of the new program.
 */
#include "app/ReadyUpdate.h"
#include "app/UpdateDownloader.h"
#include "app/UpdatePackage.h"
#include "core/settings.h"
#include "servers/HttpTestServer.h"
#include "servers/TestCertificates.h"
#include "support/BuiltProgram.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "support/UpdatePackages.h"

#include "FakeUpdateServices.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using namespace TestServers;
using namespace TestSupport;

namespace {

// Sent as X-Access-Token and also searched for in the captured log, so it has to be a text that
// log lines would not contain by chance.
const QByteArray Token = "token-1234";

} // namespace

class UpdateDownloadTest : public QObject {
    Q_OBJECT

    RsaKeyFiles _key;
    QByteArray _package;      // a small valid package
    QByteArray _largePackage; // one that arrives in many pieces
    // Both names reach this machine but count as different hosts, which lets a redirect leave the
    // first host without a real network.
    TestCertificates _localhost, _loopback;

private slots:
    // A failed check here makes Qt Test skip the test functions, so they can rely on the key,
    // packages and certificates being there.
    void initTestCase() {
        QVERIFY(_key.generate());
        // The public half of the key that makePackage() gets below; the two must come from the
        // same pair for the good packages to be accepted.
        UpdateKey::set(_key.publicPem());
        _package = makePackage(
            writeFileList(20219,
                          {{QStringLiteral("Semavra.app/Contents/MacOS/Tessaly"), "new", true}}),
            _key);
        // 2 MiB, filled as 524288 values of four bytes. Random data would hardly shrink under
        // compression, so the package stays big enough to arrive in pieces, and the fixed seed
        // gives the same bytes in every run.
        QByteArray noise(2 * 1024 * 1024, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        _largePackage = makePackage(
            writeFileList(20219,
                          {{QStringLiteral("Semavra.app/Contents/Resources/big"), noise, false}}),
            _key);
        QVERIFY(!_package.isEmpty() && !_largePackage.isEmpty());
        // The test authorities join the default configuration; verification stays on.
        _localhost = TestCertificates::generate(QStringLiteral("localhost"));
        _loopback =
            TestCertificates::generate(QStringLiteral("127.0.0.1"), QStringLiteral("Loopback CA"));
        // Starts from the current default and adds to it, so the system's own authorities stay. It
        // is process-wide and has to be set before the first connection is made.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(_localhost.ca.certificate());
        tls.addCaCertificate(_loopback.ca.certificate());
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void packageNames_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name"); // empty: "zupdate-<number>"
        // The query is cut first, then the dots go: "mac-2.3.0.pkg?x=1" becomes "mac-2.3.0.pkg"
        // and then "mac-230pkg".
        QTest::newRow("segment before the query")
            << "https://up.example.com/files/mac-2.3.0.pkg?x=1"
            << "mac-230pkg";
        // Underscore and hyphen survive the cleaning, the dot does not.
        QTest::newRow("last segment") << "https://up.example.com/a/b_c-1.2"
                                      << "b_c-12";
        QTest::newRow("ends in a slash") << "https://up.example.com/files/"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
        // The last segment is "...", which cleans to nothing and so takes the same numbered
        // fallback as an empty segment.
        QTest::newRow("nothing left after cleaning") << "https://up.example.com/..."
                                                     << "";
    }
    void packageNames() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        const QString got = UpdateDownloader::packageFileName(url);
        if (name.isEmpty()) {
            // The number differs between calls, so the fallback is checked by its shape, anchored
            // at both ends, and not by its value.
            QVERIFY2(QRegularExpression(QStringLiteral("^zupdate-\\d+$")).match(got).hasMatch(),
                     qPrintable(got));
        } else {
            QCOMPARE(got, name);
        }
    }

    // A new downloader deletes the plain files of the update folder (a leftover of its own
    // name too) and keeps the sub-folders.
    void preparesFolder() {
        TempWorkingDir work;
        const QString folder = work.path() + QStringLiteral("zupdates/");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("temp")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("ready")));
        QVERIFY(writeFileBytes(folder + QStringLiteral("temp/ready"), "1"));
        QVERIFY(writeFileBytes(folder + QStringLiteral("old-package"), "x"));
        // "pkg" is also the name that the URL below yields, so this stands for a download that was
        // cut short earlier.
        QVERIFY(writeFileBytes(folder + QStringLiteral("pkg"), "partial"));
        // The thread is never started: the clean-up checked below has to happen in the constructor
        // itself. It is declared before the downloader so that it outlives it.
        QThread thread;
        std::unique_ptr<UpdateDownloader> downloader(
            new UpdateDownloader(&thread, QStringLiteral("https://localhost/pkg")));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QVERIFY(QFile::exists(folder + QStringLiteral("temp/ready")));
        QVERIFY(QDir(folder + QStringLiteral("ready")).exists());
    }

    void download_data() {
        // Names the server set-up that download() picks; a road it has no branch for, such as
        // "direct", gets the plain 200 reply.
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("folderKept");
        QTest::addColumn<QString>("tokens"); // per request: "y" token sent, "n" not
        QTest::newRow("200") << "direct" << true << true << "y";
        QTest::newRow("200 without length, many pieces") << "nolength" << true << true << "y";
        QTest::newRow("302 to the same host") << "same" << true << true << "yy";
        QTest::newRow("302 to another host") << "other" << true << true << "yn";
        // The host is still localhost here, so this row shows that a matching host is not enough:
        // the token is held back over plain HTTP too.
        QTest::newRow("302 to http") << "http" << true << true << "yn";
        QTest::newRow("302 without Location") << "emptylocation" << false << false << "y";
        QTest::newRow("404") << "404" << false << false << "y";
        QTest::newRow("416 unpacks the file as it is") << "416" << false << false << "y";
        // No server sees a request, so the token string is empty. Unlike the failures after a
        // reply, this one leaves the update folder in place.
        QTest::newRow("connection refused") << "refused" << false << true << "";
        QTest::newRow("content-range gives the total") << "range" << false << false << "y";
    }
    void download() {
        QFETCH(QString, road);
        QFETCH(bool, ready);
        QFETCH(bool, folderKept);
        QFETCH(QString, tokens);
        TempWorkingDir work;
        // Has to exist before the download starts, so that the search for the token at the end
        // covers the whole run.
        LogCapture log;
        HttpTestServer main(_localhost.chain(), _localhost.leaf.key());
        HttpTestServer other(_loopback.chain(), _loopback.leaf.key());
        HttpTestServer plain;
        QVERIFY(main.start() && other.start() && plain.start());
        const QByteArray mainBase = "https://localhost:" + QByteArray::number(main.port());
        auto redirect = [](const QByteArray &location) {
            return HttpTestServer::response(302, "", {{"Location", location}});
        };
        // All three servers offer the valid package at the same path; the branches below change
        // just what their road needs.
        main.setResponse("/pkg", HttpTestServer::response(200, _package));
        other.setResponse("/pkg", HttpTestServer::response(200, _package));
        plain.setResponse("/pkg", HttpTestServer::response(200, _package));
        QString url = QString::fromLatin1(mainBase + "/pkg");
        // The last argument leaves out the length, so the end of the body can't be known in
        // advance; the large package makes the data come in several reads.
        if (road == QLatin1String("nolength")) {
            main.setResponse("/pkg", HttpTestServer::response(200, _largePackage, {}, false));
        } else if (road == QLatin1String("same")) {
            // A relative Location, to be resolved against the URL of the first request.
            main.setResponse("/start", redirect("/pkg"));
            url = QString::fromLatin1(mainBase + "/start");
        } else if (road == QLatin1String("other")) {
            main.setResponse("/start", redirect("https://127.0.0.1:" +
                                                QByteArray::number(other.port()) + "/pkg"));
            url = QString::fromLatin1(mainBase + "/start");
        } else if (road == QLatin1String("http")) {
            main.setResponse("/start", redirect("http://localhost:" +
                                                QByteArray::number(plain.port()) + "/pkg"));
            url = QString::fromLatin1(mainBase + "/start");
        } else if (road == QLatin1String("emptylocation")) {
            main.setResponse("/pkg", redirect(""));
        } else if (road == QLatin1String("404")) {
            main.setResponse("/pkg", HttpTestServer::response(404, "missing"));
        } else if (road == QLatin1String("416")) {
            main.setResponse("/pkg", HttpTestServer::response(416, ""));
        } else if (road == QLatin1String("refused")) {
            // The port is read while the server still listens. Closing it then gives a port that
            // was just free to use and has no listener.
            const quint16 port = plain.port();
            plain.close();
            url = QStringLiteral("https://localhost:%1/pkg").arg(port);
        } else if (road == QLatin1String("range")) {
            // The body has 100 bytes but the header claims a total of 12345, so the two sources of
            // the size can be told apart in the progress reports.
            main.setResponse("/pkg",
                             HttpTestServer::response(200, QByteArray(100, 'x'),
                                                      {{"Content-Range", "bytes 0-99/12345"}}));
        }

        // Declared after the servers and the working folder, so it is destroyed before them and no
        // download outlives what it uses.
        FakeUpdateServices services;
        services.token = QString::fromLatin1(Token);
        services.host = QStringLiteral("localhost");
        services.start(url);
        QTRY_VERIFY_WITH_TIMEOUT(services.ended(), 30000);
        QTest::qWait(50); // nothing more may follow the end
        // The sum catches a second signal of either kind as well as a run that reports both ready
        // and failed.
        QCOMPARE(services.readyCount + services.failedCount, 1);
        QCOMPARE(services.readyCount == 1, ready);
        QCOMPARE(QFileInfo::exists(work.path() + QStringLiteral("zupdates")), folderKept);
        if (ready) {
            // After success the marker stands in zupdates/temp and the downloaded package no
            // longer lies in the folder above it.
            QVERIFY(QFile::exists(work.path() + QStringLiteral("zupdates/temp/ready")));
            QCOMPARE(QDir(work.path() + QStringLiteral("zupdates")).entryList(QDir::Files),
                     QStringList());
        }

        // Joined by server, not by time. This still gives the right order because redirects lead
        // away from main or stay on it: "other" yields main's "y", then the "n" of the second
        // server.
        QList<HttpTestServer::Request> requests =
            main.requests() + other.requests() + plain.requests();
        QString sent;
        for (const HttpTestServer::Request &request : requests) {
            sent += request.header("X-Access-Token") == Token ? QLatin1Char('y') : QLatin1Char('n');
            // A request for the whole file, even after a redirect; no part of an earlier download
            // is continued.
            QVERIFY(!request.hasHeader("Range"));
        }
        QCOMPARE(sent, tokens);
        // Each redirect is followed by a new downloader, so one redirect means two in all. Two
        // letters in tokens stand for two requests and hence one redirect.
        QCOMPARE(services.downloaders(), 1 + services.redirects().size());
        QCOMPARE(services.redirects().size(), tokens.size() == 2 ? 1 : 0);

        if (road == QLatin1String("range")) {
            bool seen = false;
            // The second value of a progress pair is the total; one report with 12345 is enough,
            // since others may come before the header is known.
            for (const auto &progress : services.progress())
                seen = seen || progress.second == 12345;
            QVERIFY(seen);
        }
        if (road == QLatin1String("416")) {
            QVERIFY2(log.contains(QStringLiteral("Update Error: cant read updates file!")),
                     qPrintable(log.text()));
        }
        if (road == QLatin1String("404")) {
            QVERIFY(log.contains(
                QStringLiteral("Update Error: Bad HTTP status received in partFinished(): 404")));
        }
        if (road == QLatin1String("refused")) {
            // Error 1 is QNetworkReply::ConnectionRefusedError, which tells this apart from a TLS
            // or host lookup failure.
            QVERIFY(log.contains(
                QStringLiteral("Update Error: failed to download part starting from 0, error 1")));
        }
        // Holds for every road, including those that log an error about the request.
        QVERIFY(!log.contains(QString::fromLatin1(Token)));
    }

    // The whole road: a package carrying a new program and the real Updater downloads over
    // one redirect and unpacks; the ready check puts its Updater in the bundle; a probe starts
    // it and exits; the Updater copies the update and starts the new program.
    void endToEnd() {
        const QString updaterBinary =
            TestSupport::binaryDir() + QStringLiteral("/Tessaly.app/Contents/Frameworks/Updater");
        const QString probe = TestSupport::binaryDir() + QStringLiteral("/tests/app/update_probe");
        TESSALY_REQUIRE_BUILT(updaterBinary, "the Updater");
        TESSALY_REQUIRE_BUILT(probe, "update_probe");
        TempWorkingDir work;
        const QString root = work.path() + QStringLiteral("root/");
        const QString bundle = root + QStringLiteral("inst/Tessaly.app");
        const QString record = root + QStringLiteral("launches");
        // Builds a shell script that stands in for the program: it appends its mark and its
        // arguments to the record. Started with "-debug", the new one writes "new -debug".
        // Appending keeps a second launch visible as a second line.
        auto program = [&](const QByteArray &mark) -> QByteArray {
            return "#!/bin/sh\necho \"" + mark + " $*\" >> '" + QFile::encodeName(record) + "'\n";
        };
        const auto executable =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(writeFileAt(bundle + QStringLiteral("/Contents/MacOS/Tessaly"), program("old"),
                            executable));
        QVERIFY(writeFileAt(bundle + QStringLiteral("/Contents/Frameworks/Updater"), "old updater",
                            executable));
        // kept.txt is not in the package and has to survive, while notes.txt is in it and has to
        // be replaced. The package also brings lang/de.strings, whose folder the old bundle lacks.
        QVERIFY(
            writeFileAt(bundle + QStringLiteral("/Contents/Resources/kept.txt"), "kept", plain));
        QVERIFY(writeFileAt(bundle + QStringLiteral("/Contents/Resources/notes.txt"), "old notes",
                            plain));

        const QByteArray updater = readFileBytes(updaterBinary);
        const QList<PackageFile> files{
            {QStringLiteral("Semavra.app/Contents/MacOS/Tessaly"), program("new"), true},
            {QStringLiteral("Semavra.app/Contents/Frameworks/Updater"), updater, true},
            {QStringLiteral("Semavra.app/Contents/Resources/notes.txt"), "new notes", false},
            {QStringLiteral("Semavra.app/Contents/Resources/lang/de.strings"), "\"a\"=\"b\";",
             false}};
        const QByteArray package = makePackage(writeFileList(20219, files), _key);
        QVERIFY(!package.isEmpty());

        // The expected bundle: the old one with the update laid over it.
        const QString expected = root + QStringLiteral("expected/Tessaly.app");
        QVERIFY(
            writeFileAt(expected + QStringLiteral("/Contents/Resources/kept.txt"), "kept", plain));
        for (const PackageFile &file : files) {
            // Drops the 11 characters of the package's top folder:
            // "Semavra.app/Contents/MacOS/Tessaly" becomes "/Contents/MacOS/Tessaly" under the
            // expected bundle. The installed bundle keeps its own folder name.
            QVERIFY(writeFileAt(expected + file.name.mid(int(strlen("Semavra.app"))), file.data,
                                file.executable ? executable : plain));
        }

        HttpTestServer server(_localhost.chain(), _localhost.leaf.key());
        QVERIFY(server.start());
        server.setResponse(
            "/latest", HttpTestServer::response(302, "", {{"Location", "/pkg/mac-2.2.19.pkg"}}));
        server.setResponse("/pkg/mac-2.2.19.pkg", HttpTestServer::response(200, package));
        {
            // The block destroys the download objects before the ready check, which then works
            // from the files on disk alone.
            FakeUpdateServices services;
            services.start(QStringLiteral("https://localhost:%1/latest").arg(server.port()));
            QTRY_VERIFY_WITH_TIMEOUT(services.ended(), 30000);
            QCOMPARE(int(services.readyCount), 1);
        }

        // checkReadyUpdate() takes no arguments, so the bundle is named through these settings:
        // folder plus name give root/inst/Tessaly.app.
        cSetExeDir(root + QStringLiteral("inst/"));
        cSetExeName(QStringLiteral("Tessaly.app"));
        QVERIFY(checkReadyUpdate());
        // Already replaced at this point, before the probe runs, so the Updater that gets started
        // is the one from the package and not the "old updater" text.
        QCOMPARE(readFileBytes(bundle + QStringLiteral("/Contents/Frameworks/Updater")), updater);

        QProcess probeRun;
        probeRun.start(probe, {work.path(), bundle});
        QVERIFY(probeRun.waitForFinished(30000));
        QCOMPARE(probeRun.exitCode(), 0);
        // Waiting for the probe does not cover the Updater, which goes on in a process of its own.
        // The first line in the record shows that it has got as far as starting the program.
        QTRY_VERIFY_WITH_TIMEOUT(!readFileBytes(record).isEmpty(), 60000);
        // The program comes back on the data folder it ran on.
        QCOMPARE(readFileBytes(record),
                 "new -noupdate -workdir " + QFile::encodeName(work.path()) + " -debug\n");
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("zupdates")));

        // Compares names and contents in both directions, so a missing, stale or extra file shows
        // up. It does not compare permissions, which is why the executable bits are checked
        // separately below.
        const std::optional<QByteArray> diff =
            runTool(QStringLiteral("diff"), {QStringLiteral("-r"), expected, bundle});
        QVERIFY2(diff.has_value(), "the bundle differs from the expected tree");
        QVERIFY(QFileInfo(bundle + QStringLiteral("/Contents/MacOS/Tessaly")).isExecutable());
        QVERIFY(QFileInfo(bundle + QStringLiteral("/Contents/Frameworks/Updater")).isExecutable());
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UpdateDownloadTest)
#include "tst_updatedownload.moc"
