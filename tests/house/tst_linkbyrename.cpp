// The programs link through cmake/link-by-rename: the link writes a new file that replaces the
// program by rename, so a window that runs the program keeps the file it started from, even
// with a linker that writes into its output in place. The linker here is a stand-in that does
// exactly that.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

ino_t inodeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class LinkByRenameTest : public QObject {
    Q_OBJECT

private slots:
    void replacesByRename_data() {
        QTest::addColumn<int>("status"); // the linker's exit status
        QTest::newRow("linked") << 0;
        QTest::newRow("link failed") << 3;
    }
    void replacesByRename() {
        QFETCH(int, status);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Writes "linked" into the file after -o, in place, then exits with $STATUS.
        const QString linker = dir.filePath(QStringLiteral("linker"));
        QVERIFY(writeFile(linker, "#!/bin/sh\n"
                                  "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                                  "printf linked > \"$out\"\n"
                                  "exit $STATUS\n"));
        QVERIFY(
            QFile::setPermissions(linker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString running = dir.filePath(QStringLiteral("running")); // what a window holds
        QVERIFY(writeFile(program, "old"));
        // A second name of the same file, as the kernel keeps it for a running program.
        QCOMPARE(
            ::link(QFile::encodeName(program).constData(), QFile::encodeName(running).constData()),
            0);
        const ino_t before = inodeOf(program);

        QProcess link;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STATUS"), QString::number(status));
        link.setProcessEnvironment(env);
        link.start(TestSupport::sourceDir() + QStringLiteral("/cmake/link-by-rename"),
                   {linker, QStringLiteral("a.o"), QStringLiteral("-o"), program,
                    QStringLiteral("-lfoo")});
        QVERIFY(link.waitForFinished(60000));
        QCOMPARE(link.exitCode(), status);
        if (status == 0) {
            QCOMPARE(readAll(program), QByteArray("linked"));
            QVERIFY(inodeOf(program) != before);
        } else {
            QCOMPARE(readAll(program), QByteArray("old"));
            QCOMPARE(inodeOf(program), before);
        }
        // The running program's file is as it was, and nothing is left beside it.
        QCOMPARE(readAll(running), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("linker"), QStringLiteral("program"),
                              QStringLiteral("running")}));
    }
};

QTEST_GUILESS_MAIN(LinkByRenameTest)
#include "tst_linkbyrename.moc"
