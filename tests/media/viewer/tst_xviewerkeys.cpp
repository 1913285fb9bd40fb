// The keyboard after the viewer's actions menu, on an X server of the test's own with the
// openbox window manager and a window standing for the main window under the viewer
// (media_viewer_gallery --x --behind). The viewer is a window no window manager looks after:
// when a menu that held the keys went, the manager gave them to the window below, whose
// Escape then closed the chat while the viewer stayed. Copy chosen from the menu by its keys,
// Escape closes the viewer and reaches nothing below. Skipped when the X tools are missing.

#include "servers/OwnedProcess.h"
#include "support/XServerSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

class XViewerKeysTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    TestServers::OwnedProcess _manager;

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                         QStringLiteral("xdotool"), QStringLiteral("xprop")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/media_viewer_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("1440x900x24")), qPrintable(_x.error()));
        _manager.setProcessEnvironment(_x.environment());
        _manager.start(QStringLiteral("openbox"), QStringList());
        QVERIFY(_manager.waitForStarted(XServerSession::kWaitMs));
        // Ready once it has taken the root window's support property.
        QElapsedTimer waited;
        waited.start();
        while (!_x.run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains("window id")) {
            QVERIFY(waited.elapsed() < XServerSession::kWaitMs);
            QThread::msleep(50);
        }
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("--x"), QStringLiteral("--behind")}),
                 qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.tell(QStringLiteral("quit"));
        _x.stop();
        _manager.terminate();
        _manager.waitForFinished(5000);
    }

    void escapeAfterTheMenuClosesTheViewer() {
        // The pointer on the more control opens the menu, which takes the keys: Down, Down and
        // Return choose its second entry, Copy.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("400")}));
        QTest::qWait(300);
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("1417"), QStringLiteral("860")}));
        QTest::qWait(800);
        for (const char *key : {"Down", "Down", "Return"}) {
            QVERIFY(_x.xdotool({QStringLiteral("key"), QString::fromLatin1(key)}));
            QTest::qWait(100);
        }
        QTest::qWait(800);
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("hidden")), qPrintable(_x.lines().join('\n')));
        QCOMPARE(_x.lineStarting(QStringLiteral("behind key")), QString());
    }
};

QTEST_MAIN(XViewerKeysTest)
#include "tst_xviewerkeys.moc"
