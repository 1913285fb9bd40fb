// The layer gallery (app_layergallery) on an X server of the test's own (Xvfb with openbox):
// a real stack of three boxes that the X server's Escape closes from the top, the window
// dimmed to half black beside them and clear again once the last has faded out, then the
// window dragged by its title strip with the X server's pointer (xwininfo reads where it went)
// and narrowed below the wide-mode width. Pictures of the screen come from ImageMagick's
// import. Skipped when the X tools are not installed.

#include "servers/OwnedProcess.h"
#include "support/PixelChecks.h"
#include "support/ReportedLines.h"
#include "support/WidgetShots.h"
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace TestSupport;

namespace {

// Waits are bounded so that a broken program fails instead of hanging; nothing is asserted
// about how long anything takes.
constexpr int kWaitMs = 20000;

const QColor kWhite(255, 255, 255);
const QColor kLarge(200, 60, 60), kMedium(60, 160, 60), kSmall(60, 60, 200);

} // namespace

class XLayerTest : public QObject {
    Q_OBJECT

    XServer _server;
    TestServers::OwnedProcess _gallery;
    ReportedLines _lines{&_gallery};
    QString _window;
    QRect _titleInWindow;

private slots:
    void initTestCase() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                                   QStringLiteral("xprop"), QStringLiteral("import"));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/app_layergallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY(_server.start(QStringLiteral("1280x1024x24")));
        _gallery.setProcessEnvironment(_server.environment());
        _gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _gallery.start(gallery, {QStringLiteral("--stack"), QStringLiteral("3")});
        QVERIFY(_gallery.waitForStarted(kWaitMs));
        QVERIFY2(waitForLine(QStringLiteral("ready")), qPrintable(_lines.all()));
        _window = lineStarting(QStringLiteral("window ")).section(' ', 1);
        const QStringList title = lineStarting(QStringLiteral("title ")).split(' ');
        QCOMPARE(title.size(), 5);
        _titleInWindow =
            QRect(title[1].toInt(), title[2].toInt(), title[3].toInt(), title[4].toInt());
        QVERIFY(waitForLine(QStringLiteral("box3.showDone")));
    }

    void cleanupTestCase() {
        if (_gallery.state() != QProcess::NotRunning) {
            _gallery.terminate();
            if (!_gallery.waitForFinished(5000)) {
                _gallery.kill();
                _gallery.waitForFinished(5000);
            }
        }
    }

    // The top box of three stands centred on the dimmed window, the two below it wait hidden;
    // Escape closes the top one and the one below shows again; the last one fades out with the
    // dimming.
    void escapeUnwindsTheStack() {
        const QRect area = xwininfoGeometry();
        const QRect title = _titleInWindow.translated(area.topLeft());
        const QPoint centre(area.center().x(), title.top() + (area.bottom() - title.top()) / 2);
        const QPoint inMedium = centre + QPoint(150, 0); // beside the small box, in the medium
        const QPoint beside(area.left() + 20, area.bottom() - 20);
        const QColor dimmed = mixColor(kWhite, Qt::black, 0.5);
        // The box shows at once; the dimming beside it fades in, so the shot waits for both.
        QImage shot = screenWhen(
            [&](const QImage &s) {
                return s.pixelColor(centre) == kSmall && closeColor(s.pixelColor(inMedium), dimmed);
            },
            QStringLiteral("xlayer_three.png"));
        QCOMPARE(shot.pixelColor(centre), kSmall);
        // The boxes below wait hidden.
        QVERIFY2(closeColor(shot.pixelColor(inMedium), dimmed),
                 qPrintable(shot.pixelColor(inMedium).name()));
        QVERIFY2(closeColor(shot.pixelColor(beside), dimmed),
                 qPrintable(shot.pixelColor(beside).name()));

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(waitForLine(QStringLiteral("box3.destroyed")));
        shot = screenWhen([&](const QImage &s) { return s.pixelColor(centre) == kMedium; },
                          QStringLiteral("xlayer_two.png"));
        QCOMPARE(shot.pixelColor(centre), kMedium);
        QCOMPARE(shot.pixelColor(inMedium), kMedium);

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(waitForLine(QStringLiteral("box2.destroyed")));
        shot = screenWhen([&](const QImage &s) { return s.pixelColor(centre) == kLarge; },
                          QStringLiteral("xlayer_one.png"));
        QCOMPARE(shot.pixelColor(centre), kLarge);
        QVERIFY(!_lines.contains(QStringLiteral("box1.startHide")));

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(waitForLine(QStringLiteral("box1.destroyed")));
        shot = screenWhen([&](const QImage &s) { return s.pixelColor(beside) == kWhite; },
                          QStringLiteral("xlayer_none.png"));
        QCOMPARE(shot.pixelColor(beside), kWhite);
        QCOMPARE(shot.pixelColor(centre), kWhite);
    }

    // Pressed on the title strip and moved, the window follows the pointer.
    void dragByTheTitle() {
        const QRect before = xwininfoGeometry();
        // Three quarters across: right of the menu row, left of the window's buttons.
        const QRect title = _titleInWindow.translated(before.topLeft());
        const QPoint grab(title.left() + title.width() * 3 / 4, title.center().y());
        xdotool(
            {QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 4; ++step) {
            xdotool({QStringLiteral("mousemove"), QString::number(grab.x() + 25 * step),
                     QString::number(grab.y() + 20 * step)});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(xwininfoGeometry().topLeft(), before.topLeft() + QPoint(100, 80),
                                  kWaitMs);
        QCOMPARE(xwininfoGeometry().size(), before.size());
        screenWhen([](const QImage &) { return true; }, QStringLiteral("xlayer_dragged.png"));
    }

    // Narrowed below the wide-mode width, the window leaves the wide mode.
    void narrowing() {
        QVERIFY(!_lines.contains(QStringLiteral("wide 0")));
        xdotool(
            {QStringLiteral("windowsize"), _window, QStringLiteral("700"), QStringLiteral("600")});
        QVERIFY2(waitForLine(QStringLiteral("wide 0")), qPrintable(_lines.all()));
    }

private:
    QRect xwininfoGeometry() const { return _server.windowGeometry(_window); }

    void xdotool(const QStringList &args) { _server.run(QStringLiteral("xdotool"), args); }

    // Pictures of the screen until one satisfies the check (or the wait ends); the last one is
    // saved under the name.
    template <typename Check>
    QImage screenWhen(Check check, const QString &name) {
        const QString path = testOutputDir() + QLatin1Char('/') + name;
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            _server.run(QStringLiteral("import"),
                        {QStringLiteral("-window"), QStringLiteral("root"), path});
            shot = QImage(path).convertToFormat(QImage::Format_RGB32);
        } while ((shot.isNull() || !check(shot)) && waited.elapsed() < kWaitMs);
        return shot;
    }

    bool waitForLine(const QString &line) { return _lines.waitFor(line, kWaitMs); }
    QString lineStarting(const QString &prefix) const { return _lines.starting(prefix); }
};

QTEST_GUILESS_MAIN(XLayerTest)
#include "tst_xlayer.moc"
