// The box inputs of the gallery on a real X server of the test's own: text with an emoji
// typed with xdotool into the one-line field shows the emoji as an image; Ctrl+A and Ctrl+C
// offer the clipboard as text only (no HTML target), and xclip reads the typed text back with
// the emoji in UTF-8. In the growing area, Shift+Enter breaks lines, the placeholder goes and
// the area grows by a line once the text outgrows its minimum. Skipped when the X tools are
// not installed.

#include "support/PixelChecks.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

namespace {

const QString kGrin = QString::fromUcs4(U"\U0001F600");

// The text targets a toolkit offers for plain text, and the X selection protocol's own.
bool textTarget(const QString &target) {
    static const QStringList plain = {
        QStringLiteral("TARGETS"),      QStringLiteral("MULTIPLE"),     QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"), QStringLiteral("UTF8_STRING"),  QStringLiteral("TEXT"),
        QStringLiteral("STRING"),       QStringLiteral("COMPOUND_TEXT")};
    return plain.contains(target) || target.startsWith(QLatin1String("text/plain"));
}

// Pixels of the area in that colour.
int countColor(const QImage &shot, const QRect &area, const QColor &color) {
    int result = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            result += closeColor(shot.pixelColor(x, y), color, 2) ? 1 : 0;
        }
    }
    return result;
}

} // namespace

class XLabelledTest : public QObject {
    Q_OBJECT

    XServerSession _x;

    QString gallery() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/ui_inputs_gallery");
    }
    bool clickAt(const QRect &r) {
        return _x.xdotool({QStringLiteral("mousemove"), QString::number(r.center().x()),
                           QString::number(r.center().y()), QStringLiteral("click"),
                           QStringLiteral("1")});
    }

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                         QStringLiteral("import"), QStringLiteral("xclip")});
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(missing)));
        }
        QVERIFY2(QFile::exists(gallery()), qPrintable(gallery()));
        QVERIFY2(_x.startServer(), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery(), {QStringLiteral("labelled")}), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void fieldTypedAndCopied() {
        const QRect input = _x.geometry(QStringLiteral("input"));
        QVERIFY(input.isValid());
        QVERIFY(clickAt(input));
        const QString typed = QStringLiteral("Hi ") + kGrin;
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("Hi ")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed Hi ")), qPrintable(_x.lines().join('\n')));
        // xdotool types a character that no key has by mapping a spare key to it for the
        // moment of the key press; on a busy machine the program may read the keyboard map
        // after it was put back, and the key types nothing. Such a key is typed again.
        bool arrived = false;
        for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
            QVERIFY(_x.xdotool({QStringLiteral("type"), kGrin}));
            arrived = _x.waitForLine(QStringLiteral("changed ") + typed, 3000);
        }
        QVERIFY2(arrived, qPrintable(_x.lines().join('\n')));

        // The emoji is an image: the media double's square, not a glyph.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("460")}));
        const QColor emoji(_x.lineStarting(QStringLiteral("emoji ")).section(' ', 1));
        QVERIFY(emoji.isValid());
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        int squares = 0;
        do {
            shot = _x.screen();
            squares = countColor(shot, input, emoji);
        } while (squares < 40 && waited.elapsed() < XServerSession::kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xlabelled_field.png"));
        QVERIFY2(squares >= 40, qPrintable(QString::number(squares)));

        QVERIFY(_x.xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
        QByteArray clip;
        waited.restart();
        do {
            clip =
                _x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard")});
        } while (clip != typed.toUtf8() && waited.elapsed() < XServerSession::kWaitMs);
        QCOMPARE(QString::fromUtf8(clip), typed);

        const QStringList targets =
            QString::fromUtf8(
                _x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                 QStringLiteral("TARGETS")}))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(targets.contains(QStringLiteral("UTF8_STRING")) ||
                targets.contains(QStringLiteral("text/plain;charset=utf-8")));
        for (const QString &target : targets) {
            QVERIFY2(textTarget(target), qPrintable(targets.join(QLatin1Char(' '))));
        }
    }

    // Lines typed into the area with Shift+Enter: the placeholder goes, the area grows.
    void areaGrows() {
        const QRect area = _x.geometry(QStringLiteral("area"));
        QVERIFY(area.isValid());
        QVERIFY(clickAt(area));
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("one")}));
        for (const QString &next : {QStringLiteral("two"), QStringLiteral("three")}) {
            QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("shift+Return")}));
            QVERIFY(_x.xdotool(
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), next}));
        }
        QVERIFY2(_x.waitForLine(QStringLiteral("changed area one\\ntwo\\nthree")),
                 qPrintable(_x.lines().join('\n')));
        const int height = _x.lineStarting(QStringLiteral("resized area ")).section(' ', 2).toInt();
        QVERIFY2(height > area.height(), qPrintable(QString::number(height)));

        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("460")}));
        const QImage shot = _x.screen();
        shot.save(testOutputDir() + QStringLiteral("/xlabelled_area.png"));
        // Three lines of text, and no placeholder: "Description" would reach past "three".
        const QRect grown(area.left(), area.top(), area.width(), height);
        int top = -1, bottom = -1, right = -1;
        for (int y = grown.top(); y <= grown.bottom(); ++y) {
            for (int x = grown.left(); x <= grown.right(); ++x) {
                if (!isInk(shot.pixelColor(x, y))) continue;
                if (top < 0) top = y;
                bottom = y;
                right = qMax(right, x);
            }
        }
        QVERIFY2(bottom - top > 40, qPrintable(QStringLiteral("%1 %2").arg(top).arg(bottom)));
        QVERIFY2(right - grown.left() < 60, qPrintable(QString::number(right - grown.left())));
    }
};

QTEST_GUILESS_MAIN(XLabelledTest)
#include "tst_xlabelled.moc"
