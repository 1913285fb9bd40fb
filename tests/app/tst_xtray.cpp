// The tray icon on a real X server of the test's own (Xvfb) with openbox and trayer, an
// XEmbed tray from Debian: the icon sits inside trayer's window, the blink's two phases as
// pictures of the tray (the glyph in one, nothing in the other), closing the signed-in window
// hides it to the tray and a press on the icon (xdotool) brings it back; once trayer is gone
// the desktop offers no tray, the icon no longer blinks, and closing quits. Skipped without Xvfb,
// openbox, trayer or the X tools.

#include "app/PsSystemTray.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/XvfbDisplay.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QtTest>

#include <functional>
#include <memory>

using namespace TestSupport;

namespace {

QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A picture of a part of the screen: the whole screen by ImageMagick's import, cut here.
QImage grabScreen(const QRect &rect) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path).convertToFormat(QImage::Format_RGB32).copy(rect);
}

int darkPixels(const QImage &image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() < 60) ++dark;
        }
    }
    return dark;
}

// Where the icon's window is on the screen: the toolkit's icon window is embedded in the
// tray, and QSystemTrayIcon::geometry() tells its place in the tray's window only.
QRect iconOnScreen() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            return QRect(widget->mapToGlobal(QPoint()), widget->size());
        }
    }
    return QRect();
}

void stopProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class XTrayTest : public QObject {
    Q_OBJECT

public:
    explicit XTrayTest(bool display) : _display(display) {}

private:
    bool _display;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    QProcess _openbox, _trayer;
    CallLog _log;
    FakeWindowScreens _screens{&_log};
    FakeWindowLayer _layer{&_log};
    std::unique_ptr<ScopedWindowScreens> _useScreens;
    std::unique_ptr<ScopedWindowLayer> _useLayer;
    std::unique_ptr<PsSystemTray> _tray;
    std::unique_ptr<ScopedWindowTray> _useTray;
    std::unique_ptr<TWindow> _window;

private slots:
    void initTestCase() {
        if (!_display) QSKIP("no Xvfb");
        for (const char *tool : {"openbox", "trayer", "xwininfo", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("no %1").arg(QLatin1String(tool))));
            }
        }
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        _openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(_openbox.waitForStarted());
        _trayer.start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                       QStringLiteral("right"), QStringLiteral("--widthtype"),
                       QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                       QStringLiteral("--SetDockType"), QStringLiteral("true"),
                       QStringLiteral("--transparent"), QStringLiteral("false")});
        QVERIFY(_trayer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);

        _useScreens = std::make_unique<ScopedWindowScreens>(&_screens);
        _useLayer = std::make_unique<ScopedWindowLayer>(&_layer);
        _tray = std::make_unique<PsSystemTray>();
        _useTray = std::make_unique<ScopedWindowTray>(_tray.get());
        cSetDesktopNotify(false); // the test moves the blink by hand
        Xmpp::setSelf(QStringLiteral("u1"));
        _window = std::make_unique<TWindow>();
        App::setWnd(_window.get());
        _window->createWinId();
        _window->init();
        _window->setupIntro(false, false);
        _window->firstShow();
        // Embedded in trayer, at the top right, and wholly on the screen: trayer first places
        // the icon at the screen's edge and moves it in once it has grown to hold it, and a
        // picture cut there would be the black outside the screen.
        QTRY_VERIFY_WITH_TIMEOUT(
            iconOnScreen().x() > 400 && QRect(0, 0, 800, 600).contains(iconOnScreen()), 20000);
    }
    void cleanupTestCase() {
        App::setWnd(nullptr);
        _window.reset();
        _useTray.reset();
        _tray.reset();
        Xmpp::setSelf(QString());
        stopProcess(_trayer);
        stopProcess(_openbox);
        _dir.reset();
        _env.reset();
    }

    // trayer holds the icon's window.
    void iconInsideTrayer() {
        const QRect icon = iconOnScreen();
        const QString tree =
            run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        const int panel = tree.indexOf(QStringLiteral("\"panel\""));
        QVERIFY2(panel >= 0, qPrintable(tree));
        const QString size = QStringLiteral("%1x%2+").arg(icon.width()).arg(icon.height());
        const QString below = tree.mid(panel, 2000);
        QVERIFY2(below.contains(size), qPrintable(below));
    }

    // The glyph in the shown phase, nothing where it was in the empty one.
    void blinkPhases() {
        const QRect icon = iconOnScreen();
        QVERIFY(icon.isValid());
        // The tray host redraws in its own time: each phase is taken once two grabs a moment
        // apart agree and show what the phase should.
        const auto settled = [&](const std::function<bool(const QImage &)> &wanted) {
            QImage last;
            for (int i = 0; i < 50; ++i) {
                QTest::qWait(100);
                const QImage now = grabScreen(icon);
                if (!now.isNull() && now == last && wanted(now)) return now;
                last = now;
            }
            return last;
        };
        _tray->stopIconSplash();
        const QImage shown = settled([&](const QImage &i) { return darkPixels(i) > 10; });
        _tray->onSplash();
        const QImage empty = settled([&](const QImage &i) { return darkPixels(i) == 0; });
        _tray->onSplash();
        const QImage back = settled([&](const QImage &i) { return i == shown; });
        QVERIFY(!shown.isNull());
        // The tray's corner of the screen in each phase, for a person to look at.
        const QRect corner = icon.adjusted(-60, -8, 8, 8).intersected(QRect(0, 0, 800, 600));
        _tray->onSplash();
        QTest::qWait(300);
        grabScreen(corner).save(testOutputDir() + QStringLiteral("/xtray-empty.png"));
        _tray->onSplash();
        QTest::qWait(300);
        grabScreen(corner).save(testOutputDir() + QStringLiteral("/xtray-shown.png"));
        QVERIFY2(darkPixels(shown) > 10, qPrintable(QString::number(darkPixels(shown))));
        QCOMPARE(darkPixels(empty), 0);
        QCOMPARE(back, shown);
    }

    // Closing hides the signed-in window to the tray; a press on the icon brings it back.
    void closeToTrayAndBack() {
        QVERIFY(_window->psHasTrayIcon());
        _window->close();
        QVERIFY(_window->isHidden());
        QVERIFY(!App::quiting());
        const QPoint centre = iconOnScreen().center();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(_window->isVisible(), 10000);
    }

    // Without trayer the desktop offers no tray: the blink that ran stops at its next step and
    // unread starts none, and closing quits. (Last: quitting stays set.)
    void withoutTrayCloseQuits() {
        cSetDesktopNotify(true);
        _tray->updateCounter(2);
        QVERIFY(_tray->splashing());
        stopProcess(_trayer);
        QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!_tray->splashing(), 5000);
        _tray->updateCounter(2);
        QVERIFY(!_tray->splashing());
        QVERIFY(!_window->psHasTrayIcon());
        _window->close();
        QVERIFY(App::quiting());
    }
};

int main(int argc, char **argv) {
    XvfbDisplay display("800x600x24");
    QApplication app(argc, argv);
    XTrayTest test(display.running());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xtray.moc"
