// The five emoji sheets read back by three readers: the toolkit's WebP plug-in from the
// program's resources, webpinfo, and Pillow, which also compares cells of the table with the
// colour font's own pictures and the sheets with each other.

#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/Ucs4Text.h"
#include "ui/emoji/emojiconfig.h"

#include <QImageReader>
#include <QProcess>
#include <QtTest>

using TestSupport::fromUcs4;

namespace {

QString sheetFolder() { return TestSupport::sourceDir() + QStringLiteral("/ui/emoji/art/"); }

// "column,row,codes" of the emoji written by the text, for the Pillow check; the codes as the
// font draws them (keycaps with U+FE0F).
QString cellArgument(const QString &text, const QString &drawn) {
    int length = 0;
    EmojiPtr emoji = emojiFromText(text.constData(), text.constData() + text.size(), length);
    if (!emoji) {
        return QString();
    }
    QStringList codes;
    for (const uint code : drawn.toUcs4()) {
        codes << QString::number(code, 16);
    }
    return QStringLiteral("%1,%2,%3").arg(emoji->column).arg(emoji->row).arg(codes.join('+'));
}

} // namespace

class EmojiSheetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { emojiInit(); }

    void resources() {
        for (int i = 0; i < kEmojiSheetCount; ++i) {
            QImageReader reader(QString::fromLatin1(EmojiNames[i]));
            QCOMPARE(reader.format(), QByteArray("webp"));
            const QSize size(40 * EmojiSizes[i], 41 * EmojiSizes[i]);
            QCOMPARE(reader.size(), size);
            const QImage sheet = reader.read();
            QVERIFY2(!sheet.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(sheet.size(), size);
            QVERIFY(sheet.hasAlphaChannel());
        }
    }

    void webpinfo() {
        for (int i = 0; i < kEmojiSheetCount; ++i) {
            const QString path =
                sheetFolder() + QString::fromLatin1(EmojiNames[i]).section(QLatin1Char('/'), -1);
            QProcess process;
            process.start(QStringLiteral("webpinfo"), {path});
            QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
            const QByteArray output = process.readAllStandardOutput();
            QCOMPARE(process.exitCode(), 0);
            const QByteArray canvas = QStringLiteral("Canvas size %1 x %2")
                                          .arg(40 * EmojiSizes[i])
                                          .arg(41 * EmojiSizes[i])
                                          .toLatin1();
            QVERIFY2(output.contains(canvas), output.constData());
            QVERIFY2(output.contains("Alpha: 1"), output.constData());
            QVERIFY2(output.contains("No error detected."), output.constData());
        }
    }

    // Cells of several kinds of row against the font; the sheets against each other.
    void againstTheFont() {
        const QString font = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
        QVERIFY2(QFile::exists(font), qPrintable(font));
        const QString family = fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
        const QVector<QPair<QString, QString>> emoji = {
            {fromUcs4({0x1F600}), fromUcs4({0x1F600})},
            {fromUcs4({0x1F603}), fromUcs4({0x1F603})},
            {fromUcs4({0xA9}), fromUcs4({0xA9, 0xFE0F})},
            {fromUcs4({'#', 0x20E3}), fromUcs4({'#', 0xFE0F, 0x20E3})},
            {fromUcs4({0x1F1E8, 0x1F1F3}), fromUcs4({0x1F1E8, 0x1F1F3})},
            {family, family},
            {fromUcs4({0x1F44D, 0x1F3FD}), fromUcs4({0x1F44D, 0x1F3FD})},
        };
        QStringList arguments = {sheetFolder(), font};
        for (const auto &e : emoji) {
            arguments << cellArgument(e.first, e.second);
            QVERIFY(!arguments.back().isEmpty());
        }
        const auto result = TestSupport::runPythonFile(
            TestSupport::sourceDir() + QStringLiteral("/tests/ui/emoji/sheetcheck.py"), arguments);
        qInfo("%s", result.output.constData());
        QVERIFY2(result.ok, qPrintable(result.error));
    }
};

QTEST_GUILESS_MAIN(EmojiSheetsTest)
#include "tst_sheets.moc"
