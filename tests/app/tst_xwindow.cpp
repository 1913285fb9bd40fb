// The real program's window on an X server of the test's own (Xvfb with openbox): found by
// xdotool and measured by xwininfo at 1000 x 620 centred on the screen, back at its saved place
// after a move and a restart, and seen in a picture of the screen (ImageMagick's import): the
// title strip, the window colour and the start page's login buttons. And scripts/with-display,
// which scripts/run uses, run without a display: it starts its own server, says which, the
// window appears there, and nothing of it is left once the program has ended.
// Skipped when the X tools are not installed.

#include "support/BuiltProgram.h"
#include "support/PixelChecks.h"
#include "support/ProgramBundle.h"
#include "support/ProgramWindows.h"
#include "support/WidgetShots.h"
#include "support/XServer.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <signal.h>

using namespace TestSupport;

namespace {

// The title strip's colour, or its colour in security mode, in which the program may start.
bool isTitleColor(const QColor &c) {
    return closeColor(c, QColor(100, 174, 111)) || closeColor(c, QColor(119, 119, 119));
}

} // namespace

namespace {

constexpr int kWaitMs = 120000;

XWindow waitForWindow(const XServer &server) { return waitForProgramWindow(server, kWaitMs); }

QImage screenPicture(const XServer &server, const QString &name) {
    const QString path = testOutputDir() + QLatin1Char('/') + name;
    server.run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class XWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                                   QStringLiteral("xprop"), QStringLiteral("import"));
        TESSALY_REQUIRE_BUILT(ProgramBundle::builtProgram(), "the program");
    }

    void placementAcrossRestarts() {
        XServer server;
        QVERIFY(server.start(QStringLiteral("1280x1024x24")));
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        programOnServer(bundle, server);
        QVERIFY(bundle.start());
        XWindow window = waitForWindow(server);
        QVERIFY2(!window.id.isEmpty(), qPrintable(bundle.log()));
        QCOMPARE(window.geometry, QRect((1280 - 1000) / 2, (1024 - 620) / 2, 1000, 620));

        // The picture, once the window has painted: the title strip's colour under the menu bar,
        // the window colour below, and the start page's blue login buttons in the lower half.
        const QRect area = window.geometry;
        QImage shot;
        int titleRow = -1;
        QElapsedTimer waited;
        waited.start();
        while (titleRow < 0 && waited.elapsed() < kWaitMs) {
            shot = screenPicture(server, QStringLiteral("xwindow_first.png"));
            for (int y = area.top(); !shot.isNull() && y < area.top() + 100 && titleRow < 0; ++y) {
                if (isTitleColor(shot.pixelColor(area.left() + 500, y))) titleRow = y;
            }
        }
        QVERIFY2(titleRow > area.top(), "no title strip under the menu bar");
        QVERIFY(isTitleColor(shot.pixelColor(area.left() + 500, titleRow + 38)));
        QCOMPARE(shot.pixelColor(area.left() + 500, area.bottom() - 10), QColor(255, 255, 255));
        const int body = titleRow + 39;
        const QRect lower(area.left() + 100, body + (area.bottom() - body) / 2, 800,
                          (area.bottom() - body) / 2);
        int blue = 0;
        for (int y = lower.top(); y <= lower.bottom(); y += 2) {
            for (int x = lower.left(); x <= lower.right(); x += 2) {
                if (closeColor(shot.pixelColor(x, y), QColor(49, 160, 217), 6)) ++blue;
            }
        }
        QVERIFY2(blue > 1000, qPrintable(QString::number(blue)));

        // Moved, the place is saved a second later; the next start opens there.
        const QString written = bundle.settingsStamp();
        server.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window.id,
                                               QStringLiteral("200"), QStringLiteral("150")});
        QTRY_VERIFY_WITH_TIMEOUT(xwininfoGeometry(server, window.id).topLeft() != area.topLeft(),
                                 kWaitMs);
        const QRect moved = xwininfoGeometry(server, window.id);
        QTRY_VERIFY_WITH_TIMEOUT(bundle.settingsStamp() != written, kWaitMs);
        QCOMPARE(bundle.stop(), 0);

        QVERIFY(bundle.start());
        window = waitForWindow(server);
        QVERIFY(!window.id.isEmpty());
        QCOMPARE(window.geometry, moved);
        QCOMPARE(bundle.stop(), 0);
    }

    void ownDisplay() {
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        QProcessEnvironment env = bundle.environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The sanitizer options of a program on an X server of the tests, which this script
        // stands in for.
        XServer::addSanitizerOptions(env);
        addProgramOnXSanitizerOptions(env);
        QProcess script;
        script.setProcessEnvironment(env);
        QDir().mkpath(bundle.workdir());
        script.start(sourceDir() + QStringLiteral("/scripts/with-display"),
                     {bundle.program(), QStringLiteral("-workdir"), bundle.workdir()});
        QVERIFY(script.waitForStarted(kWaitMs));
        QString said;
        const QRegularExpression server(QStringLiteral("server (:\\d+) .*pid (\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (!server.match(said).hasMatch() && waited.elapsed() < kWaitMs &&
               script.state() == QProcess::Running) {
            script.waitForReadyRead(200);
            said += QString::fromLocal8Bit(script.readAllStandardError());
        }
        const QRegularExpressionMatch match = server.match(said);
        QVERIFY2(match.hasMatch(), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("import -window root")));
        const QString display = match.captured(1);
        const pid_t xvfb = pid_t(match.captured(2).toInt());

        QProcessEnvironment tools = QProcessEnvironment::systemEnvironment();
        tools.insert(QStringLiteral("DISPLAY"), display);
        bool found = false;
        waited.restart();
        while (!found && waited.elapsed() < kWaitMs) {
            QProcess tree;
            tree.setProcessEnvironment(tools);
            tree.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-root"), QStringLiteral("-tree")});
            tree.waitForFinished(kWaitMs);
            found = QString::fromLocal8Bit(tree.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("\"Tessaly\".*1000x620")));
            if (!found) QThread::msleep(200);
        }
        QVERIFY(found);

        // As `timeout` does: the script ends the program, then its server.
        ::kill(pid_t(script.processId()), SIGTERM);
        QVERIFY(script.waitForFinished(kWaitMs));
        QCOMPARE(script.exitCode(), 0);
        QVERIFY(bundle.log().contains(QStringLiteral("Tessaly done, result: 0")));
        QCOMPARE(::kill(xvfb, 0), -1);
    }
};

QTEST_GUILESS_MAIN(XWindowTest)
#include "tst_xwindow.moc"
