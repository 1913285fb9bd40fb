// The scroll area under a virtual X server with the real pointer: the gallery window's 300 x
// 200 area over 2,000 px of content shows its 10 px bar when the pointer enters, fades it
// after 1,000 ms idle and at once when the pointer leaves; dragging the bar moves the
// content; wheel clicks scroll it. Everything is read back from screenshots of the root
// window. Skipped where xvfb-run, xdotool or ImageMagick's import is missing.

#include "support/PixelChecks.h"
#include "support/WidgetShots.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// The area sits at (30, 30); its vertical bar widget at x 320 to 329, from y 33; the handle
// is inset 3 px, so x 325 is on the track and on the handle.
constexpr int kBarX = 325;

// The pointer's path and the screenshots, by name, in the order taken.
const char kScript[] = R"(set -u
gallery=$1
out=$2
# The X keyboard library hands strndup a buffer without a final zero, which the sanitizer's
# strict string checks take for an overflow; the gallery is killed, so no leak check either.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0:detect_leaks=0" \
    QT_QPA_PLATFORM=xcb "$gallery" >"$out/gallery.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
timeout 30 xdotool search --sync --name "scroll gallery" >/dev/null || exit 3
sleep 1
shot() { import -window root "$out/$1.png"; }
xdotool mousemove 350 250; sleep 0.5; shot 0_outside
xdotool mousemove 150 100; sleep 0.5; shot 1_entered
sleep 1.7; shot 2_idle
xdotool mousemove 350 250; sleep 0.2; xdotool mousemove 150 100; sleep 0.5; shot 3_entered_again
# Out, in again (which starts the idle second afresh) and out: the fade cannot be the idle one.
xdotool mousemove 350 250; sleep 0.1; xdotool mousemove 150 100; sleep 0.2
xdotool mousemove 350 250; sleep 0.4; shot 4_left
xdotool mousemove 325 40; sleep 0.3; xdotool mousemove 325 43; sleep 0.3
xdotool mousedown 1; sleep 0.2; xdotool mousemove 325 68; sleep 0.2; xdotool mousemove 325 93
sleep 0.2; xdotool mouseup 1; sleep 0.5; shot 5_dragged
xdotool mousemove 150 100; sleep 0.3; xdotool click 5; sleep 0.5; shot 6_wheel_down
xdotool click 4; sleep 0.2; xdotool click 4; sleep 0.5; shot 7_wheel_up
)";

// The content row painted at the point: red is y % 256, green 40 per 256 rows.
int contentY(const QImage &shot, int x, int y) {
    const QColor c = shot.pixelColor(x, y);
    return c.red() + 256 * qRound(c.green() / 40.);
}

// How far the area has scrolled: the row 10 px below the area's top.
int scrollTop(const QImage &shot) { return contentY(shot, 80, 40) - 10; }

bool whiteAt(const QImage &shot, int x, int y) {
    return closeColor(shot.pixelColor(x, y), QColor(Qt::white), 6);
}

} // namespace

class XvfbScrollTest : public QObject {
    Q_OBJECT

private slots:
    void realPointer() {
        for (const char *tool : {"xvfb-run", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
            }
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script = dir.filePath(QStringLiteral("drive.sh"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kScript);
        file.close();

        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"),
                   QStringLiteral("-screen 0 640x480x24"), QStringLiteral("bash"), script,
                   QStringLiteral(TESSALY_SCROLL_GALLERY), dir.path()});
        QVERIFY(run.waitForFinished(120000));
        QFile log(dir.filePath(QStringLiteral("gallery.log")));
        log.open(QIODevice::ReadOnly);
        const QByteArray details = run.readAll() + "\ngallery: " + log.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 details.constData());

        auto shot = [&dir, &details](const char *name) {
            const QString file = QLatin1String(name) + QStringLiteral(".png");
            QImage image(dir.filePath(file));
            if (image.isNull()) qWarning("no shot %s: %s", name, details.constData());
            // Kept to be looked at.
            QFile::remove(testOutputDir() + QStringLiteral("/xvfbscroll_") + file);
            QFile::copy(dir.filePath(file),
                        testOutputDir() + QStringLiteral("/xvfbscroll_") + file);
            return image.convertToFormat(QImage::Format_RGB32);
        };
        const QImage outside = shot("0_outside"), entered = shot("1_entered"),
                     idle = shot("2_idle"), again = shot("3_entered_again"), left = shot("4_left"),
                     dragged = shot("5_dragged"), down = shot("6_wheel_down"),
                     up = shot("7_wheel_up");
        for (const QImage *image :
             {&outside, &entered, &idle, &again, &left, &dragged, &down, &up}) {
            QVERIFY2(!image->isNull(), details.constData());
        }

        // At the top the handle covers y 33 to 52; the track reaches y 226.
        QCOMPARE(scrollTop(outside), 0);
        QVERIFY(whiteAt(outside, kBarX, 43));
        QVERIFY(whiteAt(outside, kBarX, 150));
        // Shown: the handle and the track over the white strip in the record's colours.
        const QColor track = mixColor(Qt::white, Qt::black, 26 / 255.);
        const QColor handle = mixColor(track, Qt::black, 83 / 255.);
        QVERIFY2(closeColor(entered.pixelColor(kBarX, 43), handle, 6),
                 qPrintable(entered.pixelColor(kBarX, 43).name()));
        QVERIFY(closeColor(entered.pixelColor(kBarX, 150), track, 6));
        // Not the bar's column outside its margins.
        QVERIFY(whiteAt(entered, 321, 150));
        QVERIFY(whiteAt(idle, kBarX, 43));
        QVERIFY(closeColor(again.pixelColor(kBarX, 43), handle, 6));
        QVERIFY(whiteAt(left, kBarX, 43));
        QVERIFY(whiteAt(left, kBarX, 150));

        // 50 px of the 180 px the handle can travel: 500 of the 1,800 px maximum.
        QCOMPARE(scrollTop(dragged), 500);
        const int wheeledDown = scrollTop(down);
        QVERIFY2(wheeledDown > 500, qPrintable(QString::number(wheeledDown)));
        QVERIFY(scrollTop(up) < wheeledDown);
    }
};

QTEST_GUILESS_MAIN(XvfbScrollTest)
#include "tst_xvfbscroll.moc"
