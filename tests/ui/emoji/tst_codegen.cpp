// The generator of the emoji table: over the installed emoji data it writes the committed
// table again, byte for byte; over data that cannot fill the table's counts it stops with the
// reason and writes nothing.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kDataFolder = QStringLiteral("/usr/share/unicode/emoji/");
// fallsShort copies all four into a folder of its own and takes lines out of emoji-test.txt alone.
const char *const kDataFiles[] = {"emoji-data.txt", "emoji-test.txt", "emoji-sequences.txt",
                                  "emoji-zwj-sequences.txt"};

// The exit code stays -1 for a run that timed out, crashed or never started, so such a run can be
// taken neither for the 0 of sameOutput nor for the 1 of fallsShort.
struct GeneratorRun {
    int exitCode = -1;
    QString error;
};

// Runs the generator without sheets, writing under out.
GeneratorRun runGenerator(const QString &data, const QString &out) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {TestSupport::sourceDir() + QStringLiteral("/ui/emoji/codegen/generate.py"),
                   QStringLiteral("--no-sheets"), QStringLiteral("--data"), data,
                   QStringLiteral("--out"), out});
    GeneratorRun run;
    // This is false after 60 seconds, and also when the interpreter could not be started, so both
    // cases are reported as not finishing.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end, so that it is not still running when its QProcess
        // is destroyed.
        process.waitForFinished();
        run.error = QStringLiteral("did not finish");
        return run;
    }
    // The exit code has a meaning only after a normal exit; a crash is turned into -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.error = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A file that cannot be opened reads as empty, just like one without bytes; fallsShort checks for
// that before it uses the data.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class EmojiCodegenTest : public QObject {
    Q_OBJECT

private slots:
    void sameOutput() {
        const QString committed = TestSupport::sourceDir() + QStringLiteral("/ui/emoji/");
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const GeneratorRun run = runGenerator(kDataFolder, out.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        const QByteArray header = readAll(out.filePath(QStringLiteral("ui/emoji/emojitable.h")));
        const QByteArray committedHeader = readAll(committed + QStringLiteral("emojitable.h"));
        // The second line names the emoji data and font the table was made from.
        const QByteArray source = header.split('\n').value(1);
        // A header without a second line gives an empty array here, where a plain index would be
        // out of range.
        const QByteArray committedSource = committedHeader.split('\n').value(1);
        // Other data or another font rightly gives another table, and comparing bytes would then
        // say nothing about the generator, so the test is skipped instead of failed.
        if (source != committedSource) {
            QSKIP(qPrintable(QStringLiteral("the installed data differs from the table's: ") +
                             QString::fromUtf8(source)));
        }
        QCOMPARE(header, committedHeader);
        QVERIFY(readAll(out.filePath(QStringLiteral("ui/emoji/emojitable.cpp"))) ==
                readAll(committed + QStringLiteral("emojitable.cpp")));
    }

    // Data with lines of emoji-test.txt taken out.
    void fallsShort_data() {
        QTest::addColumn<QString>("dropped"); // a pattern of the lines taken out
        QTest::addColumn<QString>("reason");
        QTest::newRow("no flags") << "E\\d+\\.\\d+ flag: "
                                  << "only 0 flags";
        QTest::newRow("no keycaps") << "keycap: "
                                    << "keycaps missing";
        // The $ spares the longer families: "family: man, woman, girl, boy" goes on after "girl"
        // and stays in the data.
        QTest::newRow("a joined sequence missing") << "family: man, woman, girl$"
                                                   << "joined sequence 0";
        // Takes out the lines whose first code point lies in 1F400 to 1F43F.
        QTest::newRow("too few animals") << "^1F4[0-3]"
                                         << "category vNature";
        QTest::newRow("no skin tones") << "skin tone"
                                       << "skin-tone bases";
    }
    void fallsShort() {
        QFETCH(QString, dropped);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        const QRegularExpression pattern(dropped);
        int droppedLines = 0;
        for (const char *name : kDataFiles) {
            QByteArray content = readAll(kDataFolder + QLatin1String(name));
            QVERIFY2(!content.isEmpty(), name);
            if (QByteArray(name) == "emoji-test.txt") {
                QByteArray kept;
                kept.reserve(content.size());
                // The piece after the file's final newline is empty and gets a newline as well, so
                // the copy ends with one blank line more than the original.
                for (const QByteArray &line : content.split('\n')) {
                    if (pattern.match(QString::fromUtf8(line)).hasMatch()) {
                        ++droppedLines;
                    } else {
                        kept.append(line).append('\n');
                    }
                }
                content = kept;
            }
            QFile file(data + QLatin1Char('/') + QLatin1String(name));
            // Leaving the loop body closes the file, so its buffered bytes are written out before
            // the generator starts.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        // A pattern that matches no line would leave the data whole, and the run would not test
        // the shortage it is named for.
        QVERIFY(droppedLines > 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        const GeneratorRun run = runGenerator(data, out);
        // Exactly 1, since any non-zero code would also accept the -1 of a crash or a timeout.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.error.contains(reason), qPrintable(run.error));
        QVERIFY(!QFile::exists(out + QStringLiteral("/ui/emoji/emojitable.cpp")));
        QVERIFY(!QFile::exists(out + QStringLiteral("/ui/emoji/emojitable.h")));
    }
};

QTEST_GUILESS_MAIN(EmojiCodegenTest)
#include "tst_codegen.moc"
