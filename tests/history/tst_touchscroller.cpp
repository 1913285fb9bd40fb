// Touch scrolling of the message list on a clock the test moves: speed samples (first speed,
// mixing, clamping, long gaps, tiny components), coasting to a stop or to an end, a boost
// finger that rests or lifts, the long press that selects and opens the menu, a tap as a
// left click, and the touches that are ignored.

#include "core/types.h"
#include "history/TouchScroller.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClock.h"

#include <QApplication>
#include <QTouchEvent>
#include <QtTest>

namespace {

struct Target : TouchTarget {
    explicit Target(TestSupport::CallLog *l) : log(l) {}
    static QString at(const QPoint &p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
    bool contextMenuOpen() const override { return menuOpen; }
    void dragActionStart(const QPoint &p, Qt::MouseButton b) override {
        log->add(QStringLiteral("start %1 %2").arg(b == Qt::LeftButton ? "L" : "R", at(p)));
    }
    void dragActionUpdate(const QPoint &p) override { log->add("update " + at(p)); }
    void dragActionFinish(const QPoint &p, Qt::MouseButton b) override {
        log->add(QStringLiteral("finish %1 %2").arg(b == Qt::LeftButton ? "L" : "R", at(p)));
    }
    void dragActionCancel() override { log->add("cancel"); }
    void showTouchContextMenu(const QPoint &p) override { log->add("menu " + at(p)); }
    int scrollTop() const override { return top; }
    int scrollTopMax() const override { return max; }
    void scrollToY(int y) override { top = qBound(0, y, max); }

    TestSupport::CallLog *log;
    bool menuOpen = false;
    int top = 5000;
    int max = 10000;
};

struct Rig {
    TestSupport::FakeClock clock{1000};
    TestSupport::ScopedClock useClock{&clock};
    TestSupport::CallLog log;
    Target target{&log};
    TouchScroller scroller{&target};

    bool send(QEvent::Type type, const QPoint &screen, QTouchDevice *device) {
        QTouchEvent::TouchPoint point(0);
        point.setScreenPos(screen);
        const Qt::TouchPointState state = type == QEvent::TouchBegin ? Qt::TouchPointPressed
                                          : type == QEvent::TouchEnd ? Qt::TouchPointReleased
                                                                     : Qt::TouchPointMoved;
        point.setState(state);
        QTouchEvent e(type, device, Qt::NoModifier, state, {point});
        return scroller.touchEvent(&e);
    }
    // A finger lands at y 500, moves 30 px down twice, 10 ms apart, and lifts: the list
    // scrolls up by 30 and coasts at 3000 px/s.
    void flingDown(QTouchDevice *device) {
        send(QEvent::TouchBegin, {100, 500}, device);
        clock.advance(10);
        send(QEvent::TouchUpdate, {100, 530}, device);
        clock.advance(10);
        send(QEvent::TouchUpdate, {100, 560}, device);
        send(QEvent::TouchEnd, {100, 560}, device);
    }
};

QTouchDevice *touchScreen() {
    static QTouchDevice *device = QTest::createTouchDevice(QTouchDevice::TouchScreen);
    return device;
}

} // namespace

class TouchScrollerTest : public QObject {
    Q_OBJECT

private slots:
    // Samples after a first one: "dt dx dy" each.
    void speed_data() {
        QTest::addColumn<QStringList>("samples");
        QTest::addColumn<QPoint>("speed");
        QTest::newRow("30 px in 10 ms") << QStringList{"10 0 30"} << QPoint(0, 3000);
        QTest::newRow("again: mixed, clamped")
            << QStringList{"10 0 30", "10 0 30"} << QPoint(0, 2500);
        QTest::newRow("upwards clamped") << QStringList{"10 0 -30", "10 0 -30"} << QPoint(0, -2500);
        QTest::newRow("a quarter old, three quarters new")
            << QStringList{"10 0 10", "10 0 20"} << QPoint(0, 1750);
        QTest::newRow("factor is an integer quotient") << QStringList{"7 0 30"} << QPoint(0, 4260);
        QTest::newRow("one second") << QStringList{"1000 0 900"} << QPoint(0, 900);
        QTest::newRow("a gap of 1001 ms") << QStringList{"1001 0 900"} << QPoint(0, 0);
        QTest::newRow("sideways below 4 counts as none")
            << QStringList{"300 1 30"} << QPoint(0, 90);
        QTest::newRow("no time passed") << QStringList{"0 0 30"} << QPoint(0, 0);
    }
    void speed() {
        QFETCH(QStringList, samples);
        QFETCH(QPoint, speed);
        Rig rig;
        QPoint at(100, 500);
        rig.scroller.setTouchPoints(at, at);
        rig.scroller.touchUpdateSpeed();
        QCOMPARE(rig.scroller.velocity(), QPoint());
        for (const QString &sample : samples) {
            const QStringList v = sample.split(' ');
            rig.clock.advance(v[0].toULongLong());
            const QPoint next = at + QPoint(v[1].toInt(), v[2].toInt());
            rig.scroller.setTouchPoints(at, next);
            rig.scroller.touchUpdateSpeed();
            at = next;
        }
        QCOMPARE(rig.scroller.velocity(), speed);
    }

    // A sample taken while the list coasts adds a quarter of itself when it goes the same way
    // on both axes (up to 4000), and stops the list otherwise. The fling leaves (300, 3000).
    void coastSample_data() {
        QTest::addColumn<QPoint>("move"); // in 10 ms
        QTest::addColumn<QPoint>("speed");
        QTest::newRow("same way") << QPoint(10, 10) << QPoint(550, 3250);
        QTest::newRow("bounded to 4000") << QPoint(0, 100) << QPoint(300, 4000);
        QTest::newRow("back on y") << QPoint(10, -10) << QPoint(0, 0);
        QTest::newRow("back on x") << QPoint(-10, 10) << QPoint(0, 0);
    }
    void coastSample() {
        QFETCH(QPoint, move);
        QFETCH(QPoint, speed);
        Rig rig;
        rig.send(QEvent::TouchBegin, {100, 500}, touchScreen());
        rig.clock.advance(10);
        rig.send(QEvent::TouchUpdate, {103, 530}, touchScreen());
        rig.clock.advance(10);
        rig.send(QEvent::TouchUpdate, {106, 560}, touchScreen());
        rig.send(QEvent::TouchEnd, {106, 560}, touchScreen());
        QCOMPARE(rig.scroller.mode(), TouchCoast);
        QCOMPARE(rig.scroller.velocity(), QPoint(300, 3000));
        rig.scroller.touchUpdateSpeed(); // the first sample after the lift only counts as taken
        rig.clock.advance(10);
        rig.scroller.setTouchPoints({106, 560}, QPoint(106, 560) + move);
        rig.scroller.touchUpdateSpeed();
        QCOMPARE(rig.scroller.velocity(), speed);
    }

    void deaccelerate() {
        Rig rig;
        rig.scroller.setTouchPoints({0, 0}, {0, 0});
        rig.scroller.touchUpdateSpeed();
        rig.clock.advance(10);
        rig.scroller.setTouchPoints({0, 0}, {0, 20});
        rig.scroller.touchUpdateSpeed();
        QCOMPARE(rig.scroller.velocity(), QPoint(0, 2000));
        rig.scroller.touchDeaccelerate(15);
        QCOMPARE(rig.scroller.velocity(), QPoint(0, 1985));
        rig.scroller.touchDeaccelerate(5000);
        QCOMPARE(rig.scroller.velocity(), QPoint(0, 0));
    }

    // The fling from a start position, then 15 ms ticks until the list stops.
    void coasting_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("end");
        QTest::newRow("slows to a stop") << 5000 << 5000 - 30 - 4500;
        QTest::newRow("stops at the top") << 1000 << 0;
    }
    void coasting() {
        QFETCH(int, top);
        QFETCH(int, end);
        Rig rig;
        rig.target.top = top;
        rig.flingDown(touchScreen());
        QCOMPARE(rig.target.top, top - 30);
        QCOMPARE(rig.scroller.mode(), TouchCoast);
        QVERIFY(rig.scroller.kineticTimer().isActive());
        QCOMPARE(rig.scroller.kineticTimer().interval(), 15);
        QCOMPARE(rig.scroller.velocity(), QPoint(0, 3000));

        rig.clock.advance(15);
        rig.scroller.onTouchScrollTimer();
        QCOMPARE(rig.target.top, qMax(0, top - 30 - 45));
        int ticks = 1, last = rig.target.top;
        while (rig.scroller.kineticTimer().isActive() && ticks < 1000) {
            rig.clock.advance(15);
            rig.scroller.onTouchScrollTimer();
            QVERIFY(rig.target.top <= last);
            last = rig.target.top;
            ++ticks;
        }
        QVERIFY(!rig.scroller.kineticTimer().isActive());
        QCOMPARE(rig.scroller.mode(), TouchFollow);
        QVERIFY(!rig.scroller.scrolling());
        if (end == 0) {
            QCOMPARE(rig.target.top, 0);
        } else {
            // About v^2 / 2a with a = 1000 px/s^2 (15 px less every 15 ms): 4500 px.
            QVERIFY2(qAbs(rig.target.top - end) < 60, qPrintable(QString::number(rig.target.top)));
        }
    }

    // A finger landing on the coasting list: resting more than 40 ms stops it; lifting
    // within 40 ms lets it coast on; moving steers it.
    void boost_data() {
        QTest::addColumn<int>("restMs");
        QTest::addColumn<bool>("lift");
        QTest::addColumn<int>("mode");
        QTest::newRow("rests 41 ms") << 41 << false << int(TouchFollow);
        QTest::newRow("rests 40 ms") << 40 << false << int(TouchBoost);
        QTest::newRow("lifted within 40 ms") << 30 << true << int(TouchCoast);
    }
    void boost() {
        QFETCH(int, restMs);
        QFETCH(bool, lift);
        QFETCH(int, mode);
        Rig rig;
        rig.flingDown(touchScreen());
        rig.clock.advance(15);
        rig.scroller.onTouchScrollTimer();
        QVERIFY(rig.send(QEvent::TouchBegin, {100, 300}, touchScreen()));
        QCOMPARE(rig.scroller.mode(), TouchBoost);
        QVERIFY(!rig.scroller.longPressTimer().isActive());
        rig.clock.advance(quint64(restMs));
        if (lift) rig.send(QEvent::TouchEnd, {100, 300}, touchScreen());
        const int before = rig.target.top;
        rig.scroller.onTouchScrollTimer();
        QCOMPARE(int(rig.scroller.mode()), mode);
        if (mode == TouchFollow) {
            QCOMPARE(rig.scroller.velocity(), QPoint());
            QCOMPARE(rig.target.top, before);
        } else {
            QVERIFY(rig.target.top < before);
        }
        QCOMPARE(rig.log.calls(), QStringList());
    }

    void boostSteers() {
        Rig rig;
        rig.flingDown(touchScreen());
        rig.send(QEvent::TouchBegin, {100, 300}, touchScreen());
        const QPoint coasting = rig.scroller.velocity();
        rig.clock.advance(10);
        rig.send(QEvent::TouchUpdate, {100, 320}, touchScreen()); // starts scrolling: a sample
        rig.clock.advance(10);
        rig.send(QEvent::TouchUpdate, {100, 330}, touchScreen());
        QCOMPARE(rig.scroller.mode(), TouchBoost);
        // 3000 mixed with 2000 (20 px in 10 ms), then with 1000.
        QCOMPARE(coasting.y(), 3000);
        QCOMPARE(rig.scroller.velocity().y(), (3000 / 4 + 2000 * 3 / 4) / 4 + 1000 * 3 / 4);
    }

    void gestures_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("tap") << "tap" << QStringList{"start L 100,500", "finish L 100,500"};
        QTest::newRow("long press")
            << "long"
            << QStringList{"start L 100,500", "update 140,520", "finish R 140,520", "menu 140,520"};
        QTest::newRow("cancel") << "cancel" << QStringList{"cancel"};
        QTest::newRow("touch pad") << "pad" << QStringList();
        QTest::newRow("menu open") << "menu" << QStringList();
    }
    void gestures() {
        QFETCH(QString, gesture);
        QFETCH(QStringList, calls);
        Rig rig;
        static QTouchDevice *pad = QTest::createTouchDevice(QTouchDevice::TouchPad);
        QTouchDevice *device = gesture == "pad" ? pad : touchScreen();
        rig.target.menuOpen = gesture == "menu";
        const bool handled = rig.send(QEvent::TouchBegin, {100, 500}, device);
        QCOMPARE(handled, gesture != "pad");
        QCOMPARE(rig.scroller.active(), gesture != "pad" && gesture != "menu");
        if (rig.scroller.active()) {
            QVERIFY(rig.scroller.longPressTimer().isActive());
            QCOMPARE(rig.scroller.longPressTimer().interval(), QApplication::startDragTime());
        }
        if (gesture == "long") {
            rig.scroller.onTouchSelectTimer();
            QVERIFY(rig.scroller.selecting());
            rig.send(QEvent::TouchUpdate, {140, 520}, device);
            rig.send(QEvent::TouchEnd, {140, 520}, device);
        } else if (gesture == "cancel") {
            rig.send(QEvent::TouchCancel, {100, 500}, device);
        } else {
            rig.send(QEvent::TouchEnd, {100, 500}, device);
        }
        QCOMPARE(rig.log.calls(), calls);
        QVERIFY(!rig.scroller.active());
        QVERIFY(!rig.scroller.selecting());
        QVERIFY(!rig.scroller.longPressTimer().isActive());
        QCOMPARE(rig.target.top, 5000);
    }
};

QTEST_MAIN(TouchScrollerTest)
#include "tst_touchscroller.moc"
