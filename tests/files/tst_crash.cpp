/*
 * Starts the crash helper as a child process in a temporary folder and judges it by its exit
 * state, its printed counter and the dump files it leaves. A child is needed because the crashes
 * are real and end the process. Running the helper again in the same folder plays the next start
 * of the program, which finds the dump of the first. The second test passes the dump's addresses
 * to addr2line to see that they lead back to the crashing code.
 */
#include "files/TessalyCrash.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The defaults describe a helper that did not finish in time: not crashed, yet with a code that is
// neither 0 nor a signal, so checks for a crash and for a clean exit both fail.
struct Run {
    bool crashed = false;
    int code = -1; // exit code, or the signal that ended it
    QByteArray output;
};

Run runHelper(const QString &workDir, const QString &mode) {
    QProcess process;
    // A bare access token may be an argument of the program; a dump must not carry it.
    process.start(QStringLiteral(TESSALY_CRASH_HELPER),
                  {workDir, mode, QStringLiteral("tokenSECRET0123456789")});
    Run run;
    if (!process.waitForFinished(60000)) return run;
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    // After a crash Qt on Unix gives the signal number here, which is why the tests can compare it
    // with SIGSEGV and the like.
    run.code = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

// Lists both the dump folder and its completed subfolder, hidden files included, so a temporary
// file left in either raises the count above one.
QFileInfoList dumpFolderFiles(const QString &workDir) {
    QFileInfoList all;
    QDir dumps(workDir + QStringLiteral("/zdata/dumps"));
    for (const QFileInfo &info : dumps.entryInfoList(QDir::Files | QDir::Hidden)) all << info;
    QDir completed(dumps.filePath(QStringLiteral("completed")));
    for (const QFileInfo &info : completed.entryInfoList(QDir::Files | QDir::Hidden)) all << info;
    return all;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    void crashes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGSEGV") << "segv" << SIGSEGV;
        QTest::newRow("SIGBUS") << "bus" << SIGBUS;
        QTest::newRow("SIGFPE") << "fpe" << SIGFPE;
        QTest::newRow("SIGILL") << "ill" << SIGILL;
        QTest::newRow("SIGABRT") << "abrt" << SIGABRT;
        // The stack is used up when this signal arrives, so a handler can write the dump only if
        // it runs on another stack.
        QTest::newRow("stack overflow") << "overflow" << SIGSEGV;
    }
    // Each crash leaves one finished dump and no temporary file, the process still ends by
    // its signal, and the next start counts the dump.
    void crashes() {
        QFETCH(QString, mode);
        QFETCH(int, sig);
        QTemporaryDir dir;
        const Run crash = runHelper(dir.path(), mode);
        QVERIFY2(crash.crashed, crash.output.constData());
        QCOMPARE(crash.code, sig);
        // The helper prints this before it crashes; in a new folder there is no dump to count yet.
        QCOMPARE(crash.output, QByteArray("count none\n"));

        const QFileInfoList files = dumpFolderFiles(dir.path());
        QCOMPARE(files.size(), 1);
        const QFileInfo dump = files.first();
        QCOMPARE(dump.absolutePath(), QDir(dir.path()).filePath("zdata/dumps/completed"));
        // The anchors cover the whole name: \z, unlike $, does not accept a line break at the end.
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"
                                                  "\\.dmp\\z"))
                    .match(dump.fileName())
                    .hasMatch());
        const QByteArray text = readAll(dump.absoluteFilePath());
        QVERIFY(text.startsWith("TSDUMP 1\nsignal " + QByteArray::number(sig) + "\n"));
        QVERIFY(text.contains("\nplatForm mac\n"));
        QVERIFY(text.contains("\nversion 2.2.18\n"));
        QVERIFY(text.contains("\nframe 0x"));
        QVERIFY(text.endsWith("\nend\n"));
        QVERIFY(!text.contains("SECRET"));
        // The folder's path was the helper's first argument, so it must be missing from the dump
        // like the token.
        QVERIFY(!text.contains(dir.path().toUtf8()));

        const Run next = runHelper(dir.path(), QStringLiteral("none"));
        QVERIFY(!next.crashed);
        QCOMPARE(next.code, 0);
        QCOMPARE(next.output, QByteArray("count 1\n"));
    }

    // The dump's return addresses, less the load address, lead addr2line to the function
    // that crashed.
    void addressesMapToTheCrashingFunction() {
        const QString addr2line = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
        if (addr2line.isEmpty()) QSKIP("addr2line is not installed");
        QTemporaryDir dir;
        QVERIFY(runHelper(dir.path(), QStringLiteral("segv")).crashed);
        const QFileInfoList files = dumpFolderFiles(dir.path());
        QCOMPARE(files.size(), 1);
        quint64 base = 0;
        QStringList addresses;
        const QByteArray dumpText = readAll(files.first().absoluteFilePath());
        for (const QByteArray &line : dumpText.split('\n')) {
            // The base line has to come before the frames, since each frame is reduced as it is
            // read. With base 0x5000, frame 0x5123 becomes 0x123, which is the kind of address
            // addr2line expects for a position-independent program.
            if (line.startsWith("base ")) base = line.mid(5).toULongLong(nullptr, 16);
            if (line.startsWith("frame "))
                addresses << QStringLiteral("0x%1").arg(line.mid(6).toULongLong(nullptr, 16) - base,
                                                        0, 16);
        }
        QVERIFY(base != 0);
        QVERIFY(addresses.size() >= 3);
        QProcess tool;
        // With -f the function name is printed on a line of its own, hence the line breaks in the
        // checks below. The helper declares the function extern "C" and noinline, so its name
        // appears unmangled and in a frame of its own.
        tool.start(addr2line, QStringList{QStringLiteral("-f"), QStringLiteral("-e"),
                                          QStringLiteral(TESSALY_CRASH_HELPER)} +
                                  addresses);
        QVERIFY(tool.waitForFinished(60000));
        const QByteArray mapped = tool.readAllStandardOutput();
        QVERIFY2(mapped.contains("crashInNamedFunction\n"), mapped.constData());
        QVERIFY(mapped.contains("main\n"));
    }
};

QTEST_GUILESS_MAIN(CrashTest)
#include "tst_crash.moc"
