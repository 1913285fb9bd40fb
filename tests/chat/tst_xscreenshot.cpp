// The screen capture on an X server of the test's own with two X screens (the toolkit's two
// screens): a known picture on each root window, and each capture dialog's frozen grab equals
// that root, compared pixel by pixel by ImageMagick with what its import reads. Then the real
// pointer of xdotool drags a 200 x 100 region on the first screen (a picture of the screen
// lands in the test output folder), a press on the second screen claims a new capture there
// while the first ignores Escape, and the whole-desktop mode puts the desktop on the X
// clipboard, read back from outside with xclip; so does confirm with a rectangle drawn in
// the region, as the dialog renders it. Skipped when the X tools are missing.
//
// Xvfb's Xinerama stacks every head at (0, 0) and the toolkit then sees one screen, so the
// two screens are two X screens of one server.

#include "chat/ScreenShotBar.h"
#include "chat/ScreenShotButtons.h"
#include "chat/ScreenShotPaint.h"
#include "chat/ScreenShotPart.h"
#include "chat/ScreenShotStarter.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/XServer.h"
#include "support/XvfbDisplay.h"
#include "support/fakes/FakeScreenShotHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace TestSupport;

namespace {

QList<ScreenShotPart *> &parts() { return ScreenShotPart::_screenShotParts; }

} // namespace

class XScreenShotTest : public QObject {
    Q_OBJECT

    bool _running;
    QString _display;
    QTemporaryDir _dir;
    std::unique_ptr<WidgetTestEnv> _env;
    FakeScreenShotHost _host;

    // Runs an X tool on one X screen, keeping the event loop going (the clipboard's owner
    // is this process); its standard output, or a null array when it failed.
    QByteArray run(int screen, const QString &tool, const QStringList &args,
                   bool needSuccess = true) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", _display + "." + QString::number(screen));
        XServer::addSanitizerOptions(env);
        process.setProcessEnvironment(env);
        process.start(tool, args);
        if (!process.waitForStarted(10000)) return QByteArray();
        QElapsedTimer waited;
        waited.start();
        while (process.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
            QTest::qWait(20);
        }
        if (process.exitStatus() != QProcess::NormalExit || (needSuccess && process.exitCode())) {
            return QByteArray();
        }
        QByteArray out = process.readAllStandardOutput();
        return out.isNull() ? QByteArray("") : out;
    }
    bool xdo(int screen, const QStringList &args) { return !run(screen, "xdotool", args).isNull(); }
    bool pointer(int screen, QPoint p) {
        return xdo(screen, {"mousemove", "--screen", QString::number(screen),
                            QString::number(p.x()), QString::number(p.y())});
    }
    // The keyboard to a dialog (there is no window manager to move it).
    bool focus(int screen, QWidget *w) {
        return xdo(screen, {"windowfocus", "--sync", QString::number(w->winId())});
    }
    // The pixels that differ between two picture files, as ImageMagick counts them.
    int differing(const QString &a, const QString &b) {
        QProcess compare;
        compare.start("compare", {"-metric", "AE", a, b, "null:"});
        if (!compare.waitForFinished(30000)) return -1;
        bool ok = false;
        const int n = QString::fromUtf8(compare.readAllStandardError()).trimmed().toInt(&ok);
        return ok ? n : -1;
    }
    QString rootPicture(int screen, const QString &name) {
        const QString path = _dir.filePath(name);
        const QByteArray png = run(screen, "import", {"-window", "root", "png:-"});
        QFile file(path);
        if (png.isEmpty() || !file.open(QIODevice::WriteOnly)) return QString();
        file.write(png);
        return path;
    }

public:
    XScreenShotTest(bool running, QString display) : _running(running), _display(display) {}

private slots:
    void initTestCase() {
        TESSALY_SKIP_WITHOUT_TOOLS("Xvfb", "xdotool", "import", "display", "compare", "xclip",
                                   "convert");
        QVERIFY2(_running, "Xvfb did not start");
        QCOMPARE(QGuiApplication::screens().size(), 2);
        _env = std::make_unique<WidgetTestEnv>();
        Chat::setScreenShotHost(&_host);
        // A different picture on each root window.
        const char *kinds[2] = {"plasma:fractal", "gradient:orange-navy"};
        for (int j : {0, 1}) {
            const QSize size = QGuiApplication::screens()[j]->geometry().size();
            const QString file = _dir.filePath(QString("root%1.png").arg(j));
            QVERIFY(
                QProcess::execute("convert", {"-seed", "7", "-size",
                                              QString("%1x%2").arg(size.width()).arg(size.height()),
                                              kinds[j], file}) == 0);
            // It sets the root's background and ends with 1.
            QVERIFY(!run(j, "display", {"-window", "root", file}, false).isNull());
            // The root as an outside tool reads it, before any capture covers it.
            QVERIFY(!rootPicture(j, QString("import%1.png").arg(j)).isEmpty());
        }
    }
    void cleanupTestCase() {
        Chat::setScreenShotHost(nullptr);
        _env.reset();
    }
    void cleanup() {
        if (!parts().isEmpty()) parts().front()->exit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void grabEqualsRoot() {
        ScreenShotStarter::screenShot(false);
        QCOMPARE(parts().size(), 2);
        for (int j : {0, 1}) {
            ScreenShotPart *part = parts()[j];
            QCOMPARE(part->screenImage().size(), QGuiApplication::screens()[j]->geometry().size());
            const QString ours = _dir.filePath(QString("grab%1.png").arg(j));
            QVERIFY(part->screenImage().save(ours));
            QCOMPARE(differing(ours, _dir.filePath(QString("import%1.png").arg(j))), 0);
        }
        // The dialogs cover their screens, dimmed.
        QTRY_VERIFY(parts()[0]->isVisible() && parts()[1]->isVisible());
        QTRY_COMPARE(parts()[1]->windowHandle()->screen(), QGuiApplication::screens()[1]);
        QTest::qWait(300);
        const QString covered = rootPicture(0, "covered0.png");
        QVERIFY(differing(covered, _dir.filePath("import0.png")) > 100000);
    }

    // A real drag of 200 x 100 on the first screen: the region, its label and the bar.
    void dragRegion() {
        ScreenShotStarter::screenShot(false);
        QTRY_VERIFY(parts().size() == 2 && parts()[0]->isVisible());
        QTest::qWait(300);
        ScreenShotPart *part = parts()[0];
        QVERIFY(pointer(0, QPoint(200, 150)));
        QVERIFY(xdo(0, {"mousedown", "1"}));
        QVERIFY(pointer(0, QPoint(300, 200)));
        QVERIFY(pointer(0, QPoint(399, 249)));
        QVERIFY(xdo(0, {"mouseup", "1"}));
        QTRY_VERIFY(part->regionChosen());
        QCOMPARE(part->region(), QRect(200, 150, 200, 100));
        QCOMPARE(ScreenShotPart::_nowScreenIndex, 0);
        QTRY_VERIFY(part->bar()->isVisible());
        QTest::qWait(300);
        const QString shot = rootPicture(0, "region.png");
        QFile::copy(shot, testOutputDir() + "/xscreenshot_region.png");
        const QImage screen(shot);
        const QImage root(_dir.filePath("root0.png"));
        // Inside the region the frozen picture as it was, outside dimmed.
        QCOMPARE(screen.pixel(300, 200), root.pixel(300, 200));
        QVERIFY(qGray(screen.pixel(100, 400)) < qGray(root.pixel(100, 400)) ||
                qGray(root.pixel(100, 400)) < 8);
        // Escape on the claimed screen ends the capture on both.
        QVERIFY(focus(0, part));
        QVERIFY(xdo(0, {"key", "Escape"}));
        QTRY_VERIFY(parts().isEmpty());
    }

    // A press on the second screen claims the capture: Escape on the first does nothing.
    void claimOnSecondScreen() {
        ScreenShotStarter::screenShot(false);
        QTRY_VERIFY(parts().size() == 2 && parts()[1]->isVisible());
        QTest::qWait(300);
        QVERIFY(pointer(1, QPoint(100, 100)));
        QVERIFY(xdo(1, {"mousedown", "1"}));
        QTRY_COMPARE(ScreenShotPart::_nowScreenIndex, 1);
        QVERIFY(pointer(1, QPoint(180, 160)));
        QVERIFY(xdo(1, {"mouseup", "1"}));
        QTRY_VERIFY(parts()[1]->regionChosen());
        QCOMPARE(parts()[1]->region(), QRect(QPoint(100, 100), QPoint(180, 160)));
        QVERIFY(focus(0, parts()[0]));
        QVERIFY(xdo(0, {"key", "Escape"}));
        QTest::qWait(300);
        QCOMPARE(parts().size(), 2);
        QVERIFY(focus(1, parts()[1]));
        QVERIFY(xdo(1, {"key", "Escape"}));
        QTRY_VERIFY(parts().isEmpty());
    }

    // The whole desktop on the clipboard, read from outside as a PNG.
    void wholeDesktopOnClipboard() {
        ScreenShotStarter::startScreenShot(dbisstWholeDesktop);
        QVERIFY(parts().isEmpty());
        const QByteArray png =
            run(0, "xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
        QVERIFY(!png.isEmpty());
        const QString clip = _dir.filePath("clip.png");
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        const QString root = rootPicture(0, "desktop.png");
        QCOMPARE(QImage(clip).size(), QImage(root).size());
        QCOMPARE(differing(clip, root), 0);
    }
    // A rectangle drawn with the real pointer and confirm: the clipboard holds the region as
    // the dialog renders it, read from outside as a PNG.
    void confirmToClipboard() {
        ScreenShotStarter::screenShot(false);
        QTRY_VERIFY(parts().size() == 2 && parts()[0]->isVisible());
        QTest::qWait(300);
        ScreenShotPart *part = parts()[0];
        QVERIFY(pointer(0, QPoint(100, 100)));
        QVERIFY(xdo(0, {"mousedown", "1"}));
        QVERIFY(pointer(0, QPoint(339, 259)));
        QVERIFY(xdo(0, {"mouseup", "1"}));
        QTRY_VERIFY(part->regionChosen() && part->bar()->isVisible());
        auto center = [part](int button) {
            QWidget *b = part->bar()->button(button);
            return b->mapTo(part, b->rect().center());
        };
        QVERIFY(pointer(0, center(0)));
        QVERIFY(xdo(0, {"click", "1"}));
        QTRY_VERIFY(part->paintPanel()->isVisible());
        QVERIFY(pointer(0, QPoint(140, 130)));
        QVERIFY(xdo(0, {"mousedown", "1"}));
        QVERIFY(pointer(0, QPoint(200, 180)));
        QVERIFY(pointer(0, QPoint(260, 220)));
        QVERIFY(xdo(0, {"mouseup", "1"}));
        QTRY_COMPARE(part->recordCount(), 1);
        QTest::qWait(200);
        const QString rendered = _dir.filePath("rendered.png");
        QVERIFY(part->getShotPix().save(rendered));
        QTest::qWait(200);
        QVERIFY(pointer(0, center(8)));
        QVERIFY(xdo(0, {"click", "1"}));
        QTRY_VERIFY(parts().isEmpty());
        const QByteArray png =
            run(0, "xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
        QVERIFY(!png.isEmpty());
        const QString clip = _dir.filePath("confirmed.png");
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        QCOMPARE(QImage(clip).size(), QSize(240, 160));
        QCOMPARE(differing(clip, rendered), 0);
        QFile::copy(clip, testOutputDir() + "/xscreenshot_confirmed.png");
    }
};

int main(int argc, char **argv) {
    XvfbDisplay display("800x600x24", "640x480x24");
    QApplication app(argc, argv);
    XScreenShotTest test(display.running(), display.display());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xscreenshot.moc"
