#include "app/ProcessEntry.h"
#include "app/ReadyUpdate.h"
#include "app/UpdatePackage.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/UpdatePackages.h"

#include "FakeUpdateServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

using namespace TestSupport;

namespace {

const auto Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QList<PackageFile> sampleFiles() {
    return {{QStringLiteral("Semavra.app/Contents/MacOS/Tessaly"), "#!/bin/sh\n", true},
            {QStringLiteral("Semavra.app/Contents/Resources/notes.txt"), "notes", false}};
}

// The version file's expected bytes: version, text length, UTF-32LE text.
QByteArray versionFile(quint32 version, const QString &text) {
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(version, bytes.data());
    qToLittleEndian<qint32>(text.size() * 4, bytes.data() + 4);
    for (const QChar c : text) {
        char unit[4];
        qToLittleEndian<quint32>(c.unicode(), unit);
        bytes.append(unit, 4);
    }
    return bytes;
}

} // namespace

class UpdateTest : public QObject {
    Q_OBJECT

    RsaKeyFiles _key;
    RsaKeyFiles _otherKey;

    // Runs a test-mode downloader over a local package; whether it reported ready.
    bool unpackLocal(const QString &package) {
        FakeUpdateServices services;
        services.start(QString(), package);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(services.ended(), 30000); }();
        QTest::qWait(20);
        return services.readyCount == 1 && services.failedCount == 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(_key.generate());
        QVERIFY(_otherKey.generate());
        cSetTestMode(true);
    }
    void init() { UpdateKey::set(_key.publicPem()); }

    // Every refused package is refused with its line, and the update folder is gone.
    void refused_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("line");
        const QByteArray good = writeFileList(20219, sampleFiles());
        QVERIFY(!good.isEmpty());
        const QByteArray package = makePackage(good, _key);
        QVERIFY(!package.isEmpty());
        QTest::newRow("header only")
            << package.left(152) << "Update Error: bad compressed size: 152";
        QTest::newRow("one byte after 148 changed")
            << QByteArray(package).replace(150, 1, "\x7f") << "bad SHA1 hash of update file!";
        QByteArray badDigest = package;
        badDigest[130] = char(badDigest[130] ^ 1);
        QTest::newRow("digest") << badDigest << "bad SHA1 hash";
        QByteArray badSignature = package;
        badSignature[5] = char(badSignature[5] ^ 1);
        QTest::newRow("signature") << badSignature << "bad RSA signature of update file!";
        QTest::newRow("another key") << makePackage(good, _otherKey) << "bad RSA signature";
        QTest::newRow("unpacked size + 1")
            << makePackage(good, _key, 1) << "bytes free left in _out of";
        QTest::newRow("unpacked size - 1")
            << makePackage(good, _key, -1) << "Error in decompression";
        QTest::newRow("version 20218")
            << makePackage(writeFileList(20218, sampleFiles()), _key)
            << "downloaded version 20218 is not greater, than mine 20218";
        QTest::newRow("version with top bit")
            << makePackage(writeFileList(0x80000000U, sampleFiles()), _key)
            << "downloaded version 2147483648 is not greater, than mine 20218";
        QTest::newRow("count 0") << makePackage(writeFileList(20219, sampleFiles(), 0), _key)
                                 << "update is empty!";
        QTest::newRow("count beyond the records")
            << makePackage(writeFileList(20219, sampleFiles(), 3), _key)
            << "cant read file from downloaded stream, status: 1";
        QTest::newRow("size word differs")
            << makePackage(writeFileList(20219, {{QStringLiteral("a"), "abc", false, 4}}), _key)
            << "bad file size 4 not matching data size 3";
        // The bundle's version file names the platform and the version the package is for.
        const QString versionName = QStringLiteral("Semavra.app/Contents/Resources/version");
        const QByteArray otherModule = QByteArray(BuiltModule) == "mac" ? "linux" : "mac";
        QTest::newRow("version file of another platform")
            << makePackage(writeFileList(20219, {{versionName, "20219 2.2.19 " + otherModule}}),
                           _key)
            << QStringLiteral("the update is for the platform '%1', not '%2'")
                   .arg(QString::fromLatin1(otherModule), QLatin1String(BuiltModule));
        QTest::newRow("version file of another version")
            << makePackage(
                   writeFileList(20219, {{versionName, "20220 2.2.20 " + QByteArray(BuiltModule)}}),
                   _key)
            << "the update's version file names 20220, its list 20219";
        QTest::newRow("version file not a version line")
            << makePackage(writeFileList(20219, {{versionName, "2.2.19"}}), _key)
            << "the update's version file is not a version line";
        for (const char *name : {"/a", "../a", "a/../../b", "a//b", "./a", "../../../escaped"}) {
            QTest::newRow(qPrintable(QStringLiteral("name %1").arg(QLatin1String(name))))
                << makePackage(writeFileList(20219, {{QString::fromLatin1(name), "x", false}}),
                               _key)
                << QStringLiteral("bad file name '%1'").arg(QLatin1String(name));
        }
    }
    void refused() {
        QFETCH(QByteArray, package);
        QFETCH(QString, line);
        QVERIFY(!package.isEmpty());
        TempWorkingDir work;
        LogCapture log;
        // A waiting update is lost too: unpacking starts by clearing it.
        QVERIFY(writeFileAt(work.path() + QStringLiteral("zupdates/temp/ready"), "1"));
        const QString path = work.path() + QStringLiteral("chosen.pkg");
        QVERIFY(writeFileAt(path, package));
        QVERIFY(!unpackLocal(path));
        QVERIFY2(log.contains(line), qPrintable(log.text()));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("zupdates")));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("../escaped")));
    }

    void noKey() {
        UpdateKey::set(QByteArray());
        TempWorkingDir work;
        LogCapture log;
        const QString path = work.path() + QStringLiteral("chosen.pkg");
        QVERIFY(writeFileAt(path, makePackage(writeFileList(20219, sampleFiles()), _key)));
        QVERIFY(!unpackLocal(path));
        QVERIFY(log.contains(QStringLiteral("Update Error: cant read public rsa key!")));
    }

    void unpacked_data() {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("20219") << 20219U << "0.20.219";
        QTest::newRow("three million") << 3000000U << "3.0";
    }
    void unpacked() {
        QFETCH(quint32, version);
        QFETCH(QString, text);
        TempWorkingDir work;
        const QString path = work.path() + QStringLiteral("chosen.pkg");
        QVERIFY(writeFileAt(path, makePackage(writeFileList(version, sampleFiles()), _key)));
        QVERIFY(unpackLocal(path));
        const QString temp = work.path() + QStringLiteral("zupdates/temp/");
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(readFileBytes(temp + QStringLiteral("ready")), QByteArray("1"));
        QCOMPARE(readFileBytes(temp + QStringLiteral("zdata/version")), versionFile(version, text));
        const QString program = temp + QStringLiteral("Semavra.app/Contents/MacOS/Tessaly");
        QCOMPARE(readFileBytes(program), QByteArray("#!/bin/sh\n"));
        const auto all = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QCOMPARE(QFile(program).permissions() & all, all);
        QCOMPARE(
            QFile(temp + QStringLiteral("Semavra.app/Contents/Resources/notes.txt")).permissions() &
                all,
            QFileDevice::Permissions());
    }

    // The waiting update is checked, and its Updater (or the bundle's) is put in place.
    void checkReady_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("folderKept");
        QTest::addColumn<QByteArray>("bundleUpdater"); // the bundle's Updater afterwards
        QTest::newRow("package still downloading")
            << "package" << false << true << QByteArray("old");
        QTest::newRow("interrupted unpack") << "temp" << false << false << QByteArray("old");
        QTest::newRow("older ready folder") << "oldready" << false << false << QByteArray("old");
        QTest::newRow("no version file") << "marker" << false << false << QByteArray("old");
        QTest::newRow("short version file")
            << "marker,short" << false << false << QByteArray("old");
        QTest::newRow("version 20218") << "marker,v20218" << false << false << QByteArray("old");
        QTest::newRow("update's Updater")
            << "marker,v20219,updater" << true << true << QByteArray("new");
        QTest::newRow("bundle's Updater") << "marker,v20219" << true << true << QByteArray("old");
        QTest::newRow("no Updater at all")
            << "marker,v20219,nobundleupdater" << false << false << QByteArray();
    }
    void checkReady() {
        QFETCH(QString, setup);
        QFETCH(bool, result);
        QFETCH(bool, folderKept);
        QFETCH(QByteArray, bundleUpdater);
        TempWorkingDir work;
        LogCapture log;
        const QStringList steps = setup.split(QLatin1Char(','));
        const QString w = work.path();
        const QString temp = w + QStringLiteral("zupdates/temp/");
        cSetExeDir(w + QStringLiteral("inst/"));
        cSetExeName(QStringLiteral("Tessaly.app"));
        const QString updater = w + QStringLiteral("inst/Tessaly.app/Contents/Frameworks/Updater");
        if (!steps.contains(QStringLiteral("nobundleupdater")))
            QVERIFY(writeFileAt(updater, "old", Executable));
        if (steps.contains(QStringLiteral("package")))
            QVERIFY(writeFileAt(w + QStringLiteral("zupdates/pkg"), "x"));
        if (steps.contains(QStringLiteral("temp"))) QVERIFY(QDir().mkpath(temp));
        if (steps.contains(QStringLiteral("oldready")))
            QVERIFY(QDir().mkpath(w + QStringLiteral("zupdates/ready")));
        if (steps.contains(QStringLiteral("marker")))
            QVERIFY(writeFileAt(temp + QStringLiteral("ready"), "1"));
        if (steps.contains(QStringLiteral("short")))
            QVERIFY(writeFileAt(temp + QStringLiteral("zdata/version"), "ab"));
        if (steps.contains(QStringLiteral("v20218")))
            QVERIFY(writeFileAt(temp + QStringLiteral("zdata/version"),
                                versionFile(20218, "0.20.218")));
        if (steps.contains(QStringLiteral("v20219"))) {
            QVERIFY(writeFileAt(temp + QStringLiteral("zdata/version"),
                                versionFile(20219, "0.20.219")));
            QVERIFY(QDir().mkpath(temp + QStringLiteral("Semavra.app/Contents/Frameworks")));
        }
        if (steps.contains(QStringLiteral("updater"))) {
            QVERIFY(writeFileAt(temp + QStringLiteral("Semavra.app/Contents/Frameworks/Updater"),
                                "new", Executable));
        }
        QCOMPARE(checkReadyUpdate(), result);
        QCOMPARE(QFileInfo::exists(w + QStringLiteral("zupdates")), folderKept);
        QCOMPARE(readFileBytes(updater), bundleUpdater);
        if (result) {
            QVERIFY(QFileInfo(updater).isExecutable());
            QVERIFY(!QFileInfo::exists(temp +
                                       QStringLiteral("Semavra.app/Contents/Frameworks/Updater")));
        }
        if (steps.contains(QStringLiteral("v20218"))) {
            QVERIFY(log.contains(
                QStringLiteral("Update Error: cant install version 20218 having version 20218")));
        }
    }

    void updaterArgs_data() {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("flags");    // settings turned on
        QTest::addColumn<QString>("expected"); // after "-workpath W -procid P"
        QTest::newRow("install") << true << ""
                                 << "-debug";
        QTest::newRow("restart") << false << ""
                                 << "-noupdate -debug";
        QTest::newRow("all set") << false << "settings,autostart,testmode,cleardata"
                                 << "-tosettings -noupdate -autostart -debug -testmode -cleardata";
    }
    void updaterArgs() {
        QFETCH(bool, install);
        QFETCH(QString, flags);
        QFETCH(QString, expected);
        TempWorkingDir work;
        cSetRestartingToSettings(flags.contains(QStringLiteral("settings")));
        cSetFromAutoStart(flags.contains(QStringLiteral("autostart")));
        cSetTestMode(flags.contains(QStringLiteral("testmode")));
        cSetClearData(flags.contains(QStringLiteral("cleardata")));
        const QStringList args = updaterArguments(install);
        cSetRestartingToSettings(false);
        cSetFromAutoStart(false);
        cSetTestMode(true);
        cSetClearData(false);
        QCOMPARE(args.mid(0, 4),
                 (QStringList{QStringLiteral("-workpath"), work.path(), QStringLiteral("-procid"),
                              QString::number(QCoreApplication::applicationPid())}));
        QCOMPARE(args.mid(4).join(QLatin1Char(' ')), expected);
    }

    // The Updater is started with its argument list; a missing one is false, and an install
    // that cannot start deletes the unpacked update.
    void launchUpdater() {
        TempWorkingDir work;
        const QString bundle = work.path() + QStringLiteral("inst/Tessaly.app");
        psSetMainBundlePath(bundle);
        LogCapture log;
        QVERIFY(writeFileAt(work.path() + QStringLiteral("zupdates/temp/ready"), "1"));
        psExecUpdater();
        QVERIFY(log.contains(QStringLiteral("Task not launched while executing ")));
        QVERIFY(log.contains(QStringLiteral("psExecUpdater failed")));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("zupdates/temp")));

        const QString record = work.path() + QStringLiteral("argv");
        QVERIFY(writeFileAt(bundle + QStringLiteral("/Contents/Frameworks/Updater"),
                            "#!/bin/sh\necho \"$*\" > '" + QFile::encodeName(record) + "'\n",
                            Executable));
        cSetTestMode(false);
        const bool launched = _execUpdater(false);
        cSetTestMode(true);
        QVERIFY(launched);
        QTRY_VERIFY(!readFileBytes(record).isEmpty());
        QCOMPARE(QString::fromUtf8(readFileBytes(record)).trimmed(),
                 QStringLiteral("-workpath %1 -procid %2 -noupdate -debug")
                     .arg(work.path())
                     .arg(QCoreApplication::applicationPid()));
        psSetMainBundlePath(QString());
    }

    // After the loop: installing wins over a plain restart; neither starts nothing.
    void handOffAtQuit_data() {
        QTest::addColumn<bool>("install");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("launch");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("args"); // after "-workpath W -procid P"
        using Launch = ProcessEntry::UpdaterLaunch;
        QTest::newRow("install") << true << false << int(Launch::Install)
                                 << "executing updater to install update.."
                                 << "-debug";
        QTest::newRow("install and restart")
            << true << true << int(Launch::Install) << "executing updater to install update.."
            << "-debug";
        QTest::newRow("restart") << false << true << int(Launch::Restart)
                                 << "executing App, because of restart.."
                                 << "-noupdate -debug";
        QTest::newRow("neither") << false << false << int(Launch::None) << ""
                                 << "";
    }
    void handOffAtQuit() {
        QFETCH(bool, install);
        QFETCH(bool, restart);
        QFETCH(int, launch);
        QFETCH(QString, line);
        QFETCH(QString, args);
        TempWorkingDir work;
        const QString bundle = work.path() + QStringLiteral("inst/Tessaly.app");
        psSetMainBundlePath(bundle);
        const QString record = work.path() + QStringLiteral("argv");
        QVERIFY(writeFileAt(bundle + QStringLiteral("/Contents/Frameworks/Updater"),
                            "#!/bin/sh\necho \"$*\" > '" + QFile::encodeName(record) + "'\n",
                            Executable));
        cSetRestartingUpdate(install);
        cSetRestarting(restart);
        cSetTestMode(false);
        LogCapture log;
        const int launched = int(ProcessEntry::launchUpdater());
        cSetTestMode(true);
        cSetRestartingUpdate(false);
        cSetRestarting(false);
        psSetMainBundlePath(QString());
        QCOMPARE(launched, launch);
        if (line.isEmpty()) {
            QVERIFY(!log.contains(QStringLiteral("Application Info: executing")));
            return;
        }
        QVERIFY(log.contains(QStringLiteral("Application Info: ") + line));
        QTRY_VERIFY(!readFileBytes(record).isEmpty());
        QCOMPARE(QString::fromUtf8(readFileBytes(record)).trimmed(),
                 QStringLiteral("-workpath %1 -procid %2 ")
                         .arg(work.path())
                         .arg(QCoreApplication::applicationPid()) +
                     args);
    }
};

QTEST_GUILESS_MAIN(UpdateTest)
#include "tst_update.moc"
