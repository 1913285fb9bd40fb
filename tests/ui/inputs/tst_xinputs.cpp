// The input gallery on a real X server of the test's own: digits typed with xdotool into the
// phone input are grouped and followed by the grey hint of the digits still expected, on a
// screen shot; Ctrl+A and Ctrl+C put the grouped number on the clipboard, read back from
// outside the process with xclip; a right click then opens the program's popup menu at the
// pointer. Then the box inputs: text with an emoji typed into the one-line field, copied as
// text only, and lines that make the growing area grow. Last the message text area: an emoji
// typed becomes an image drawn inline, the text copied reads back with the emoji in UTF-8,
// "@Jo" and the gallery's mention button give one name image and a space, and the side label
// lists the links and the @-list. Skipped when the X tools are not installed.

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

class XInputsTest : public QObject {
    Q_OBJECT

    XServerSession _x;

    QString gallery() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/ui_inputs_gallery");
    }

    // The runs of inked columns in the area, as (first, last) pairs, left to right.
    static QVector<QPair<int, int>> inkRuns(const QImage &shot, const QRect &area,
                                            const QColor &bg) {
        QVector<QPair<int, int>> runs;
        for (int x = area.left(); x <= area.right(); ++x) {
            bool inked = false;
            for (int y = area.top(); y <= area.bottom() && !inked; ++y) {
                inked = isInk(shot.pixelColor(x, y), bg);
            }
            if (!inked) continue;
            if (!runs.isEmpty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.push_back({x, x});
            }
        }
        return runs;
    }

    // The clipboard's text once it reads as expected, or as it reads at the end of the wait.
    QString waitForClipboard(const QString &expected) {
        QByteArray clip;
        QElapsedTimer waited;
        waited.start();
        do {
            clip =
                _x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard")});
        } while (clip != expected.toUtf8() && waited.elapsed() < XServerSession::kWaitMs);
        return QString::fromUtf8(clip);
    }

    // Types "Hi " and the grinning face into the input, which reports each change with its
    // last text: the emoji shows as an image, the media double's square of the face's colour
    // inside the input (on the shot saved under the name), not a glyph; Ctrl+A and Ctrl+C put
    // the text with the emoji on the clipboard, read back in UTF-8.
    void typeEmojiAndCopy(const QRect &input, const QString &shotName) {
        QVERIFY(clickAt(input.center()));
        const QString typed = QStringLiteral("Hi ") + kGrin;
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("Hi ")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed Hi ")), qPrintable(_x.lines().join('\n')));
        // The emoji has a key of its own on this server (initTestCase): one key press.
        QVERIFY(_x.xdotool({QStringLiteral("type"), kGrin}));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed ") + typed),
                 qPrintable(_x.lines().join('\n')));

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
        shot.save(testOutputDir() + QLatin1Char('/') + shotName);
        QVERIFY2(squares >= 40, qPrintable(QString::number(squares)));

        QVERIFY(_x.xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
        QCOMPARE(waitForClipboard(typed), typed);
    }

    bool clickAt(const QPoint &at) {
        return _x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import"),
             QStringLiteral("xclip"), QStringLiteral("xmodmap")});
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(missing)));
        }
        QVERIFY2(QFile::exists(gallery()), qPrintable(gallery()));
        QVERIFY2(_x.startServer(), qPrintable(_x.error()));
        // xdotool types a character that no key has by mapping a spare key to it only for
        // the moment of the key press and putting the map back at once; a program that
        // reads the new map after that (a busy machine) gets a key without a symbol and
        // types nothing. The emoji gets a spare key of its own for the server's life, before
        // any program reads the map, so typing it changes no map at all.
        QVERIFY(!_x.run(QStringLiteral("xmodmap"),
                        {QStringLiteral("-e"),
                         QStringLiteral("keycode any = U%1").arg(kGrin.toUcs4().value(0), 0, 16)})
                     .isNull());
        QVERIFY2(_x.startProgram(gallery(), {QStringLiteral("phone")}), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    // 12345678 typed into the phone input for the code 1 reads " 123 456 78": dark digits in
    // four groups, then the hint "−−" in grey; the clipboard gets the same text.
    void phoneTypedAndCopied() {
        const QRect input = _x.geometry(QStringLiteral("input"));
        QVERIFY(input.isValid());
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(input.center().x()),
                            QString::number(input.center().y()), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                            QStringLiteral("12345678")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed  123 456 78")),
                 qPrintable(_x.lines().join('\n')));

        // The picture: dark digits, then the hint in a lighter grey: two minus signs, whose
        // strokes are a couple of pixels high where a digit is most of a line. The pointer is
        // moved away; the blinking cursor may be caught on or off.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("460")}));
        const QImage shot = _x.screen();
        shot.save(testOutputDir() + QStringLiteral("/xinputs_phone.png"));
        const QRect inside = input.adjusted(2, 4, -2, -4);
        const QColor bg = shot.pixelColor(inside.right() - 2, inside.center().y());
        QVERIFY(closeColor(bg, Qt::white, 8));
        const auto runs = inkRuns(shot, inside, bg);
        QVERIFY2(runs.size() >= 8, qPrintable(QString::number(runs.size())));
        const QRect hintArea(runs.back().second - 8, inside.top(), 9, inside.height());
        const QRect digitArea(runs.front().first, inside.top(), 40, inside.height());
        const QColor hintInk = strongestInk(shot, hintArea, bg);
        const QColor digitInk = strongestInk(shot, digitArea, bg);
        QVERIFY2(hintInk.lightness() > digitInk.lightness() + 40,
                 qPrintable(hintInk.name() + QLatin1Char(' ') + digitInk.name()));
        const auto inkRows = [&](const QRect &area) {
            int rows = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                bool inked = false;
                for (int x = area.left(); x <= area.right() && !inked; ++x) {
                    inked = isInk(shot.pixelColor(x, y), bg);
                }
                rows += inked ? 1 : 0;
            }
            return rows;
        };
        QVERIFY2(inkRows(hintArea) <= 3, qPrintable(QString::number(inkRows(hintArea))));
        QVERIFY(inkRows(digitArea) >= 8);

        QVERIFY(_x.xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
        QCOMPARE(waitForClipboard(QStringLiteral(" 123 456 78")), QStringLiteral(" 123 456 78"));
    }

    // A right click on the phone input, whose text is all selected, opens the program's popup
    // menu at the pointer: its items in the menu's own colours (Undo, Copy and the others in
    // black; Redo and Select All disabled in grey), never the toolkit's plain menu.
    void rightClickMenu() {
        const QRect input = _x.geometry(QStringLiteral("input"));
        const QPoint at(input.left() + 60, input.center().y());
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("3")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("menu shown")), qPrintable(_x.lines().join('\n')));
        QVERIFY(!_x.lines().contains(QStringLiteral("plain menu shown")));
        const QRect menu = _x.geometry(QStringLiteral("menu"));
        QVERIFY(menu.contains(at));
        QVERIFY(menu.width() > 100 && menu.height() > 100);

        QImage shot;
        const QColor disabled(204, 204, 204), enabled(0, 0, 0);
        const QRect body = menu.adjusted(8, 8, -8, -8).intersected(QRect(0, 0, 640, 480));
        QElapsedTimer waited;
        waited.start();
        bool both = false;
        do {
            shot = _x.screen();
            int grey = 0, black = 0;
            for (int y = body.top(); y <= body.bottom(); ++y) {
                for (int x = body.left(); x <= body.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    grey += closeColor(c, disabled, 2) ? 1 : 0;
                    black += closeColor(c, enabled, 30) ? 1 : 0;
                }
            }
            both = grey > 20 && black > 20;
        } while (!both && waited.elapsed() < XServerSession::kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xinputs_menu.png"));
        QVERIFY(both);
        // The menu's body begins at the pointer, past the shadow's few pixels.
        bool bodyAtPointer = false;
        for (int y = at.y(); y < at.y() + 12 && !bodyAtPointer; ++y) {
            for (int x = at.x(); x < at.x() + 12 && !bodyAtPointer; ++x) {
                bodyAtPointer = closeColor(shot.pixelColor(x, y), Qt::white, 2);
            }
        }
        QVERIFY(bodyAtPointer);
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    }

    // The box inputs: "Hi " and an emoji typed into the one-line field show the emoji as an
    // image (the media double's square); Ctrl+A and Ctrl+C offer text targets only (no HTML),
    // and xclip reads the text back with the emoji in UTF-8.
    void labelledFieldTypedAndCopied() {
        QVERIFY2(_x.startProgram(gallery(), {QStringLiteral("labelled")}), qPrintable(_x.error()));
        const QRect input = _x.geometry(QStringLiteral("input"));
        QVERIFY(input.isValid());
        typeEmojiAndCopy(input, QStringLiteral("xlabelled_field.png"));
        if (QTest::currentTestFailed()) return;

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
    void labelledAreaGrows() {
        const QRect area = _x.geometry(QStringLiteral("area"));
        QVERIFY(area.isValid());
        QVERIFY(clickAt(area.center()));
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

    // The message text area: "Hi " and an emoji typed show the emoji as an image drawn inline
    // (the media double's square, inside the area); Ctrl+A and Ctrl+C put the text with the
    // emoji on the clipboard, read back by xclip in UTF-8.
    void textareaTypedAndCopied() {
        QVERIFY2(_x.startProgram(gallery(), {QStringLiteral("textarea")}), qPrintable(_x.error()));
        const QRect input = _x.geometry(QStringLiteral("input"));
        QVERIFY(input.isValid());
        typeEmojiAndCopy(input, QStringLiteral("xtextarea_emoji.png"));
    }

    // "@Jo" typed and the mention button pressed: one name image for "@John" and a space, the
    // @-list "u1001"; a link typed after it is listed beside the area.
    void textareaMentionAndLinks() {
        const QRect input = _x.geometry(QStringLiteral("input"));
        const QRect mention = _x.geometry(QStringLiteral("mention"));
        QVERIFY(input.isValid() && mention.isValid());
        QVERIFY(clickAt(input.center()));
        QVERIFY(_x.xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed ")), qPrintable(_x.lines().join('\n')));
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("@Jo")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed @Jo")), qPrintable(_x.lines().join('\n')));
        QVERIFY(clickAt(mention.center()));
        QVERIFY2(_x.waitForLine(QStringLiteral("changed @John  ")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY2(_x.waitForLine(QStringLiteral("atlist u1001")), qPrintable(_x.lines().join('\n')));

        // The name image is ink in the area's first line; the caret after it is in the area
        // too, so the check looks for a run of ink as wide as the name.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("460")}));
        const QImage shot = _x.screen();
        shot.save(testOutputDir() + QStringLiteral("/xtextarea_mention.png"));
        const QRect line = input.adjusted(2, 2, -2, -(input.height() - 30));
        const auto runs = inkRuns(shot, line, Qt::white);
        QVERIFY(!runs.isEmpty());
        QVERIFY2(
            runs.back().second - runs.front().first > 25,
            qPrintable(QStringLiteral("%1 %2").arg(runs.front().first).arg(runs.back().second)));

        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("see example.com/x ok")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("links example.com/x")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY(_x.xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
        const QString expected = QStringLiteral("@John  see example.com/x ok");
        QCOMPARE(waitForClipboard(expected), expected);
        _x.screen().save(testOutputDir() + QStringLiteral("/xtextarea_links.png"));
    }
};

QTEST_GUILESS_MAIN(XInputsTest)
#include "tst_xinputs.moc"
