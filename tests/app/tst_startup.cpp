#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <utime.h>

#include "support/TestSupport.h"

namespace {

QString programPath() {
    return TestSupport::binaryDir() + QStringLiteral("/Tessaly.app/Contents/MacOS/Tessaly");
}

struct Run {
    int exitCode = -1;
    QString log; // every debug-log file of the folder, concatenated
    QString standardError;
};

Run runProgram(const QStringList &args, const QProcessEnvironment &env, const QString &logFolder) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(programPath(), args);
    Run run;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = program.exitCode();
    run.standardError = QString::fromLocal8Bit(program.readAllStandardError());
    for (const QString &name :
         QDir(logFolder).entryList({QStringLiteral("log_*.txt")}, QDir::Files)) {
        QFile file(logFolder + name);
        if (file.open(QIODevice::ReadOnly)) run.log += QString::fromUtf8(file.readAll());
    }
    return run;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QFile::exists(programPath())) QSKIP("the program is not built");
    }

    // The local 8-bit encoding is UTF-8 whatever the environment says, so a work folder
    // with a non-ASCII name given under the C locale is found and kept.
    void workFolderUnderCLocale() {
        QTemporaryDir root;
        const QString folder = root.path() + QString::fromUtf8("/d\xc3\xa4t\xc3\xa4");
        QVERIFY(QDir().mkpath(folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/xdg"));
        const Run run = runProgram({QStringLiteral("-workdir"), folder}, env,
                                   folder + QStringLiteral("/DebugLogs/"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.log.contains(QStringLiteral("Launched with arguments")), qPrintable(run.log));
        QVERIFY(!QDir(root.path() + QStringLiteral("/xdg")).exists());
    }

    // Without "-workdir" the data folder is the XDG one; old log families are cleared at
    // start, and a bare token reaches the log only as its length.
    void defaultFolderCleanupAndToken() {
        QTemporaryDir root;
        const QString logs = root.path() + QStringLiteral("/Tessaly/DebugLogs/");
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path());
        const Run run = runProgram({QStringLiteral("Zm9vYmFyLXNlY3JldA")}, env, logs);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.log.contains(QStringLiteral("<token, 18 characters>")), qPrintable(run.log));
        QVERIFY(!run.log.contains(QStringLiteral("Zm9vYmFyLXNlY3JldA")));
        QVERIFY(QDir(logs).entryList({QStringLiteral("xmpp_*")}, QDir::Files).isEmpty());
    }

    // "-cleanup" and "-fixprevious" have nothing to do on this platform: exit 0, no data
    // folder made.
    void cleanupAndFixPrevious_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-cleanup") << QStringLiteral("-cleanup");
        QTest::newRow("-fixprevious") << QStringLiteral("-fixprevious");
    }
    void cleanupAndFixPrevious() {
        QFETCH(QString, option);
        QTemporaryDir root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path());
        const Run run =
            runProgram({option}, env, root.path() + QStringLiteral("/Tessaly/DebugLogs/"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QDir(root.path() + QStringLiteral("/Tessaly")).exists());
    }

    // A "-workdir" that names no folder is said on standard error and in the log of the data
    // folder that is used instead.
    void refusedWorkFolder_data() {
        QTest::addColumn<bool>("isFile");
        QTest::newRow("missing") << false;
        QTest::newRow("a file") << true;
    }
    void refusedWorkFolder() {
        QFETCH(bool, isFile);
        QTemporaryDir root;
        const QString given = root.path() + QStringLiteral("/given");
        if (isFile) {
            QFile file(given);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path());
        const Run run = runProgram({QStringLiteral("-workdir"), given}, env,
                                   root.path() + QStringLiteral("/Tessaly/DebugLogs/"));
        QCOMPARE(run.exitCode, 0);
        const QString said = QStringLiteral("-workdir %1 is not an existing folder").arg(given);
        QVERIFY2(run.standardError.contains(said), qPrintable(run.standardError));
        QVERIFY2(run.log.contains(said), qPrintable(run.log));
    }

    // Each argument reaches the log cut to a sane length, with its full length noted.
    void longArgumentsCut() {
        QTemporaryDir root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path());
        const QString huge(100000, QLatin1Char('x'));
        const Run run = runProgram({QStringLiteral("-debug"), huge, huge}, env,
                                   root.path() + QStringLiteral("/Tessaly/DebugLogs/"));
        QCOMPARE(run.exitCode, 0);
        const QStringList lines =
            run.log.split(QLatin1Char('\n')).filter(QStringLiteral("Launched with arguments"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() < 2000, qPrintable(lines.first().left(300)));
        QCOMPARE(lines.first().count(QStringLiteral("(100000 characters)")), 2);
        QVERIFY(lines.first().contains(QStringLiteral("-debug")));
    }

    // A log that cannot be written is said once on standard error; the program still runs.
    void unwritableLogFolder() {
        QTemporaryDir root;
        const QString work = root.path() + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(work));
        QFile blocker(work + QStringLiteral("/DebugLogs")); // a file where the folder would be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path());
        const Run run = runProgram({QStringLiteral("-workdir"), work}, env, work);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError.count(QStringLiteral("cannot write the debug log")), 1);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
