#include "app/PlatformWindow.h"
#include "app/WindowPlacement.h"
#include "support/WidgetTestEnv.h"
#include "support/XServer.h"
#include "support/fakes/FakeClock.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/windowlevel.h"

#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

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

// The program's window level: the platform functions, as the application installs them.
struct PlatformLevel : Ui::WindowLevel {
    void updateOverlayed(QWidget *widget) override { psUpdateOverlayed(widget); }
    void showOverAll(QWidget *widget, bool canFocus) override { psShowOverAll(widget, canFocus); }
};

// A window that counts how often it was hidden.
class CountingWindow : public QWidget {
public:
    int hides = 0;

protected:
    void hideEvent(QHideEvent *) override { ++hides; }
};

// A display in front of an X server of the test's: a port on 127.0.0.1 (display
// "127.0.0.1:<n>") whose connections it passes on to the server's socket, on a thread of its
// own (a client waits for its replies on the test's), counting the connections and the
// replies the server sends. Each reply is a request that the client waited for.
class CountingDisplay {
public:
    explicit CountingDisplay(const QString &serverDisplay) {
        _relay = new Relay(QStringLiteral("/tmp/.X11-unix/X") + serverDisplay.mid(1), this);
        _relay->moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            _relay, [this] { _relay->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~CountingDisplay() {
        QMetaObject::invokeMethod(
            _relay, [this] { delete _relay; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    // Empty when no port was free.
    QByteArray display() const { return _display; }
    int connections() const { return _connections; }
    int replies() const { return _replies; }

private:
    // What the server sends one connection: the setup answer, then 32-byte messages, of
    // which replies (and generic events) say how many 4-byte words follow.
    struct ServerStream {
        QByteArray pending;
        bool setUp = false;
        bool byteOrderKnown = false;
        bool bigEndian = false;

        quint32 word(int at, int size) const {
            quint32 value = 0;
            for (int i = 0; i < size; ++i) {
                const quint32 byte = quint8(pending[at + (bigEndian ? i : size - 1 - i)]);
                value = (value << 8) | byte;
            }
            return value;
        }
        // The replies among the complete messages received so far.
        int take(const QByteArray &bytes) {
            pending += bytes;
            int replies = 0;
            for (;;) {
                qint64 size = 0;
                if (!setUp) {
                    if (pending.size() < 8) break;
                    size = 8 + 4 * qint64(word(6, 2));
                } else {
                    if (pending.size() < 32) break;
                    const quint8 type = quint8(pending[0]);
                    const bool longer = type == 1 || (type & 0x7f) == 35;
                    size = 32 + (longer ? 4 * qint64(word(4, 4)) : 0);
                    if (pending.size() >= size && type == 1) ++replies;
                }
                if (pending.size() < size) break;
                pending.remove(0, int(size));
                setUp = true;
            }
            return replies;
        }
    };

    class Relay : public QObject {
    public:
        Relay(const QString &serverSocket, CountingDisplay *counts)
            : _serverSocket(serverSocket), _counts(counts) {}

        // On the relay's thread, where its sockets live.
        void listen() {
            auto *listener = new QTcpServer(this);
            for (int number = 150; number < 400; ++number) {
                if (listener->listen(QHostAddress::LocalHost, quint16(6000 + number))) {
                    _counts->_display = "127.0.0.1:" + QByteArray::number(number);
                    break;
                }
            }
            connect(listener, &QTcpServer::newConnection, this, [this, listener] {
                while (QTcpSocket *client = listener->nextPendingConnection()) pass(client);
            });
        }

    private:
        void pass(QTcpSocket *client) {
            ++_counts->_connections;
            auto *server = new QLocalSocket(client);
            server->connectToServer(_serverSocket);
            if (!server->waitForConnected(5000)) {
                client->close();
                client->deleteLater();
                return;
            }
            auto stream = std::make_shared<ServerStream>();
            auto toServer = [client, server, stream] {
                const QByteArray bytes = client->readAll();
                if (!stream->byteOrderKnown && !bytes.isEmpty()) {
                    // The client's first byte: 'B' for most significant byte first.
                    stream->bigEndian = bytes[0] == 'B';
                    stream->byteOrderKnown = true;
                }
                server->write(bytes);
            };
            connect(client, &QTcpSocket::readyRead, server, toServer);
            connect(server, &QLocalSocket::readyRead, client, [this, client, server, stream] {
                const QByteArray bytes = server->readAll();
                _counts->_replies += stream->take(bytes);
                client->write(bytes);
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            connect(server, &QLocalSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            toServer();
        }

        const QString _serverSocket;
        CountingDisplay *const _counts;
    };

    QThread _thread;
    Relay *_relay = nullptr;
    QByteArray _display;
    std::atomic<int> _connections{0};
    std::atomic<int> _replies{0};
};

// The idle check's ticks while the user is away: 900 ms apart.
constexpr int kTicks = 10;
constexpr uint64 kTickMs = 900;

} // namespace

Q_DECLARE_METATYPE(TWindowPos)

namespace {

const PsWindowSizes kSizes{QSizeF(680, 600), QSizeF(1000, 620)};

// Two screens side by side: "A" 1920 x 1080 at the origin, "B" 1280 x 1024 to its right.
QVector<PsScreenInfo> twoScreens() {
    return {{QStringLiteral("A"), QRect(0, 0, 1920, 1080)},
            {QStringLiteral("B"), QRect(1920, 0, 1280, 1024)}};
}

TWindowPos savedOn(const QString &screen, int x, int y, int w, int h, int maximized = 0) {
    TWindowPos pos;
    pos.screenCrc = psScreenNameHash(screen);
    pos.maximized = maximized;
    pos.x = x;
    pos.y = y;
    pos.w = w;
    pos.h = h;
    return pos;
}

} // namespace

class PlatformWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The screen hash is the CRC-32 of the name's UTF-8 bytes ("123456789" is the check value).
    void screenHash() {
        QCOMPARE(quint32(psScreenNameHash(QStringLiteral("123456789"))), 0xCBF43926u);
    }

    // Where the window opens: the saved rectangle on its screen, or centred by default.
    void restore_data() {
        QTest::addColumn<TWindowPos>("saved");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        const QRect available(0, 30, 1920, 1050);
        const QRect centred(460, 245, 1000, 620); // 0 + 920 / 2, 30 + 430 / 2
        QTest::newRow("nothing saved") << TWindowPos() << available << centred;
        QTest::newRow("no height") << savedOn("A", 10, 10, 800, 0) << available << centred;
        QTest::newRow("screen gone") << savedOn("C", 10, 10, 800, 700) << available << centred;
        QTest::newRow("on A") << savedOn("A", 100, 50, 800, 700) << available
                              << QRect(100, 50, 800, 700);
        QTest::newRow("on B, relative")
            << savedOn("B", 100, 50, 800, 700) << available << QRect(2020, 50, 800, 700);
        QTest::newRow("clamped to B")
            << savedOn("B", 0, 0, 3000, 2000) << available << QRect(1920, 0, 1280, 1024);
        QTest::newRow("x at width - 10") << savedOn("B", 1270, 0, 800, 700) << available << centred;
        QTest::newRow("x at width - 11")
            << savedOn("B", 1269, 0, 800, 700) << available << QRect(3189, 0, 800, 700);
        QTest::newRow("y at height - 10")
            << savedOn("A", 0, 1070, 800, 700) << available << centred;
        QTest::newRow("odd available")
            << TWindowPos() << QRect(5, 0, 1001, 621) << QRect(5, 0, 1000, 620);
    }
    void restore() {
        QFETCH(TWindowPos, saved);
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QCOMPARE(psRestoredGeometry(saved, twoScreens(), available, kSizes), geometry);
    }

    // A screen too small for the window is no place for it, and no other screen is tried.
    void restoreOnSmallScreen() {
        const QVector<PsScreenInfo> screens{{QStringLiteral("S"), QRect(0, 0, 640, 480)},
                                            {QStringLiteral("S"), QRect(640, 0, 1920, 1080)}};
        const QRect available(0, 0, 1920, 1080);
        QCOMPARE(psRestoredGeometry(savedOn("S", 10, 10, 700, 600), screens, available, kSizes),
                 QRect(460, 230, 1000, 620));
    }

    // What is saved: the six values against the nearest screen, and nothing when nothing must
    // be written.
    void save_data() {
        QTest::addColumn<TWindowPos>("saved");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("written");
        QTest::addColumn<TWindowPos>("result");
        const TWindowPos onA = savedOn("A", 100, 50, 800, 700);
        QTest::newRow("moved on A")
            << onA << int(Qt::WindowNoState) << true << QRect(120, 60, 800, 700) << true
            << savedOn("A", 120, 60, 800, 700);
        QTest::newRow("moved to B")
            << onA << int(Qt::WindowNoState) << true << QRect(2100, 100, 900, 700) << true
            << savedOn("B", 180, 100, 900, 700);
        QTest::newRow("unchanged") << onA << int(Qt::WindowNoState) << true
                                   << QRect(100, 50, 800, 700) << false << TWindowPos();
        QTest::newRow("minimised") << onA << int(Qt::WindowMinimized) << true
                                   << QRect(0, 0, 800, 700) << false << TWindowPos();
        QTest::newRow("before the first show") << onA << int(Qt::WindowNoState) << false
                                               << QRect(0, 0, 800, 700) << false << TWindowPos();
        QTest::newRow("too small") << onA << int(Qt::WindowNoState) << true << QRect(0, 0, 679, 700)
                                   << false << TWindowPos();
        QTest::newRow("full screen counts as normal")
            << onA << int(Qt::WindowFullScreen) << true << QRect(0, 0, 1920, 1080) << true
            << savedOn("A", 0, 0, 1920, 1080);
        QTest::newRow("maximised keeps the rectangle")
            << onA << int(Qt::WindowMaximized) << true << QRect(0, 0, 1920, 1080) << true
            << savedOn("A", 100, 50, 800, 700, 1);
        QTest::newRow("maximised with nothing saved")
            << TWindowPos() << int(Qt::WindowMaximized) << true << QRect(2000, 10, 800, 700) << true
            << savedOn("B", 80, 10, 800, 700, 1);
        QTest::newRow("maximised again")
            << savedOn("A", 100, 50, 800, 700, 1) << int(Qt::WindowMaximized) << true
            << QRect(0, 0, 1920, 1080) << false << TWindowPos();
        // Centre (1920, 500): 960 from A's centre (960, 540) + 40, 640 from B's (2560, 512) + 12.
        QTest::newRow("nearest centre")
            << TWindowPos() << int(Qt::WindowNoState) << true << QRect(1520, 150, 800, 700) << true
            << savedOn("B", -400, 150, 800, 700);
    }
    void save() {
        QFETCH(TWindowPos, saved);
        QFETCH(int, state);
        QFETCH(bool, initialised);
        QFETCH(QRect, geometry);
        QFETCH(bool, written);
        QFETCH(TWindowPos, result);
        const std::optional<TWindowPos> pos = psPlacementToSave(
            saved, Qt::WindowState(state), initialised, geometry, twoScreens(), kSizes);
        QCOMPARE(bool(pos), written);
        if (!pos) return;
        QCOMPARE(pos->screenCrc, result.screenCrc);
        QCOMPARE(pos->maximized, result.maximized);
        QCOMPARE(QRect(pos->x, pos->y, pos->w, pos->h),
                 QRect(result.x, result.y, result.w, result.h));
    }

    // Two screens at the same distance from the window's centre: the first of the list.
    void tieTakesTheFirstScreen() {
        const QVector<PsScreenInfo> screens{{QStringLiteral("L"), QRect(0, 0, 1000, 1000)},
                                            {QStringLiteral("R"), QRect(1000, 0, 1000, 1000)}};
        const std::optional<TWindowPos> pos = psPlacementToSave(
            TWindowPos(), Qt::WindowNoState, true, QRect(600, 100, 800, 700), screens, kSizes);
        QVERIFY(pos);
        QCOMPARE(pos->screenCrc, psScreenNameHash(QStringLiteral("L")));
        QCOMPARE(pos->x, 600);
    }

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

    // Raising a shown window over the others and back never hides it: a pop-up menu opened
    // through the program's window level stays open (hiding would close and delete it), and
    // a plain window keeps its native window while its flags change.
    void windowLevelKeepsWindowsShown() {
        TestSupport::WidgetTestEnv env;
        PlatformLevel level;
        Ui::WindowLevel *before = Ui::setWindowLevel(&level);
        QPointer<PopupMenu> menu = new PopupMenu(st::defaultPopupMenu);
        menu->addAction(new QAction(QStringLiteral("Copy"), menu));
        menu->popup(QPoint(40, 40));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->windowFlags() & Qt::WindowStaysOnTopHint);
        Ui::setWindowLevel(before);
        delete menu;

        CountingWindow window;
        window.show();
        QWindow *native = window.windowHandle();
        psShowOverAll(&window, false);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(native->flags() & Qt::WindowStaysOnTopHint);
        psBringToBack(&window);
        QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!(native->flags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(window.hides, 0);
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowHandle(), native);
        // A hidden window simply takes the flags.
        window.hide();
        psShowOverAll(&window, true);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window.isHidden());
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
        QString missing;
        if (!XServer::haveTools({QStringLiteral("Xvfb")}, &missing)) QSKIP("no Xvfb");
        XServer server;
        QVERIFY2(server.start(QStringLiteral("640x480x24"), false), "Xvfb did not start");
        FakeClock clock(5000);
        ScopedClock installed(&clock);
        psUserActionDone();
        clock.advance(100000000);
        bool supported = false;
        uint64 idle = 0;
        {
            DisplayVariable display(server.display().toLatin1());
            supported = psIdleSupported();
            idle = psIdleTime();
        }
        QVERIFY(supported);
        QVERIFY(idle < 100000000); // the server's answer, not the time since the action
    }

    // The idle check's ticks while the user is away keep one connection to the server and
    // ask it nothing until input comes: the idle time is then the last answer and the time
    // since it. The first input after an answer (each time) has the next tick ask again.
    void idleTicksAskOnlyAfterInput() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("xdotool"));
        XServer server;
        QVERIFY2(server.start(QStringLiteral("640x480x24"), false), "Xvfb did not start");
        CountingDisplay counting(server.display());
        QVERIFY2(!counting.display().isEmpty(), "no free port for the display");
        FakeClock clock(5000);
        ScopedClock installed(&clock);
        DisplayVariable display(counting.display());
        const uint64 first = psIdleTime();
        QCOMPARE(counting.connections(), 1);
        int asked = counting.replies();
        for (int tick = 1; tick <= kTicks; ++tick) {
            clock.advance(kTickMs);
            QCOMPARE(psIdleTime(), first + tick * kTickMs);
        }
        QCOMPARE(counting.replies(), asked);
        // Input through the server's test extension, twice: a kept answer would now be a day.
        for (const char *to : {"10", "20"}) {
            clock.advance(86400000);
            const uint64 kept = psIdleTime();
            QCOMPARE(counting.replies(), asked);
            server.run(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QLatin1String(to), QLatin1String(to)});
            // The alarm's event comes over the socket when the server has handled the input.
            QTRY_VERIFY(psIdleTime() < kept);
            QCOMPARE(counting.replies(), asked + 1);
            asked = counting.replies();
        }
        QCOMPARE(counting.connections(), 1);
    }

    // The watch for input needs no ticks: the server's alarm event, arriving on the kept
    // connection, calls it once at the first input; a stopped watch is never called.
    void inputWatchCallsAtInput() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("xdotool"));
        XServer server;
        QVERIFY2(server.start(QStringLiteral("640x480x24"), false), "Xvfb did not start");
        CountingDisplay counting(server.display());
        QVERIFY2(!counting.display().isEmpty(), "no free port for the display");
        DisplayVariable display(counting.display());
        int calls = 0;
        QVERIFY(psWatchForInput([&calls] { ++calls; }));
        psStopInputWatch();
        server.run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("30"), QStringLiteral("30")});
        (void)psIdleTime(); // the answer after that input, with the alarm set again
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        QVERIFY(psWatchForInput([&calls] { ++calls; }));
        const int asked = counting.replies();
        server.run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("40")});
        QTRY_COMPARE(calls, 1);
        QCOMPARE(counting.replies(), asked); // the event told it: no question asked
        server.run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("50")});
        (void)psIdleTime();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(counting.connections(), 1);
    }

    // Without a display nothing tells of input: the caller polls.
    void inputWatchWithoutDisplay() {
        DisplayVariable display("");
        QVERIFY(!psWatchForInput([] {}));
    }

    // A server without the screen-saver extension is asked once: the ticks count from the
    // last user action without a round trip or a new connection each.
    void idleTicksWithoutTheExtensionAskNothing() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"));
        XServer server;
        QVERIFY2(server.start(QStringLiteral("640x480x24"), false, 0,
                              {QStringLiteral("-extension"), QStringLiteral("MIT-SCREEN-SAVER")}),
                 "Xvfb did not start");
        CountingDisplay counting(server.display());
        QVERIFY2(!counting.display().isEmpty(), "no free port for the display");
        FakeClock clock(5000);
        ScopedClock installed(&clock);
        DisplayVariable display(counting.display());
        psUserActionDone();
        QVERIFY(!psIdleSupported());
        const int asked = counting.replies();
        for (int tick = 1; tick <= kTicks; ++tick) {
            clock.advance(kTickMs);
            QCOMPARE(psIdleTime(), tick * kTickMs);
        }
        QCOMPARE(counting.replies(), asked);
        QCOMPARE(counting.connections(), 1);
    }
};

QTEST_MAIN(PlatformWindowTest)
#include "tst_platformwindow.moc"
