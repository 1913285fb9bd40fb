#include "app/PlatformWindow.h"
#include "support/fakes/FakeClock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

namespace {

int areaReads = 0;
QRect countingArea(QWidget *) {
    ++areaReads;
    return QRect(0, 0, 100 * areaReads, 100);
}

// Runs with DISPLAY set to `value` (unset when empty), then restores it.
struct DisplayVariable {
    explicit DisplayVariable(const QByteArray &value) : _old(qgetenv("DISPLAY")) {
        if (value.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", value);
        }
    }
    ~DisplayVariable() {
        if (_old.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", _old);
        }
    }
    QByteArray _old;
};

} // namespace

class PlatformWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Read at most once a second, and again at once when the clock went back.
    void desktopRectCache() {
        FakeClock clock(10000);
        ScopedClock installed(&clock);
        areaReads = 0;
        psSetScreenAreaReader(countingArea);
        QCOMPARE(psDesktopRect().width(), 100);
        clock.setMs(11000);
        QCOMPARE(psDesktopRect().width(), 100);
        clock.setMs(11001);
        QCOMPARE(psDesktopRect().width(), 200);
        clock.setMs(11000);
        QCOMPARE(psDesktopRect().width(), 300);
        psSetScreenAreaReader(nullptr);
        QCOMPARE(areaReads, 3);
    }

    // Without a display, idle time counts from the last recorded user action.
    void idleWithoutDisplay() {
        DisplayVariable display("");
        FakeClock clock(5000);
        ScopedClock installed(&clock);
        psUserActionDone();
        clock.advance(2500);
        QVERIFY(!psIdleSupported());
        QCOMPARE(psIdleTime(), uint64(2500));
    }

    // With an X server, its screen-saver extension tells the idle time.
    void idleFromXServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) QSKIP("no Xvfb");
        // The server picks a free display itself and writes its number once it accepts
        // clients: no race with other tests' servers, no connection before it is ready. It
        // must not reset when a query's connection closes: while it resets, the next query's
        // connection is refused.
        QProcess server;
        server.start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!server.canReadLine() && waited.elapsed() < 20000) server.waitForReadyRead(200);
        const QString number = QString::fromLatin1(server.readLine().trimmed());
        QVERIFY2(!number.isEmpty(), "Xvfb did not report its display");
        FakeClock clock(5000);
        ScopedClock installed(&clock);
        psUserActionDone();
        clock.advance(100000000);
        bool supported = false;
        uint64 idle = 0;
        {
            DisplayVariable display((QLatin1Char(':') + number).toLatin1());
            supported = psIdleSupported();
            idle = psIdleTime();
        }
        server.terminate();
        server.waitForFinished();
        QVERIFY(supported);
        QVERIFY(idle < 100000000); // the server's answer, not the time since the action
    }
};

QTEST_GUILESS_MAIN(PlatformWindowTest)
#include "tst_platformwindow.moc"
