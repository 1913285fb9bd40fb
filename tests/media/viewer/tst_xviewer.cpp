// The viewer gallery (media_viewer_gallery --x) on an X server of the test's own at
// 1440 x 900: the screen as the server holds it shows the backdrop around the photo fitted to
// (45, 0, 1350, 900) with the controls; three seconds without input leave no control pixel;
// the Right key shows the next photo; the pointer on the more control opens the actions' menu
// above it, and a click on the control then keeps it open and runs none of them, Escape closes
// it and leaves the viewer; Ctrl+= shows the middle of the photo
// at its natural size, a drag moves it, Left steps back and Escape closes. Shots land in the test
// output folder. Skipped when the X tools are missing.

#include "ViewerWorld.h"
#include "support/PythonScript.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using namespace TestSupport;

class XViewerTest : public QObject {
    Q_OBJECT

    XServerSession _x;

    // The gallery's photo i: its colour field (see ViewerWorld.h).
    static QColor photoColor(int i) { return QColor::fromHsv((i * 37) % 360, 160, 200); }
    static bool near(QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
               qAbs(a.blue() - b.blue()) <= 3;
    }
    // The backdrop: #222222, as opaque or at 0.92 over black where nothing composes windows.
    static bool backdrop(QColor c) {
        return c.red() == c.green() && c.green() == c.blue() && c.red() >= 0x1f && c.red() <= 0x22;
    }
    // Pixels of the rectangle that are not backdrop.
    static int notBackdrop(const QImage &shot, const QRect &r) {
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (!backdrop(shot.pixelColor(x, y))) ++count;
            }
        }
        return count;
    }

    // The gallery's top-level windows that the server shows (mapped), by their geometry, but
    // for the viewer itself over the whole screen.
    QList<QRect> shownWindows() const {
        static const QRegularExpression line(QStringLiteral(
            "^\\s*(0x[0-9a-f]+) \"media_viewer_gallery\".*\\s(\\d+)x(\\d+)\\+(-?\\d+)"
            "\\+(-?\\d+)\\s"));
        QList<QRect> shown;
        const QString tree = QString::fromLocal8Bit(
            _x.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
        for (const QString &text : tree.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch()) continue;
            const QRect r(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                          m.captured(3).toInt());
            if (r.size() == QSize(1440, 900)) continue;
            const QString state = QString::fromLocal8Bit(
                _x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)}));
            if (state.contains(QStringLiteral("IsViewable"))) shown << r;
        }
        return shown;
    }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/media_viewer_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("1440x900x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("--x")}), qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.tell(QStringLiteral("quit"));
        _x.stop();
    }

    void showsFadesAndSteps() {
        QCOMPARE(_x.geometry(QStringLiteral("picture")), QRect(129, 56, 1182, 788));
        QCOMPARE(_x.lineStarting(QStringLiteral("header ")),
                 QStringLiteral("header Photo 8 of 12"));
        QTest::qWait(300);
        const QImage open = _x.screen();
        QCOMPARE(open.size(), QSize(1440, 900));
        open.save(testOutputDir() + QStringLiteral("/xviewer_open.png"));

        // The strips beside the photo are backdrop but for the arrows' icons, the close
        // control's, the texts at the bottom left and the more control at the bottom right;
        // the photo's edges are where the fit puts them, clear of the caption's strip.
        const QRect left(0, 0, 129, 900), right(1311, 0, 129, 900);
        const QRect leftIcon(0, 400, 129, 100), closeIcon(1311, 0, 129, 90);
        const QRect rightIcon(1311, 400, 129, 100);
        const QRect texts(0, 820, 129, 80), more(1311, 820, 129, 80);
        QVERIFY(notBackdrop(open, leftIcon) > 0);
        QVERIFY(notBackdrop(open, closeIcon) > 0);
        QVERIFY(notBackdrop(open, texts) > 0);
        QCOMPARE(notBackdrop(open, left) - notBackdrop(open, leftIcon) - notBackdrop(open, texts),
                 0);
        QCOMPARE(notBackdrop(open, right) - notBackdrop(open, closeIcon) -
                     notBackdrop(open, rightIcon) - notBackdrop(open, more),
                 0);
        for (int y : {200, 700}) {
            QVERIFY(backdrop(open.pixelColor(128, y)));
            QVERIFY(!backdrop(open.pixelColor(129, y)));
            QVERIFY(!backdrop(open.pixelColor(1310, y)));
            QVERIFY(backdrop(open.pixelColor(1311, y)));
        }
        // Above and below the photo the backdrop, the caption's strip clear of it.
        QVERIFY(backdrop(open.pixelColor(700, 55)));
        QVERIFY(!backdrop(open.pixelColor(700, 56)));
        QVERIFY(!backdrop(open.pixelColor(700, 843)));
        QVERIFY(backdrop(open.pixelColor(700, 844)));
        QVERIFY2(near(open.pixelColor(300, 700), photoColor(0)),
                 qPrintable(open.pixelColor(300, 700).name()));
        // The same shot read by Python's PNG reader: the photo's box is what is not backdrop
        // on the screen's middle rows (the controls lie above and below them), and the
        // strips beside it are backdrop but for the arrows.
        const PythonResult read = runPython(
            "import sys\n"
            "from PIL import Image\n"
            "img = Image.open(sys.argv[1]).convert('RGB')\n"
            "w, h = img.size\n"
            "px = img.load()\n"
            "back = lambda c: c[0] == c[1] == c[2] and 0x1f <= c[0] <= 0x22\n"
            "xs = [x for x in range(w) for y in (100, 300, 600, 800) if not back(px[x, y])]\n"
            "strips = [(x, y) for x in list(range(129)) + list(range(1311, w))\n"
            "          for y in range(90, 810) if not (400 <= y < 500)]\n"
            "share = sum(back(px[p]) for p in strips) / len(strips)\n"
            "print(min(xs), max(xs) + 1, share >= 0.999)\n",
            {testOutputDir() + QStringLiteral("/xviewer_open.png")});
        if (read.error.contains(QLatin1String("No module named 'PIL'"))) {
            qWarning("python3-pil is not installed: the shot is not read by Python");
        } else {
            QVERIFY2(read.ok, qPrintable(read.error));
            QCOMPARE(QString::fromUtf8(read.output).trimmed(), QStringLiteral("129 1311 True"));
        }

        // Three seconds without input (the fade is on real timers here, so the picture is
        // taken until the fade has run out): the controls are gone.
        QTest::qWait(3000);
        QImage idle;
        QElapsedTimer fading;
        fading.start();
        do {
            idle = _x.screen();
        } while ((notBackdrop(idle, left) || notBackdrop(idle, right)) &&
                 fading.elapsed() < XServerSession::kWaitMs);
        idle.save(testOutputDir() + QStringLiteral("/xviewer_idle.png"));
        QCOMPARE(notBackdrop(idle, left), 0);
        QCOMPARE(notBackdrop(idle, right), 0);

        // The Right key: the next photo, "Photo 9 of 12".
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("header Photo 9 of 12")),
                 qPrintable(_x.lines().join('\n')));
        QTest::qWait(300);
        const QImage next = _x.screen();
        next.save(testOutputDir() + QStringLiteral("/xviewer_next.png"));
        QVERIFY2(near(next.pixelColor(300, 700), photoColor(1)),
                 qPrintable(next.pixelColor(300, 700).name()));
    }

    // The more control opens the actions' menu when the pointer reaches it, on the screen and
    // above the control: a menu over the control would take the click meant for it (its last
    // action, Save As). The click on the control then keeps the menu and runs no action (no
    // save box comes up).
    void moreMenuAboveItsControl() {
        const QRect more(1395, 820, 45, 80);
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("400")}));
        QTest::qWait(300);
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("1417"), QStringLiteral("860")}));
        QList<QRect> shown;
        QElapsedTimer waited;
        for (waited.start(); shown.isEmpty() && waited.elapsed() < XServerSession::kWaitMs;) {
            QTest::qWait(100);
            shown = shownWindows();
        }
        QTest::qWait(300);
        const QImage open = _x.screen();
        open.save(testOutputDir() + QStringLiteral("/xviewer_more.png"));
        QCOMPARE(shown.size(), 1);
        // The menu ends above the control's icon (its window reaches a shadow's width over
        // the control's square, drawn white here without a compositing manager): none of its
        // white lies on the icon's rows, but for the icon's own dots.
        int white = 0;
        for (int y = more.top() + 30; y <= more.bottom(); ++y)
            for (int x = more.left(); x <= more.right(); ++x)
                if (open.pixelColor(x, y).lightness() >= 250) ++white;
        QVERIFY2(white < 100, qPrintable(QString::number(white)));
        // It ends at the icon, clear of the screen's edge: the backdrop shows right of it.
        QCOMPARE(open.pixelColor(1400, 800), QColor(Qt::white));
        QVERIFY2(open.pixelColor(1438, 800).lightness() < 100,
                 qPrintable(open.pixelColor(1438, 800).name()));
        // The click meant for the control finds its menu open and leaves it so.
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(500);
        QCOMPARE(shownWindows(), shown);
        // Escape closes the menu and only the menu (the zoom below needs the viewer).
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        for (waited.restart(); !shownWindows().isEmpty() && waited.elapsed() < 3000;)
            QTest::qWait(100);
        QTest::qWait(500);
        QCOMPARE(shownWindows(), QList<QRect>());
    }

    void zoomDragAndClose() {
        // At its own size: Control and 0.
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+0")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("geometry picture -780 -549 3000 2000")),
                 qPrintable(_x.lines().join('\n')));
        QTest::qWait(300);
        const QImage zoomed = _x.screen();
        zoomed.save(testOutputDir() + QStringLiteral("/xviewer_zoomed.png"));
        // The middle of the screen is the photo at 1:1: the generated picture from (780, 549).
        const QImage photo = viewerPicture(3000, 2000, photoColor(1)).toImage();
        const QRect middle(420, 250, 600, 400);
        int differ = 0, band = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor want = photo.pixelColor(x + 780, y + 549);
                if (!near(zoomed.pixelColor(x, y), want)) ++differ;
                if (want != photoColor(1)) ++band;
            }
        }
        QVERIFY(band > 10000); // the diagonal band crosses the middle
        QVERIFY2(differ < middle.width() * middle.height() / 100,
                 qPrintable(QString::number(differ)));

        // A drag on the picture moves it by the pointer's way.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")}));
        QTest::qWait(100);
        QVERIFY(_x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (const char *to : {"800 550", "900 600"}) {
            QTest::qWait(100);
            QVERIFY(_x.xdotool(QStringList{QStringLiteral("mousemove")} +
                               QString::fromLatin1(to).split(' ')));
        }
        QTest::qWait(100);
        QVERIFY(_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("geometry picture -580 -449 3000 2000")),
                 qPrintable(_x.lines().join('\n')));

        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Left")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("header Photo 8 of 12")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY2(_x.waitForLine(QStringLiteral("geometry picture 129 56 1182 788")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("hidden")), qPrintable(_x.lines().join('\n')));
    }
};

QTEST_MAIN(XViewerTest)
#include "tst_xviewer.moc"
