// The one format: every C++ source of the checkout is as clang-format writes it under the
// project's .clang-format (scripts/format rewrites them).

#include "support/TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString clangFormat() { return QString::fromLocal8Bit(TESSALY_CLANG_FORMAT); }

// Runs clang-format in check mode over the files; true when none differs. `output`
// receives what it printed (the files and lines that differ).
bool formatted(const QStringList &files, QString *output) {
    const QString style = QStringLiteral("--style=file:") + TestSupport::sourceDir() +
                          QStringLiteral("/.clang-format");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A dry run only warns about differences and still exits with 0; -Werror makes them errors, so
    // that the exit code below can tell.
    p.start(clangFormat(), QStringList{QStringLiteral("--dry-run"), QStringLiteral("-Werror"),
                                       QStringLiteral("--ferror-limit=1"), style} +
                               files);
    // A program that could not be started also ends here, as waitForFinished() returns false for
    // it too.
    if (!p.waitForFinished(120000)) {
        *output = QStringLiteral("clang-format did not finish");
        return false;
    }
    *output = QString::fromLocal8Bit(p.readAll());
    // The exit code means something only after a normal exit, so a crash counts as not formatted.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList treeSources(const QString &root) {
    QStringList out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The filters look at the path below the root, so a checkout that itself lies in a hidden
        // folder is still read. "build-x/a.cpp" is dropped, while "core/build/a.cpp" stays.
        const QString relative = QDir(root).relativeFilePath(path);
        // Build trees and hidden folders are not sources.
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1Char('.')) ||
            relative.contains(QLatin1String("/.")))
            continue;
        out << path;
    }
    return out;
}

} // namespace

class FormatTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(!clangFormat().isEmpty(),
                 "clang-format not found: scripts/test installs it with the other packages");
    }

    // The first row shows that good code passes; each of the others breaks one rule, to prove that
    // the check can fail.
    void planted_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("ok");
        QTest::newRow("formatted") << QByteArray("int f(int a) {\n    if (a > 1) return a;\n"
                                                 "    return 0;\n}\n")
                                   << true;
        QTest::newRow("two-space indent")
            << QByteArray("int f(int a) {\n  return a;\n}\n") << false;
        QTest::newRow("brace on its own line")
            << QByteArray("int f(int a)\n{\n    return a;\n}\n") << false;
        QTest::newRow("over 100 columns")
            << QByteArray(
                   "int f(int a) { return a + a + a + a + a + a + a + a + a + a + a + a + a + "
                   "a + a + a + a + a + a + a + a + a + a; }\n")
            << false;
    }
    void planted() {
        QFETCH(QByteArray, source);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("planted.cpp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(source);
        // Closing writes out the buffered bytes before the other process reads the file.
        file.close();
        QString output;
        QCOMPARE(formatted({file.fileName()}, &output), ok);
    }

    void tree() {
        const QString root = TestSupport::sourceDir();
        const QStringList files = treeSources(root);
        // A wrong root would yield few files or none, and the check would then prove nothing.
        QVERIFY(files.size() > 20);
        QString output;
        QVERIFY2(formatted(files, &output),
                 qPrintable(QStringLiteral("run scripts/format; clang-format says:\n") + output));
    }
};

QTEST_GUILESS_MAIN(FormatTest)
#include "tst_format.moc"
