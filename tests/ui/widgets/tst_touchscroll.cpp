// Kinetic touch scrolling, driven by touch events of a test touch screen and the test clock.
// The glide is stepped by calling its timer slot after moving the clock: the test never lets
// the event loop run while a glide is on, so the real 15 ms timer never steps it.

#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;

Q_DECLARE_METATYPE(QVector<QPoint>)

namespace {

class Content : public TWidget {
public:
    Content() { resize(300, 5000); }

protected:
    void paintEvent(QPaintEvent *e) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// A window with a 300 x 200 touch area over 5,000 px of content, scrolled to 2,000.
struct TouchArea {
    TouchArea() {
        window.resize(300, 200);
        area = new ScrollArea(&window, st::scrollDef, true);
        area->setGeometry(0, 0, 300, 200);
        content = new Content();
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        area->scrollToY(2000);
    }
    ~TouchArea() {
        delete area;
        delete content;
    }

    QWidget window;
    ScrollArea *area = nullptr;
    Content *content = nullptr;
};

// One finger on the window, moved in window coordinates; every event is delivered at once
// and the event loop does not run.
class Finger {
public:
    Finger(QWidget *window, QTouchDevice *device)
        : _window(window), _sequence(QTest::touchEvent(window, device, false)) {}

    void press(QPoint p) {
        _pos = p;
        _sequence.press(0, p, _window).commit(false);
    }
    void moveBy(int dy) {
        _pos.ry() += dy;
        _sequence.move(0, _pos, _window).commit(false);
    }
    void release() { _sequence.release(0, _pos, _window).commit(false); }

private:
    QWidget *_window;
    QTest::QTouchEventSequence _sequence;
    QPoint _pos;
};

} // namespace

class TouchScrollTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    QTouchDevice *_screen = nullptr;
    QTouchDevice *_pad = nullptr;

    // Presses at (150, 100), moves 20 px up to start the gesture (which only starts the speed
    // measure), then each (ms, dy) step; lifts the finger at the last step's time.
    void stroke(TouchArea &t, const QVector<QPoint> &steps, QTouchDevice *device = nullptr) {
        Finger finger(&t.window, device ? device : _screen);
        finger.press(QPoint(150, 100));
        _env->clock.advance(10);
        finger.moveBy(-20);
        for (const QPoint &step : steps) {
            _env->clock.advance(uint64(step.x()));
            finger.moveBy(step.y());
        }
        finger.release();
    }

    // One glide step after ms; returns how far the top moved.
    int tick(TouchArea &t, int ms) {
        const int before = t.area->scrollTop();
        _env->clock.advance(uint64(ms));
        t.area->onTouchScrollTimer();
        return t.area->scrollTop() - before;
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        _pad = QTest::createTouchDevice(QTouchDevice::TouchPad);
    }
    void cleanupTestCase() { _env.reset(); }

    void glideSpeed_data() {
        QTest::addColumn<QVector<QPoint>>("steps");
        QTest::addColumn<int>("followed");
        QTest::addColumn<int>("glided");

        // The glide's first step is 100 ms long: it moves the top by a tenth of the speed.
        QTest::newRow("below 4 px/s counts as none") << QVector<QPoint>{{1000, -3}} << 3 << 0;
        QTest::newRow("first speed taken whole (3000 px/s)")
            << QVector<QPoint>{{10, -30}} << 30 << 300;
        QTest::newRow("later speeds averaged and bounded to 2500")
            << QVector<QPoint>{{10, -30}, {10, -30}} << 60 << 250;
        QTest::newRow("later speeds averaged: 1000/4 + 600*3/4")
            << QVector<QPoint>{{10, -10}, {20, -12}} << 22 << 70;
        QTest::newRow("downward finger glides up") << QVector<QPoint>{{10, 30}} << -30 << -300;
    }

    void glideSpeed() {
        QFETCH(QVector<QPoint>, steps);
        QFETCH(int, followed);
        QFETCH(int, glided);
        TouchArea t;
        stroke(t, steps);
        QCOMPARE(t.area->scrollTop(), 2000 + followed);
        QCOMPARE(tick(t, 100), glided);
    }

    void glideSlowsAndStopsAtTheEnds_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("end");
        QTest::newRow("top") << 1000 << 30 << 0;
        QTest::newRow("bottom") << 4000 << -30 << 4800;
    }

    void glideSlowsAndStopsAtTheEnds() {
        QFETCH(int, start);
        QFETCH(int, dy);
        QFETCH(int, end);
        TouchArea t;
        t.area->scrollToY(start);
        stroke(t, {{10, dy}});
        const int direction = dy < 0 ? 1 : -1;
        QCOMPARE(tick(t, 50), direction * 150);  // 3000 px/s
        QCOMPARE(tick(t, 100), direction * 295); // 1 px/s slower for every millisecond
        const int left = end - t.area->scrollTop();
        QCOMPARE(tick(t, 1000), left); // stops at the end
        QCOMPARE(t.area->scrollTop(), end);
        // The step that could not move ended the glide: later ticks move nothing.
        QCOMPARE(tick(t, 100), 0);
        t.area->scrollToY(2000);
        QCOMPARE(tick(t, 100), 0);
    }

    void restingFingerStopsTheGlide() {
        TouchArea t;
        stroke(t, {{10, -30}});
        QCOMPARE(tick(t, 100), 300);
        Finger finger(&t.window, _screen);
        finger.press(QPoint(150, 150));
        QCOMPARE(tick(t, 41), 0); // resting over 40 ms
        QCOMPARE(tick(t, 100), 0);
        finger.release();
        QCOMPARE(tick(t, 100), 0);
    }

    void movingFingerKeepsTheGlide() {
        TouchArea t;
        stroke(t, {{10, -30}});
        QCOMPARE(tick(t, 100), 300); // 2900 px/s left
        const int top = t.area->scrollTop();
        Finger finger(&t.window, _screen);
        finger.press(QPoint(150, 150));
        _env->clock.advance(20);
        finger.moveBy(-30);                 // 1500 px/s, averaged: 2900/4 + 1500*3/4 = 1850
        QCOMPARE(t.area->scrollTop(), top); // the finger steers, the glide moves
        QCOMPARE(tick(t, 20), 74);          // 40 ms since the last step
        finger.release();
        QCOMPARE(tick(t, 100), 181); // 1850 - 40 px/s
    }

    void shortStrokeNeverScrolls() {
        TouchArea t;
        Finger finger(&t.window, _screen);
        finger.press(QPoint(150, 100));
        for (int i = 0; i < 3; ++i) {
            _env->clock.advance(10);
            finger.moveBy(-3);
        }
        finger.release();
        QCOMPARE(t.area->scrollTop(), 2000);
        QCOMPARE(tick(t, 100), 0);
    }

    void touchOnAChildOfTheContentIsNotTaken() {
        TouchArea t;
        auto *child = new QWidget(t.content);
        child->setGeometry(0, 2000, 300, 50); // the top 50 px of the view
        child->show();
        stroke(t, {{10, -30}}); // begins at y 100: below the child
        QCOMPARE(t.area->scrollTop(), 2030);
        t.area->scrollToY(2000);
        Finger finger(&t.window, _screen);
        finger.press(QPoint(150, 20));
        _env->clock.advance(10);
        finger.moveBy(-40);
        _env->clock.advance(10);
        finger.moveBy(-40);
        finger.release();
        QCOMPARE(t.area->scrollTop(), 2000);
    }

    void cancelEndsTheGesture() {
        TouchArea t;
        Finger finger(&t.window, _screen);
        finger.press(QPoint(150, 100));
        _env->clock.advance(10);
        finger.moveBy(-20);
        _env->clock.advance(10);
        finger.moveBy(-30);
        QCOMPARE(t.area->scrollTop(), 2030);
        QTouchEvent cancel(QEvent::TouchCancel, _screen);
        QApplication::sendEvent(t.content, &cancel);
        _env->clock.advance(10);
        finger.moveBy(-30);
        finger.release();
        QCOMPARE(t.area->scrollTop(), 2030);
        QCOMPARE(tick(t, 100), 0);
    }

    void touchPadIsIgnored() {
        TouchArea t;
        stroke(t, {{10, -30}, {10, -30}}, _pad);
        QCOMPARE(t.area->scrollTop(), 2000);
        QCOMPARE(tick(t, 100), 0);
    }
};

QTEST_MAIN(TouchScrollTest)
#include "tst_touchscroll.moc"
