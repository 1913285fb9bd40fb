// The real program, started in a temporary bundle tree under the minimal platform: the
// maintenance runs, the start and end lines of its log with the exit code, the "ov" link
// registration after an update from an older version, the manual and the automatic road,
// and what the existing start-up already did with the data folder and the arguments.

#include "support/BuiltProgram.h"
#include "support/ProgramBundle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <utime.h>

using namespace TestSupport;

namespace {

// Rewrites the version of the container file at `path` ("ZDF$", version, data, MD5 over the
// data, its size, the version and the magic) as `version`.
bool setContainerVersion(const QString &path, qint32 version) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() < 24 || !bytes.startsWith("ZDF$")) return false;
    const QByteArray data = bytes.mid(8, bytes.size() - 24);
    char le[4];
    qToLittleEndian<qint32>(version, le);
    bytes.replace(4, 4, le, 4);
    char size[4];
    qToLittleEndian<qint32>(data.size(), size);
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(data);
    md5.addData(size, 4);
    md5.addData(le, 4);
    md5.addData("ZDF$", 4);
    bytes.replace(bytes.size() - 16, 16, md5.result());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TESSALY_REQUIRE_BUILT(ProgramBundle::builtProgram(), "the program"); }

    // "-cleanup" and "-fixprevious" anywhere among the arguments: exit 0 at once, no data
    // folder, no log.
    void maintenanceRuns_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("-cleanup") << QStringList{"-cleanup"};
        QTest::newRow("-fixprevious") << QStringList{"-fixprevious"};
        QTest::newRow("after others") << QStringList{"-debug", "-testmode", "-cleanup"};
        QTest::newRow("both") << QStringList{"-fixprevious", "-cleanup"};
    }
    void maintenanceRuns() {
        QFETCH(QStringList, args);
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QVERIFY(bundle.start(args, false));
        QCOMPARE(bundle.finish(), 0);
        QVERIFY(!QDir(bundle.xdgData() + QStringLiteral("/Tessaly")).exists());
        QVERIFY(!QDir(bundle.xdgData() + QStringLiteral("/applications")).exists());
    }

    // A first start: the start lines, the session layer coming up on the manual road, the
    // "ov" link registered (no settings file yet); SIGTERM quits like Quit, and the last line
    // carries the loop's exit code, which is the process's. Then the registration by version.
    void startAndQuit() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QVERIFY(bundle.start());
        QVERIFY2(bundle.waitForLog(QStringLiteral("Application manual login.")),
                 qPrintable(bundle.log()));
        QCOMPARE(bundle.stop(), 0);
        const QString log = bundle.log();
        const QStringList ordered{
            QStringLiteral("Application Info: App started, version 2.2.18, exe dir: ") +
                bundle.root() + QLatin1Char('/'),
            QStringLiteral("Application Info: creation.."),
            QStringLiteral("Application Info: starting app.."),
            QStringLiteral("Application Info: window created.."),
            QStringLiteral("Application Info: showing."),
            QStringLiteral("Application manual login."),
            QStringLiteral("Application Info: Tessaly done, result: 0")};
        int at = 0;
        for (const QString &line : ordered) {
            const int found = log.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral("\n") + log));
            at = found;
        }
        QVERIFY(log.contains(QStringLiteral("App Info: set default handler for 'ov' scheme")));
        const QString entry = bundle.xdgData() + QStringLiteral("/applications/tessaly.desktop");
        QVERIFY(QFile::exists(entry));
        QVERIFY(!QFile::exists(bundle.updaterArgsFile()));

        // The settings file's version decides whether the link handler is registered again:
        // 20218 (this version, written by the first start) no, 20217 yes.
        QVERIFY(QFile::remove(entry));
        QVERIFY(bundle.start());
        QVERIFY(bundle.waitForLog(QStringLiteral("Application Info: showing.")));
        QCOMPARE(bundle.stop(), 0);
        QVERIFY(!QFile::exists(entry));
        const QString settings = bundle.settingsFile();
        QVERIFY(!settings.isEmpty());
        QVERIFY(setContainerVersion(settings, 20217));
        QVERIFY(bundle.start());
        QVERIFY(bundle.waitForLog(QStringLiteral("Application Info: showing.")));
        QCOMPARE(bundle.stop(), 0);
        QVERIFY(QFile::exists(entry));
    }

    // The local 8-bit encoding is UTF-8 whatever the environment says, so a work folder
    // with a non-ASCII name given under the C locale is found and kept.
    void workFolderUnderCLocale() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QTemporaryDir root;
        const QString folder = root.path() + QString::fromUtf8("/d\xc3\xa4t\xc3\xa4/");
        QVERIFY(QDir().mkpath(folder));
        bundle.environment().insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        bundle.environment().insert(QStringLiteral("LANG"), QStringLiteral("C"));
        QVERIFY(bundle.start({QStringLiteral("-workdir"), folder}, false));
        QVERIFY2(bundle.waitForLog(QStringLiteral("Application Info: showing."), folder),
                 qPrintable(bundle.log(folder)));
        QCOMPARE(bundle.stop(), 0);
        QVERIFY(bundle.log(folder).contains(QStringLiteral("Launched with arguments")));
        QVERIFY(!QDir(bundle.xdgData() + QStringLiteral("/Tessaly")).exists());
    }

    // Without "-workdir" the data folder is the XDG one; old log families are cleared at
    // start; a bare token reaches the log only as its length and takes the automatic road.
    void defaultFolderCleanupAndToken() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        const QString folder = bundle.xdgData() + QStringLiteral("/Tessaly/");
        const QString logs = folder + QStringLiteral("DebugLogs/");
        QVERIFY(QDir().mkpath(logs));
        for (int i = 0; i < 11; ++i) {
            const QString path = logs + QStringLiteral("xmpp_old_%1.txt").arg(i);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            utimbuf times;
            times.actime = times.modtime = time(nullptr) - 30 * 24 * 3600;
            QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
        }
        QVERIFY(bundle.start({QStringLiteral("Zm9vYmFyLXNlY3JldA")}, false));
        QVERIFY2(bundle.waitForLog(QStringLiteral("Application auto login."), folder),
                 qPrintable(bundle.log(folder)));
        QCOMPARE(bundle.stop(), 0);
        const QString log = bundle.log(folder);
        QVERIFY2(log.contains(QStringLiteral("<token, 18 characters>")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("Zm9vYmFyLXNlY3JldA")));
        QVERIFY(QDir(logs).entryList({QStringLiteral("xmpp_old_*")}, QDir::Files).isEmpty());
    }

    // A "-workdir" folder that is not found (missing, or a file in its place) is ignored: the
    // program starts on the default data folder, says so on standard error and in its log,
    // and makes nothing at the path given.
    void workFolderNotFound_data() {
        QTest::addColumn<bool>("isFile");
        QTest::newRow("missing") << false;
        QTest::newRow("a file") << true;
    }
    void workFolderNotFound() {
        QFETCH(bool, isFile);
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QTemporaryDir root;
        const QString given = root.path() + QStringLiteral("/given/data");
        if (isFile) {
            QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/given")));
            QFile file(given);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString folder = bundle.xdgData() + QStringLiteral("/Tessaly/");
        QVERIFY(bundle.start({QStringLiteral("-workdir"), given}, false));
        QVERIFY2(bundle.waitForLog(QStringLiteral("Application Info: showing."), folder),
                 qPrintable(bundle.log(folder)));
        QCOMPARE(bundle.stop(), 0);
        const QString line = QStringLiteral("-workdir %1: the folder was not found; the data "
                                            "folder %2 is used instead")
                                 .arg(given, folder);
        QVERIFY2(bundle.standardError().contains(line), qPrintable(bundle.standardError()));
        QVERIFY2(bundle.log(folder).contains(line), qPrintable(bundle.log(folder)));
        QCOMPARE(QFileInfo(given).isFile(), isFile);
        QCOMPARE(QFileInfo::exists(given), isFile);
    }

    // Each argument reaches the log cut to a sane length, with its full length noted.
    void longArgumentsCut() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        const QString huge(100000, QLatin1Char('x'));
        QVERIFY(bundle.start({QStringLiteral("-debug"), huge, huge}));
        QVERIFY(bundle.waitForLog(QStringLiteral("Application Info: showing.")));
        QCOMPARE(bundle.stop(), 0);
        const QStringList lines =
            bundle.log().split(QLatin1Char('\n')).filter(QStringLiteral("Launched with arguments"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() < 2000, qPrintable(lines.first().left(300)));
        QCOMPARE(lines.first().count(QStringLiteral("(100000 characters)")), 2);
        QVERIFY(lines.first().contains(QStringLiteral("-debug")));
    }

    // Standard error is for what a person should read: a start and an end leave nothing there
    // of the toolkit's style argument, the HTTP client's set-up and end, or debug chatter.
    void quietStandardError() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QVERIFY(bundle.start({QStringLiteral("-debug")}));
        QVERIFY(bundle.waitForLog(QStringLiteral("Application Info: showing.")));
        QCOMPARE(bundle.stop(), 0);
        const QString said = bundle.standardError();
        for (const char *noise : {"style override", "OrvoNetWork", "socketReading", "resultCode"})
            QVERIFY2(!said.contains(QLatin1String(noise)), qPrintable(said));
    }

    // A log that cannot be written is said once on standard error; the program still runs.
    void unwritableLogFolder() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QVERIFY(QDir().mkpath(bundle.workdir()));
        QFile blocker(bundle.workdir() + QStringLiteral("DebugLogs")); // a file, not a folder
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(bundle.start());
        // Nothing to read in the log: the settings file shows the start has gone that far.
        QTRY_VERIFY_WITH_TIMEOUT(!bundle.settingsFile().isEmpty(), 120000);
        QCOMPARE(bundle.stop(), 0);
        QCOMPARE(bundle.standardError().count(QStringLiteral("cannot write the debug log")), 1);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
