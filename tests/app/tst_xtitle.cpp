// The title gallery (app_titlegallery) on an X server of the test's own (Xvfb with openbox),
// at 100 % and at 200 % (QT_SCALE_FACTOR=2): pictures of the screen taken with ImageMagick's
// import show the title colour with the test-mode strip along rows 0 to 4 and window buttons
// that do not overlap; the X server's pointer maximises the window with the maximise button
// and with a double-click on the strip (xprop reads _NET_WM_STATE), and minimises it
// (xprop reads the iconic WM_STATE). The gallery's saved pictures, read back with
// ImageMagick, show the Update caption white at the blink's brightest and the badge at the
// icon's bottom-right corner. Skipped when the X tools are not installed.

#include "servers/OwnedProcess.h"
#include "support/PixelChecks.h"
#include "support/ReportedLines.h"
#include "support/WidgetShots.h"
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 20000;

const QColor kTitle(100, 174, 111);
const QColor kBlue(0, 0, 255);
const QColor kBadge(242, 60, 52);

// A region of a picture as ImageMagick reads it (its text enumeration of the pixels), one
// run of the tool for the whole region.
QImage magickRegion(const QString &path, const QRect &region) {
    QProcess convert;
    convert.start(QStringLiteral("convert"), {path, QStringLiteral("-crop"),
                                              QStringLiteral("%1x%2+%3+%4")
                                                  .arg(region.width())
                                                  .arg(region.height())
                                                  .arg(region.x())
                                                  .arg(region.y()),
                                              QStringLiteral("+repage"), QStringLiteral("txt:-")});
    convert.waitForFinished(kWaitMs);
    QImage result(region.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    static const QRegularExpression row(QStringLiteral("^(\\d+),(\\d+):.*(#[0-9A-Fa-f]{6})"));
    for (const QString &line : QString::fromLatin1(convert.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            result.setPixelColor(m.captured(1).toInt(), m.captured(2).toInt(),
                                 QColor(m.captured(3)));
    }
    return result;
}

QColor magickPixel(const QString &path, const QPoint &p) {
    return magickRegion(path, QRect(p, QSize(1, 1))).pixelColor(0, 0);
}

// The gallery's window on the server, with what it reported.
class GalleryRun {
public:
    GalleryRun(const XServer &server, int factor) : _server(server), _factor(factor) {
        QProcessEnvironment env = server.environment();
        if (factor != 1) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
        _gallery.setProcessEnvironment(env);
        _gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _gallery.start(QCoreApplication::applicationDirPath() + QStringLiteral("/app_titlegallery"),
                       {QStringLiteral("--test-mode")});
    }
    ~GalleryRun() {
        _gallery.terminate();
        if (!_gallery.waitForFinished(5000)) {
            _gallery.kill();
            _gallery.waitForFinished(5000);
        }
    }

    bool waitForLine(const QString &line) { return _lines.waitFor(line, kWaitMs); }
    QString window() const { return _lines.starting(QStringLiteral("window ")).section(' ', 1); }
    // A reported rectangle in device pixels of the screen.
    QRect rect(const QString &prefix) const {
        const QStringList parts = _lines.starting(prefix + QLatin1Char(' ')).split(' ');
        const int n = parts.size();
        if (n < 4) return QRect();
        const QRect logical(parts[n - 4].toInt(), parts[n - 3].toInt(), parts[n - 2].toInt(),
                            parts[n - 1].toInt());
        return QRect(logical.topLeft() * _factor, logical.size() * _factor)
            .translated(_server.windowGeometry(window()).topLeft());
    }
    QString lines() const { return _lines.all(); }

private:
    const XServer &_server;
    int _factor;
    TestServers::OwnedProcess _gallery;
    ReportedLines _lines{&_gallery};
};

} // namespace

class XTitleTest : public QObject {
    Q_OBJECT

    XServer _server;

private slots:
    void initTestCase() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                                   QStringLiteral("xprop"), QStringLiteral("import"),
                                   QStringLiteral("convert"));
        QVERIFY(_server.start(QStringLiteral("2600x1800x24")));
    }

    void window_data() {
        QTest::addColumn<int>("factor");
        QTest::newRow("100 %") << 1;
        QTest::newRow("200 %") << 2;
    }
    // The strip's colours and buttons on the screen; the window maximised by its button and
    // by a double-click, restored by a double-click, and minimised by its button.
    void window() {
        QFETCH(int, factor);
        GalleryRun run(_server, factor);
        QVERIFY2(run.waitForLine(QStringLiteral("ready")), qPrintable(run.lines()));
        const QString window = run.window();
        const QRect title = run.rect(QStringLiteral("title"));
        QCOMPARE(title.height(), 39 * factor);
        const QStringList names{"minimize", "maximize", "close", "lock"};
        for (int i = 0; i < names.size(); ++i) {
            const QRect a = run.rect(QStringLiteral("button ") + names[i]);
            QVERIFY(!a.isEmpty());
            QVERIFY(title.contains(a));
            for (int j = i + 1; j < names.size(); ++j)
                QVERIFY2(!a.intersects(run.rect(QStringLiteral("button ") + names[j])),
                         qPrintable(names[i] + '/' + names[j]));
        }

        const QString shot = testOutputDir() + QStringLiteral("/xtitle_%1x.png").arg(factor);
        // A column of the strip left of the lock button, free of buttons and text.
        const QRect column(run.rect(QStringLiteral("button lock")).left() - 3 * factor, title.top(),
                           1, title.height());
        QElapsedTimer waited;
        waited.start();
        QImage strip;
        do {
            _server.run(QStringLiteral("import"), {"-window", "root", shot});
            strip = magickRegion(shot, column);
        } while (!closeColor(strip.pixelColor(0, 5 * factor), kTitle) &&
                 waited.elapsed() < kWaitMs);
        for (int y = 0; y < title.height(); ++y) {
            const QColor expected = y < 5 * factor ? kBlue : kTitle;
            QVERIFY2(
                closeColor(strip.pixelColor(0, y), expected),
                qPrintable(QStringLiteral("%1: %2").arg(y).arg(strip.pixelColor(0, y).name())));
        }

        const auto state = [&] {
            return _server.run(QStringLiteral("xprop"),
                               {"-id", window, "_NET_WM_STATE", "WM_STATE"});
        };
        const auto click = [&](const QPoint &p, int repeat) {
            _server.run(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(p.x()), QString::number(p.y())});
            _server.run(QStringLiteral("xdotool"),
                        {"click", "--repeat", QString::number(repeat), "--delay", "60", "1"});
        };
        QVERIFY(!state().contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ")));
        click(run.rect(QStringLiteral("button maximize")).center(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            state().contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ")) &&
                state().contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT")),
            kWaitMs);
        QVERIFY(run.waitForLine(QStringLiteral("state maximized")));

        // A double-click on the strip's free area (three quarters across, right of the menu
        // row) restores, and another maximises, and another restores.
        const auto freeArea = [&] {
            const QRect strip = run.rect(QStringLiteral("title"));
            return QPoint(strip.left() + strip.width() * 3 / 4, strip.center().y());
        };
        click(freeArea(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!state().contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ")),
                                 kWaitMs);
        click(freeArea(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(state().contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ")),
                                 kWaitMs);
        click(freeArea(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!state().contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ")),
                                 kWaitMs);

        // The minimise button iconifies the window: unmapped, WM_STATE Iconic.
        click(run.rect(QStringLiteral("button minimize")).center(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(state().contains(QLatin1String("Iconic")), kWaitMs);
        QVERIFY(_server.run(QStringLiteral("xwininfo"), {"-id", window})
                    .contains(QLatin1String("IsUnMapped")));
    }

    void pictures_data() {
        QTest::addColumn<int>("factor");
        QTest::newRow("100 %") << 1;
        QTest::newRow("200 %") << 2;
    }
    // The saved states: the Update caption white at the blink's brightest (and no white in
    // that place without it), the badge on the icon's bottom-right corner.
    void pictures() {
        QFETCH(int, factor);
        QTemporaryDir dir;
        QProcess gallery;
        QProcessEnvironment env = _server.environment();
        if (factor != 1) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
        gallery.setProcessEnvironment(env);
        gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gallery.start(QCoreApplication::applicationDirPath() + QStringLiteral("/app_titlegallery"),
                      {QStringLiteral("--save"), dir.path()});
        QVERIFY(gallery.waitForFinished(60000));
        QCOMPARE(gallery.exitCode(), 0);
        const QString over = dir.path() + QStringLiteral("/04-wide-restart-lock-over1.png");
        const QString lock = dir.path() + QStringLiteral("/03-wide-lock.png");
        QFile::copy(over, testOutputDir() + QStringLiteral("/xtitle_over1_%1x.png").arg(factor));
        const QImage overImage(over), lockImage(lock);
        QVERIFY(!overImage.isNull());
        QCOMPARE(overImage.height(), 39 * factor);
        // White pixels in the right quarter left of the window's buttons (69 pixels), across the
        // caption's band, read by ImageMagick.
        const auto whites = [&](const QString &path, const QImage &image) {
            const QImage band =
                magickRegion(path, QRect(image.width() * 3 / 4, 15 * factor,
                                         image.width() / 4 - 75 * factor, 10 * factor));
            int count = 0;
            for (int y = 0; y < band.height(); ++y) {
                for (int x = 0; x < band.width(); ++x) count += band.pixelColor(x, y) == Qt::white;
            }
            return count;
        };
        QVERIFY(whites(over, overImage) > 0);
        QCOMPARE(whites(lock, lockImage), 0);

        const QString badge = dir.path() + QStringLiteral("/07-narrow-badge-5.png");
        QFile::copy(badge, testOutputDir() + QStringLiteral("/xtitle_badge_%1x.png").arg(factor));
        // The icon's place is (10, 10) to (36, 36); the 16-pixel badge its bottom-right corner,
        // seen right of the 17-pixel picture that stands over it.
        QVERIFY(closeColor(magickPixel(badge, QPoint(33, 30) * factor), kBadge));
        QVERIFY(!closeColor(magickPixel(badge, QPoint(18, 28) * factor), kBadge));
    }
};

QTEST_GUILESS_MAIN(XTitleTest)
#include "tst_xtitle.moc"
