// The chat screen gallery (chat_chatscreengallery) on an X server of the test's own, over the
// real local storage in a temporary account folder: text typed with the X keyboard into one
// chat comes back with its cursor after another chat was opened and left; the stored draft is
// nowhere in the folder in clear; a second start of the program on the same folder shows it
// in the composer. A reply with text typed after it and the cursor moved back into the text
// come back whole after a second start on the same folder, also when the chat list painted
// the chat's row (and so read the stored draft) before the chat was opened: the reply bar
// shows over the composer. A group with the server's water mark shows it in its colour along lines
// rising at 30 degrees; turning the wheel up a long chat brings the to-end button up centred
// over the composer, and a click on it shows the end again. Shots land in the test output
// folder. A file dragged from a second program (main_dragsource) by the X drag-and-drop
// protocol shows both drop areas for a PNG and the document area alone for a PDF, as the
// screen's pixels show. Skipped when the X tools are missing.

#include "PictureLines.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

class XChatScreenTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    QTemporaryDir _account;
    QString _gallery;

    QString lastLine(const QString &prefix) const {
        return _x.lineStarting(prefix + QLatin1Char(' ')).mid(prefix.size() + 1);
    }
    // The number of pixels of the band that are far from white (the areas' text).
    static int ink(const QImage &shot, const QRect &band) {
        int n = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                if (qGray(shot.pixel(x, y)) < 160) ++n;
            }
        }
        return n;
    }
    bool command(const QString &line) {
        return _x.tell(line) && _x.waitForLine(QStringLiteral("geometry field"));
    }

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                         QStringLiteral("import"), QStringLiteral("python3")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        _gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/chat_chatscreengallery");
        QVERIFY2(QFile::exists(_gallery), qPrintable(_gallery));
        QVERIFY(_account.isValid());
        QVERIFY2(_x.startServer(QStringLiteral("800x600x24")), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void dragFromAnotherProgram_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("photoArea");
        QTest::newRow("PNG") << "picture.png" << true;
        QTest::newRow("PDF") << "report.pdf" << false;
    }
    void dragFromAnotherProgram() {
        QFETCH(QString, file);
        QFETCH(bool, photoArea);
        const QString source =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../main/main_dragsource");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        const QString path = _account.path() + QLatin1Char('/') + file;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path, "PNG"));
        QVERIFY2(_x.startProgram(_gallery, {_account.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("open u1")));
        QProcess drag;
        drag.setProcessEnvironment(_x.environment());
        drag.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        drag.start(source, {path, QStringLiteral("660"), QStringLiteral("20")});
        QVERIFY(drag.waitForStarted());
        QString lines;
        while (!lines.contains("ready") && drag.waitForReadyRead(5000))
            lines += QString::fromUtf8(drag.readAll());
        QVERIFY2(lines.contains("ready"), qPrintable(lines));
        const QStringList g = lines.section("geometry source ", 1).section('\n', 0, 0).split(' ');
        QCOMPARE(g.size(), 4);
        const QPoint from(g[0].toInt() + g[2].toInt() / 2, g[1].toInt() + g[3].toInt() / 2);
        const QRect field = _x.geometry(QStringLiteral("field"));
        const QPoint to(field.center().x(), field.top() - 150);
        const auto pointer = [&](const QString &action, const QPoint &at) {
            QStringList args{QStringLiteral("mousemove"), QString::number(at.x()),
                             QString::number(at.y())};
            if (!action.isEmpty()) args << action << QStringLiteral("1");
            return _x.xdotool(args);
        };
        QVERIFY(pointer(QStringLiteral("mousedown"), from));
        for (int i = 1; i <= 8; ++i) {
            QTest::qWait(60);
            QVERIFY(pointer(QString(), from + (to - from) * i / 8));
        }
        QTest::qWait(600);
        QVERIFY(_x.tell(QStringLiteral("areas")));
        QVERIFY(_x.waitForLine(QStringLiteral("drag ")));
        const QImage shot = _x.screen();
        shot.save(testOutputDir() + QStringLiteral("/xchatscreen_drag_%1.png").arg(file));
        QCOMPARE(lastLine(QStringLiteral("drag")), QString::number(photoArea ? 2 : 1));
        const auto area = [&](const QString &name) {
            const QStringList a = lastLine(QStringLiteral("area ") + name).split(' ');
            return a.size() == 5 && a[0] == QLatin1String("1")
                       ? QRect(a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt())
                       : QRect();
        };
        const QRect document = area(QStringLiteral("document")),
                    photo = area(QStringLiteral("photo"));
        QVERIFY(document.isValid());
        QCOMPARE(photo.isValid(), photoArea);
        // Each shown area is painted: white, with its text across its middle.
        for (const QRect &r : {document, photo}) {
            if (!r.isValid()) continue;
            const QRect inner = r.adjusted(30, 30, -30, -30);
            QCOMPARE(qGray(shot.pixel(inner.left() + 5, inner.top() + 5)), 255);
            QVERIFY(ink(shot, QRect(inner.left(), r.center().y() - 40, inner.width(), 80)) > 20);
        }
        if (!photoArea) {
            // No second panel over the lower half: one white sheet with one text.
            QVERIFY(ink(shot, QRect(document.left() + 30, document.bottom() - 100,
                                    document.width() - 60, 60)) == 0);
        }
        QVERIFY(pointer(QStringLiteral("mouseup"), QPoint(790, 590)));
        drag.terminate();
        drag.waitForFinished(5000);
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
        QTest::qWait(300);
    }

    // The group's water mark as the X server shows it: pixels of exactly its colour, in rows
    // that rise at 30 degrees; none in a user's chat.
    void waterMarkOnX() {
        QTemporaryDir folder;
        QVERIFY2(_x.startProgram(_gallery, {folder.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("watermark 1")));
        const auto area = [&] {
            // The chat screen above the composer, on the shot of the whole screen.
            const QRect composer = _x.geometry(QStringLiteral("composer"));
            const QImage shot = _x.screen();
            return shot.copy(QRect(composer.x(), composer.y() - 300, composer.width(), 300));
        };
        const auto marked = [](QRgb c) { return c == qRgb(185, 201, 217); };
        const auto count = [&](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) n += marked(image.pixel(x, y));
            return n;
        };
        QVERIFY(command(QStringLiteral("open u1")));
        QTest::qWait(300);
        QCOMPARE(count(area()), 0);
        QVERIFY(command(QStringLiteral("open u1_5")));
        QTest::qWait(300);
        const QImage group = area();
        group.save(testOutputDir() + QStringLiteral("/xchatscreen_watermark.png"));
        QVERIFY2(count(group) > 100, qPrintable(QString::number(count(group))));
        QCOMPARE(TestSupport::lineDirection(group, {0, 15, 30, 45, 60}, marked), 30);
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
    }

    // Three screens up a long chat with the wheel: the to-end button stands centred just over
    // the composer; clicked, the chat shows its end and the button goes.
    void toEndOnX() {
        QTemporaryDir folder;
        QVERIFY2(_x.startProgram(_gallery, {folder.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("fill u1 80")));
        QVERIFY(command(QStringLiteral("open u1")));
        QTest::qWait(300);
        QVERIFY(command(QStringLiteral("state")));
        const auto scroll = [&] {
            const QStringList parts = lastLine(QStringLiteral("scroll")).split(' ');
            return QPair<int, int>(parts.value(0).toInt(), parts.value(1).toInt());
        };
        QVERIFY(scroll().second > 0);
        QCOMPARE(scroll().first, scroll().second);
        QCOMPARE(lastLine(QStringLiteral("toend")), QStringLiteral("0"));
        const QRect composer = _x.geometry(QStringLiteral("composer"));
        const int screens = 3 * (composer.y() - (composer.bottom() + 1 - 480));
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(composer.center().x()),
                            QString::number(composer.y() - 150)}));
        for (int k = 0; k < 60 && scroll().second - scroll().first < screens; ++k) {
            QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("4")}));
            QVERIFY(command(QStringLiteral("state")));
        }
        QVERIFY(scroll().second - scroll().first >= screens);
        QCOMPARE(lastLine(QStringLiteral("toend")), QStringLiteral("1"));
        const QRect toEnd = _x.geometry(QStringLiteral("toend"));
        QVERIFY(qAbs(toEnd.center().x() - composer.center().x()) <= 1);
        QVERIFY(toEnd.bottom() < composer.y());
        QVERIFY(composer.y() - toEnd.bottom() < 3 * toEnd.height());
        _x.screen().save(testOutputDir() + QStringLiteral("/xchatscreen_scrolled_up.png"));

        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(toEnd.center().x()),
                            QString::number(toEnd.center().y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(command(QStringLiteral("state")));
        QCOMPARE(scroll().first, scroll().second);
        QCOMPARE(lastLine(QStringLiteral("toend")), QStringLiteral("0"));
        // (The list paints its messages only inside the main content: the shot is for a
        // person, the end is what the program reports.)
        _x.screen().save(testOutputDir() + QStringLiteral("/xchatscreen_at_the_end.png"));
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
    }

    void replyAndCursorSurviveRestart() {
        QTemporaryDir folder;
        const QString text = QStringLiteral("answer typed on X");
        QVERIFY2(_x.startProgram(_gallery, {folder.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("fill u1 3")));
        QVERIFY(command(QStringLiteral("open u1")));
        QVERIFY(command(QStringLiteral("reply u1-1")));
        QCOMPARE(lastLine(QStringLiteral("reply")), QStringLiteral("u1-1"));
        const QRect field = _x.geometry(QStringLiteral("field"));
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(field.center().x()),
                            QString::number(field.center().y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(200);
        QVERIFY(_x.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}));
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Left"), QStringLiteral("Left"),
                            QStringLiteral("Left"), QStringLiteral("Left")}));
        QTest::qWait(300);
        QVERIFY(command(QStringLiteral("state")));
        const QString cursor = QString::number(text.size() - 4);
        QCOMPARE(lastLine(QStringLiteral("cursor")), cursor);
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
        QTest::qWait(500);

        // A second start: the chat list's row first, then the chat.
        QVERIFY2(_x.startProgram(_gallery, {folder.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("fill u1 3")));
        QVERIFY(_x.tell(QStringLiteral("row u1")));
        QVERIFY(_x.waitForLine(QStringLiteral("row u1")));
        QCOMPARE(lastLine(QStringLiteral("row u1")), text);
        QVERIFY(command(QStringLiteral("open u1")));
        QCOMPARE(lastLine(QStringLiteral("reply")), QStringLiteral("u1-1"));
        QCOMPARE(lastLine(QStringLiteral("text")), text);
        QCOMPARE(lastLine(QStringLiteral("cursor")), cursor);
        QTest::qWait(300);
        const QImage shot = _x.screen();
        shot.save(testOutputDir() + QStringLiteral("/xchatscreen_reply_restored.png"));
        // The reply bar over the composer: the quoted message's name and text in it.
        const QRect composer = _x.geometry(QStringLiteral("composer"));
        const QRect bar(composer.x() + 60, composer.y() - 40, composer.width() - 120, 36);
        QVERIFY2(ink(shot, bar) > 20, qPrintable(QString::number(ink(shot, bar))));
        QVERIFY(command(QStringLiteral("open u2")));
        QTest::qWait(300);
        QCOMPARE(lastLine(QStringLiteral("reply")), QString());
        QVERIFY(ink(_x.screen(), bar) < ink(shot, bar));
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
    }

    void draftSurvivesSwitchAndRestart() {
        const QString text = QStringLiteral("draft typed on X");
        QVERIFY2(_x.startProgram(_gallery, {_account.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("open u1")));
        const QRect field = _x.geometry(QStringLiteral("field"));
        QVERIFY(field.isValid());
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(field.center().x()),
                            QString::number(field.center().y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(200);
        QVERIFY(_x.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}));
        QTest::qWait(300);

        QVERIFY(command(QStringLiteral("open u2")));
        QCOMPARE(lastLine(QStringLiteral("text")), QString());
        QVERIFY(command(QStringLiteral("open u1")));
        QCOMPARE(lastLine(QStringLiteral("text")), text);
        QCOMPARE(lastLine(QStringLiteral("cursor")), QString::number(text.size()));
        QTest::qWait(300);
        const QImage shot = _x.screen();
        QVERIFY(!shot.isNull());
        shot.save(testOutputDir() + QStringLiteral("/xchatscreen_restored.png"));

        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
        QTest::qWait(500);

        // The account folder as the storage layer left it: the text is in no file in clear.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(TESSALY_DRAFT_IN_CLEAR), _account.path(), text});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("0"));

        // A second start on the same folder.
        QVERIFY2(_x.startProgram(_gallery, {_account.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("open u1")));
        QCOMPARE(lastLine(QStringLiteral("text")), text);
        QTest::qWait(300);
        _x.screen().save(testOutputDir() + QStringLiteral("/xchatscreen_second_start.png"));
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
    }
};

QTEST_MAIN(XChatScreenTest)
#include "tst_xchatscreen.moc"
