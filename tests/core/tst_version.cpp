// The running version: the build's, raised by the bundle's version file when that file is a
// version line for this build's platform and not below the build.

#include "core/version.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

// Each row writes a bundle file, loads it and reads the outcome through appVersion() and
// appVersionStr(), which take no argument and answer for the whole process. A refused file must
// leave the built values standing and log a line, while a missing file is no error and stays
// silent.
class VersionTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row, so a version raised by one row
    // is gone before the next.
    void cleanup() { resetAppVersion(); }

    void bundleFile_data() {
        QTest::addColumn<QByteArray>("contents"); // null: no file
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("logged");
        const QByteArray module(BuiltModule);
        const QByteArray other = module == "mac" ? "linux" : "mac";
        QTest::newRow("no file") << QByteArray() << BuiltAppVersion
                                 << QByteArray(BuiltAppVersionStr) << false;
        QTest::newRow("newer") << "20219 2.2.19 " + module + "\n"
                               << 20219 << QByteArray("2.2.19") << false;
        // Equal is not below, so this row loads without a log line. Its literals fit a build
        // numbered 20218 and have to move with it.
        QTest::newRow("the build's own")
            << "20218 2.2.18 " + module << 20218 << QByteArray("2.2.18") << false;
        QTest::newRow("older than the build") << "20217 2.2.17 " + module << BuiltAppVersion
                                              << QByteArray(BuiltAppVersionStr) << true;
        QTest::newRow("another platform")
            << "20219 2.2.19 " + other << BuiltAppVersion << QByteArray(BuiltAppVersionStr) << true;
        // Lines that spell linux whole get the build's module in its place, so a foreign platform
        // is not what gets them refused. 99999999999 does not fit a 32-bit int.
        for (const char *bad : {"", "20219", "20219 2.2.19", "20219 2.2.19 linux extra",
                                "-5 2.2.19 linux", "20219 2.x.19 linux", "20219 2.2.19 li/nux",
                                "20219 2.2.19\nlinux", "99999999999 2.2.19 linux"}) {
            QTest::newRow(qPrintable(QStringLiteral("not a version line: '%1'")
                                         .arg(QString::fromLatin1(bad).replace('\n', "\\n"))))
                << QByteArray(bad).replace("linux", module) << BuiltAppVersion
                << QByteArray(BuiltAppVersionStr) << true;
        }
    }
    void bundleFile() {
        QFETCH(QByteArray, contents);
        QFETCH(int, version);
        QFETCH(QByteArray, text);
        QFETCH(bool, logged);
        QTemporaryDir bundle;
        // Null and empty differ here: null writes no file, while the empty row writes a file of no
        // bytes and expects a log line.
        if (!contents.isNull()) QVERIFY(writeFileAt(bundleVersionPath(bundle.path()), contents));
        TempWorkingDir work;
        LogCapture log;
        loadBundleVersion(bundle.path());
        QCOMPARE(appVersion(), version);
        QCOMPARE(QByteArray(appVersionStr()), text);
        QCOMPARE(log.contains(QStringLiteral("Version file")), logged);
    }

    void contentsReadBack() {
        BundleVersion version;
        version.version = 3000001;
        version.text = "3.0.1";
        version.module = BuiltModule;
        const std::optional<BundleVersion> back =
            parseBundleVersion(bundleVersionContents(version));
        // Leaves the test on an empty result, before the optional is dereferenced below.
        QVERIFY(back);
        QCOMPARE(back->version, version.version);
        QCOMPARE(back->text, version.text);
        QCOMPARE(back->module, version.module);
    }
};

QTEST_GUILESS_MAIN(VersionTest)
#include "tst_version.moc"
