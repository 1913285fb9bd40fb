#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/BuiltProgram.h"
#include "support/FileBytes.h"
#include "support/TestSupport.h"

using TestSupport::readFileBytes;
using TestSupport::writeFileAt;

namespace {

QString builtUpdater() {
    return TestSupport::binaryDir() + QStringLiteral("/Tessaly.app/Contents/Frameworks/Updater");
}

const auto Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup;

// A fake main program: appends its mark and arguments to the record file.
QByteArray fakeProgram(const QString &record, const QByteArray &mark) {
    return "#!/bin/sh\necho \"" + mark + " $*\" >> '" + QFile::encodeName(record) + "'\n";
}

// <root>/inst/Tessaly.app with the fake program and a copy of the Updater; the work folder
// <root>/work/.
struct Bundle {
    QTemporaryDir root;
    QString bundle, work, record, updater;

    Bundle() {
        bundle = root.path() + QStringLiteral("/inst/Tessaly.app");
        work = root.path() + QStringLiteral("/work/");
        record = root.path() + QStringLiteral("/launches");
        updater = bundle + QStringLiteral("/Contents/Frameworks/Updater");
    }
    bool make() {
        return QDir().mkpath(work) && QDir().mkpath(QFileInfo(updater).absolutePath()) &&
               QFile::copy(builtUpdater(), updater) &&
               writeFileAt(bundle + QStringLiteral("/Contents/MacOS/Tessaly"),
                           fakeProgram(record, "old"), Executable) &&
               writeFileAt(bundle + QStringLiteral("/Contents/Resources/kept.txt"), "kept") &&
               writeFileAt(bundle + QStringLiteral("/Contents/Resources/changed.txt"), "before");
    }
    // Runs the Updater to its end; its exit code, or -1.
    int run(const QStringList &args, const QString &program = QString()) {
        QProcess process;
        process.start(program.isEmpty() ? updater : program, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }
    // The relaunch's record line, once it is written.
    QString launched() {
        QElapsedTimer timer;
        timer.start();
        while (readFileBytes(record).isEmpty() && timer.elapsed() < 30000) QTest::qWait(20);
        return QString::fromUtf8(readFileBytes(record)).trimmed();
    }
    QString log() {
        const QStringList logs = QDir(work + QStringLiteral("DebugLogs")).entryList(QDir::Files);
        return logs.size() == 1 ? QString::fromUtf8(readFileBytes(
                                      work + QStringLiteral("DebugLogs/") + logs.first()))
                                : QString();
    }
    // An unpacked update under "zupdates/<source>" whose top folder is `top`.
    bool makeUpdate(const QString &source = QStringLiteral("temp"),
                    const QString &top = QStringLiteral("Semavra.app")) {
        const QString base = work + QStringLiteral("zupdates/") + source + QLatin1Char('/');
        return (source != QLatin1String("temp") ||
                writeFileAt(base + QStringLiteral("ready"), "1")) &&
               writeFileAt(base + QStringLiteral("zdata/version"), "1234") &&
               writeFileAt(base + top + QStringLiteral("/Contents/MacOS/Tessaly"),
                           fakeProgram(record, "new"), Executable) &&
               writeFileAt(base + top + QStringLiteral("/Contents/Resources/changed.txt"),
                           "after") &&
               writeFileAt(base + top + QStringLiteral("/Contents/Resources/new/added.txt"),
                           "added");
    }
};

} // namespace

class UpdaterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TESSALY_REQUIRE_BUILT(builtUpdater(), "the Updater"); }

    // Outside a bundle the Updater touches nothing and starts nothing.
    void outsideBundle() {
        Bundle b;
        QVERIFY(b.make() && b.makeUpdate());
        const QString plain = b.root.path() + QStringLiteral("/plain/Updater");
        QVERIFY(QDir().mkpath(QFileInfo(plain).absolutePath()));
        QVERIFY(QFile::copy(builtUpdater(), plain));
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-debug"),
                        QStringLiteral("-cleardata")},
                       plain),
                 255);
        QVERIFY(QFile::exists(b.work + QStringLiteral("zupdates/temp/ready")));
        QVERIFY(!QDir(b.work + QStringLiteral("DebugLogs")).exists());
        QVERIFY(readFileBytes(b.record).isEmpty());
    }

    void relaunchArguments_data() {
        QTest::addColumn<QStringList>("args"); // "W" stands for the work folder
        // The program comes back on the data folder it ran on.
        QTest::addColumn<QString>("launched");
        QTest::newRow("plain restart")
            << QStringList{"-workpath", "W", "-noupdate"} << "old -noupdate -workdir W";
        QTest::newRow("every flag, in relaunch order, -key kept, -cleardata dropped")
            << QStringList{"-workpath",    "W",         "-key",       "k 1",
                           "-noupdate",    "-testmode", "-autostart", "-cleardata",
                           "-startintray", "-debug",    "-tosettings"}
            << "old -noupdate -workdir W -tosettings -debug -startintray -testmode -autostart -key "
               "k 1";
        QTest::newRow("a non-number process id is no wait")
            << QStringList{"-procid", "abc", "-workpath", "W", "-noupdate"}
            << "old -noupdate -workdir W";
        QTest::newRow("later option wins")
            << QStringList{"-workpath", "elsewhere", "-key", "a",        "-workpath",
                           "W",         "-key",      "b",    "-noupdate"}
            << "old -noupdate -workdir W -key b";
        QTest::newRow("trailing value option sets nothing")
            << QStringList{"-workpath", "W", "-noupdate", "-key"} << "old -noupdate -workdir W";
    }
    void relaunchArguments() {
        QFETCH(QStringList, args);
        Bundle b;
        QVERIFY(b.make());
        QVERIFY(QDir().mkpath(b.work + QStringLiteral("zdata")));
        for (QString &arg : args) {
            if (arg == QLatin1String("W")) arg = b.work;
        }
        QCOMPARE(b.run(args), 0);
        QFETCH(QString, launched);
        QCOMPARE(b.launched(), launched.replace(QStringLiteral(" W"), QLatin1Char(' ') + b.work));
        // "-cleardata" clears the data folder even without an update.
        QCOMPARE(QDir(b.work + QStringLiteral("zdata")).exists(),
                 !args.contains(QStringLiteral("-cleardata")));
    }

    // A trailing "-workpath" leaves the working folder at the bundle's folder.
    void trailingWorkpath() {
        Bundle b;
        QVERIFY(b.make());
        QCOMPARE(b.run({QStringLiteral("-noupdate"), QStringLiteral("-debug"),
                        QStringLiteral("-workpath")}),
                 0);
        // No folder was given, so the program starts on its own default one.
        QCOMPARE(b.launched(), QStringLiteral("old -noupdate -debug"));
        QCOMPARE(
            QDir(b.root.path() + QStringLiteral("/inst/DebugLogs")).entryList(QDir::Files).size(),
            1);
    }

    // The update is copied over the bundle (modes kept, other files left alone), the update
    // folders are removed, and the new program is the one started.
    void copiesUpdate_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("ready marker: temp") << "temp";
        QTest::newRow("no marker: ready") << "ready";
    }
    void copiesUpdate() {
        QFETCH(QString, source);
        Bundle b;
        QVERIFY(b.make() && b.makeUpdate(source));
        if (source == QLatin1String("ready"))
            QVERIFY(QDir().mkpath(b.work + QStringLiteral("zupdates/temp")));
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-debug")}), 0);
        QCOMPARE(b.launched(),
                 QStringLiteral("new -noupdate -workdir ") + b.work + QStringLiteral(" -debug"));
        const QString resources = b.bundle + QStringLiteral("/Contents/Resources/");
        QCOMPARE(readFileBytes(resources + QStringLiteral("kept.txt")), QByteArray("kept"));
        QCOMPARE(readFileBytes(resources + QStringLiteral("changed.txt")), QByteArray("after"));
        QCOMPARE(readFileBytes(resources + QStringLiteral("new/added.txt")), QByteArray("added"));
        QVERIFY(QFileInfo(b.bundle + QStringLiteral("/Contents/MacOS/Tessaly")).isExecutable());
        QVERIFY(!QFile::exists(b.bundle + QStringLiteral("/ready")));
        QVERIFY(!QFile::exists(b.bundle + QStringLiteral("/zdata")));
        QVERIFY(!QDir(b.work + QStringLiteral("zupdates")).exists());
        const QString log = b.log();
        QVERIFY2(log.contains(QStringLiteral("Skipping not app file ") + b.work +
                              QStringLiteral("zupdates/") + source + QStringLiteral("/zdata")),
                 qPrintable(log));
    }

    // Only the fixed top name followed by "/" or nothing is copied; links are not followed.
    void otherTopNamesAndLinks() {
        Bundle b;
        QVERIFY(b.make() && b.makeUpdate(QStringLiteral("temp"), QStringLiteral("Semavra.appX")));
        QVERIFY(QDir().mkpath(b.work + QStringLiteral("zupdates/temp/Semavra.app/Contents")));
        const QString outside = b.root.path() + QStringLiteral("/outside");
        QVERIFY(writeFileAt(outside + QStringLiteral("/secret.txt"), "secret"));
        QVERIFY(QFile::link(outside,
                            b.work + QStringLiteral("zupdates/temp/Semavra.app/Contents/Linked")));
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work}), 0);
        QCOMPARE(b.launched(), QStringLiteral("old -noupdate -workdir ") + b.work);
        QCOMPARE(readFileBytes(b.bundle + QStringLiteral("/Contents/Resources/changed.txt")),
                 QByteArray("before"));
        QVERIFY(!QFileInfo::exists(b.bundle + QStringLiteral("/Contents/Linked")));
        QVERIFY(!QFileInfo(b.bundle + QStringLiteral("/Contents/Linked")).isSymLink());
        QVERIFY(!QDir(b.work + QStringLiteral("zupdates")).exists());
        QCOMPARE(readFileBytes(outside + QStringLiteral("/secret.txt")), QByteArray("secret"));
    }

    // A copy that fails half way puts back what it replaced and removes what it added.
    void failedCopyRestores() {
        Bundle b;
        QVERIFY(b.make() && b.makeUpdate());
        // Where the update has a file, the bundle has a folder: that entry cannot be written.
        QVERIFY(writeFileAt(b.work + QStringLiteral("zupdates/temp/Semavra.app/Contents/Blocked"),
                            "x"));
        QVERIFY(QDir().mkpath(b.bundle + QStringLiteral("/Contents/Blocked")));
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-debug")}), 0);
        QCOMPARE(b.launched(),
                 QStringLiteral("old -noupdate -workdir ") + b.work + QStringLiteral(" -debug"));
        QCOMPARE(readFileBytes(b.bundle + QStringLiteral("/Contents/Resources/changed.txt")),
                 QByteArray("before"));
        QVERIFY(!QFileInfo::exists(b.bundle + QStringLiteral("/Contents/Resources/new")));
        QVERIFY(QFileInfo(b.bundle + QStringLiteral("/Contents/MacOS/Tessaly")).isExecutable());
        QVERIFY(QDir(b.bundle).entryList(QDir::Files | QDir::Hidden).isEmpty() ||
                !QDir(b.bundle).entryList().join(' ').contains(QStringLiteral("updater-")));
        QVERIFY(b.log().contains(QStringLiteral("Failed to edit file ") + b.bundle +
                                 QStringLiteral("/Contents/Blocked")));
        QVERIFY(!QDir(b.work + QStringLiteral("zupdates")).exists());
    }

    // A program that cannot be started: exit code 255 after the log line.
    void launchFailure() {
        Bundle b;
        QVERIFY(b.make());
        QVERIFY(QFile::remove(b.bundle + QStringLiteral("/Contents/MacOS/Tessaly")));
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-debug"),
                        QStringLiteral("-noupdate")}),
                 255);
        QVERIFY(b.log().contains(QStringLiteral("Could not run application, error: ")));
    }

    // The log is written only in debug mode, named after the start time; its first line
    // holds every argument.
    void debugLog() {
        Bundle b;
        QVERIFY(b.make());
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-noupdate")}), 0);
        QVERIFY(!QDir(b.work + QStringLiteral("DebugLogs")).exists());
        QCOMPARE(b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-noupdate"),
                        QStringLiteral("-debug"), QStringLiteral("-tosettings")}),
                 0);
        const QStringList logs = QDir(b.work + QStringLiteral("DebugLogs")).entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_upd\\.txt$"))
                     .match(logs.first())
                     .hasMatch(),
                 qPrintable(logs.first()));
        const QStringList lines = b.log().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Arguments: '%1' '-workpath' '%2' '-noupdate' "
                                               "'-debug' '-tosettings'..")
                                    .arg(b.updater, b.work));
        QCOMPARE(lines.at(1), QStringLiteral("To Settings!"));
    }

    // A process that ignores the request to end is killed after the wait; one that has
    // ended but is not reaped yet (a zombie) counts as gone.
    void waitsForOldProcess_data() {
        QTest::addColumn<bool>("stubborn");
        QTest::newRow("ignores SIGTERM") << true;
        QTest::newRow("zombie") << false;
    }
    void waitsForOldProcess() {
        QFETCH(bool, stubborn);
        Bundle b;
        QVERIFY(b.make());
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (stubborn) {
                signal(SIGTERM, SIG_IGN);
                for (;;) pause();
            }
            _exit(0);
        }
        const int code =
            b.run({QStringLiteral("-workpath"), b.work, QStringLiteral("-procid"),
                   QString::number(child), QStringLiteral("-noupdate"), QStringLiteral("-debug")});
        if (stubborn) kill(child, SIGKILL); // in case the Updater did not
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QCOMPARE(code, 0);
        QCOMPARE(b.log().contains(QStringLiteral("Killing process")), stubborn);
        if (stubborn) {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGKILL);
        } else {
            QVERIFY(WIFEXITED(status));
        }
    }
};

QTEST_GUILESS_MAIN(UpdaterTest)
#include "tst_updater.moc"
