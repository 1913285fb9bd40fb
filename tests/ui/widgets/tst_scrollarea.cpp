// The scroll area: where its bars sit and how long they are (up to the tallest content a
// widget may have), their fades, drags and track clicks, the shadows, scrollToY, the refusal
// to scroll while disabled, keys that belong to the parent, split content in both layout
// directions, and that the area never owns what it scrolls.

#include "core/settings.h"
#include "support/PixelChecks.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QPointer>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Drives a real ScrollArea with synthetic input events and checks the resulting positions,
// geometry, signals, colours and grabbed pixels. A slot ending in _data fills the table from which
// the slot of the same stem fetches its values, row by row. Two clocks are at work: fades move
// when the shared environment is stepped, while the bar's hide timer is a QTimer that needs the
// event loop. A test that waits for a fade therefore lets the timer run out first and steps the
// environment afterwards. The content widgets are created and deleted by the tests, so their
// release has to be ordered against that of the area.
class Content : public TWidget {
public:
    Content(int w, int h, QColor color = Qt::white) : _color(color) { resize(w, h); }

protected:
    void paintEvent(QPaintEvent *e) override { QPainter(this).fillRect(rect(), _color); }

private:
    QColor _color;
};

// Paints the main part blue and the second part red, and notes what it was asked to paint.
class TwoParts : public SplittedWidget {
public:
    TwoParts() : SplittedWidget(nullptr) { resize(100, 600); }

    // The region is recorded before it is filled, and paintingOther picks both the list and the
    // colour. A part painted with the wrong flag thus shows up in the pixels as well as in the
    // lists.
    void paintRegion(Painter &p, const QRegion &region, bool paintingOther) override {
        (paintingOther ? otherRegions : mainRegions) << region;
        p.fillRect(region.boundingRect(), paintingOther ? Qt::red : Qt::blue);
    }

    // Regions pile up over repeated paints, so a test that wants the current state reads the last
    // entry.
    QList<QRegion> mainRegions, otherRegions;
};

// Stands in as the parent of a scroll area. A key event that the area ignores is passed on by Qt
// to the parent widget, so an entry in keys means that the area left the key alone.
class KeyRecorder : public QWidget {
public:
    QList<QKeySequence> keys;

protected:
    // The modifier keys' own presses aside.
    void keyPressEvent(QKeyEvent *e) override {
        // Key and modifiers are joined into one value, so Alt+Up and a plain Up are recorded as
        // different sequences.
        if (e->key() != Qt::Key_Alt) keys << QKeySequence(e->key() | e->modifiers());
    }
};

// A shown window with one scroll area, 20 px in from each edge, and plain content as wide as the
// area. With the default height of 200, the furthest scroll position is contentHeight - 200, for
// example 1800 for 2000 px of content.
struct Shown {
    Shown(const style::flatScroll &st, int contentHeight, int w = 300, int h = 200) {
        window = std::make_unique<QWidget>();
        window->resize(w + 40, h + 40);
        // The window is the parent and deletes the area, which is why area is a plain pointer with
        // no delete of its own.
        area = new ScrollArea(window.get(), st, false);
        area->setGeometry(20, 20, w, h);
        content = new Content(w, contentHeight);
        area->setWidget(content);
        window->show();
        // Layout that is still pending is applied here, so tests can read bar geometry at once
        // without running the event loop.
        myEnsureResized(area);
    }
    // The window goes first and takes the area with it, and the content is deleted after that.
    // Deleting in this order also runs the area's destructor while it still holds live content.
    // Had the area deleted the content, the QPointer would be null and the delete below would do
    // nothing, instead of freeing it twice.
    ~Shown() {
        window.reset();
        delete content;
    }

    std::unique_ptr<QWidget> window;
    ScrollArea *area;
    QPointer<Content> content;
};

style::flatScroll withHideDelay(double hideDelay) {
    // Works on a copy, because st::scrollDef is shared by the other tests and must keep its own
    // delay.
    style::flatScroll st = st::scrollDef;
    st.hideDelay = hideDelay;
    return st;
}

// Finds the timer by type, not by name, so it relies on the hide timer being the first QTimer
// among the bar's children. It returns null if there is none, and callers use the result
// unchecked.
QTimer *hideTimerOf(ScrollBar *bar) { return bar->findChild<QTimer *>(); }

} // namespace

class ScrollAreaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    // Runs once, after QTEST_MAIN has created the application that widgets need. The one
    // environment, and so its clock, serves all tests here.
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    // Runs before every test row. splitContent switches to right to left, and a failed check
    // leaves a test early, so the direction is put back here and not at the end of that test.
    void init() { cSetRtl(false); }

    void barGeometry_data() {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("scrollTo");
        QTest::addColumn<double>("minBarLength");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");

        // The track is 194 px: 200 less deltaTop and deltaBottom.
        const int tallest = QWIDGETSIZE_MAX;
        // The furthest scroll position is the content height less the 200 px view.
        const int tallestMax = tallest - 200;
        // The bar takes the visible share of the track: 194 * 200 / 400 = 97 px.
        QTest::newRow("half at top") << 400 << 0 << 20. << true << 0 << 97;
        QTest::newRow("half at end ends at the track's end")
            << 400 << 200 << 20. << true << 97 << 97;
        // The visible share would be 194 * 200 / 4000, under 10 px, so the minimum of 20 applies.
        QTest::newRow("short bar raised to the minimum") << 4000 << 0 << 20. << true << 0 << 20;
        // A 20 px bar has 174 px to travel. The maximum, 16777015, is odd, so its half is rounded
        // down to 8388507 and the offset comes out just under 87, which truncates to 86.
        QTest::newRow("tallest, middle") << tallest << tallestMax / 2 << 20. << true << 86 << 20;
        // 174 * 12582759 is 2189400066, more than a signed 32-bit integer holds (2147483647), so
        // the offset is right only if the product is taken in 64 bits. Divided by the maximum it
        // is just under 130.5 and truncates to 130.
        QTest::newRow("tallest, three quarters (64-bit product)")
            << tallest << tallestMax / 4 * 3 << 20. << true << 130 << 20;
        QTest::newRow("tallest, at the end") << tallest << tallestMax << 20. << true << 174 << 20;
        // A bar of at least 195 px cannot fit a 194 px track, so it is hidden although 3800 px
        // remain to scroll. Offset and length are not checked for hidden bars.
        QTest::newRow("minimum above the track hides the bar")
            << 4000 << 0 << 195. << false << 0 << 0;
        QTest::newRow("nothing to scroll") << 200 << 0 << 20. << false << 0 << 0;
    }

    void barGeometry() {
        QFETCH(int, contentHeight);
        QFETCH(int, scrollTo);
        QFETCH(double, minBarLength);
        QFETCH(bool, shown);
        QFETCH(int, offset);
        QFETCH(int, length);

        style::flatScroll st = st::scrollDef;
        st.minBarLength = minBarLength;
        Shown s(st, contentHeight);
        s.area->scrollToY(scrollTo);
        // Confirms that the position was taken unchanged, since the expected offset is worked out
        // from exactly this value.
        QCOMPARE(s.area->scrollTop(), scrollTo);
        ScrollBar *bar = s.area->verticalBar();
        // The bar widget is 10 px wide at the right edge and keeps its place even when hidden. The
        // handle drawn inside it is 4 px wide with 3 px on either side.
        QCOMPARE(bar->geometry(), QRect(290, 3, 10, 194));
        QCOMPARE(!bar->isHidden(), shown);
        if (shown) QCOMPARE(bar->barRect(), QRect(3, offset, 4, length));
        QVERIFY(s.area->horizontalBar()->isHidden());
    }

    // A negative skip means that the shadow is shown whatever the position, and its absolute value
    // is still the shadow's thickness.
    void shadowsWithoutScrolling_data() {
        QTest::addColumn<double>("topSkip");
        QTest::addColumn<double>("bottomSkip");
        QTest::newRow("positive skips: none") << 2. << 2.;
        QTest::newRow("negative top skip: top always") << -2. << 2.;
        QTest::newRow("negative bottom skip: bottom always") << 2. << -1.;
    }

    void shadowsWithoutScrolling() {
        QFETCH(double, topSkip);
        QFETCH(double, bottomSkip);
        style::flatScroll st = st::historyScroll;
        st.topShadowSkip = topSkip;
        st.bottomShadowSkip = bottomSkip;
        // Content of 150 px in a 200 px view leaves nothing to scroll, so only the sign of the
        // skip can bring a shadow up.
        Shown s(st, 150);
        QCOMPARE(s.area->topShadow()->isVisible(), topSkip < 0);
        QCOMPARE(s.area->bottomShadow()->isVisible(), bottomSkip < 0);
        // The strip lies against the bottom edge: a skip of -1 gives y 199 and height 1. This is
        // checked for hidden shadows too.
        QCOMPARE(s.area->bottomShadow()->geometry(),
                 QRect(0, 200 - int(qAbs(bottomSkip)), 300, int(qAbs(bottomSkip))));
    }

    void shadowsFollowThePosition() {
        Shown s(st::scrollDef, 2000);
        QVERIFY(!s.area->topShadow()->isVisible());
        QVERIFY(s.area->bottomShadow()->isVisible());
        s.area->scrollToY(2);
        QVERIFY(!s.area->topShadow()->isVisible()); // shown once the top passes the skip
        s.area->scrollToY(3);
        QVERIFY(s.area->topShadow()->isVisible());
        // The maximum is 1800, so 2 px are left below the view here and the shadow is off; at 1797
        // there are 3 px and it is on. This mirrors the limit at the top.
        s.area->scrollToY(1798);
        QVERIFY(!s.area->bottomShadow()->isVisible());
        s.area->scrollToY(1797);
        QVERIFY(s.area->bottomShadow()->isVisible());
    }

    // The shown bar, its track and the shadows, grabbed and read back in the record's colours.
    void barAndShadowPixels_data() {
        QTest::addColumn<QString>("record");
        QTest::newRow("scrollDef") << QStringLiteral("scrollDef");
        QTest::newRow("historyScroll") << QStringLiteral("historyScroll");
    }

    void barAndShadowPixels() {
        QFETCH(QString, record);
        const style::flatScroll &st =
            (record == QLatin1String("scrollDef")) ? st::scrollDef : st::historyScroll;
        Shown s(st, 2000);
        // A position in the middle keeps both shadows on and moves the handle well away from the
        // track point sampled near the top.
        s.area->scrollToY(1000);
        // One step past the fade's duration, so the colours read back are the final ones and not a
        // blend on the way.
        _env->step(int(st.duration) + 1);
        ScrollBar *bar = s.area->verticalBar();
        const QImage shot = saveShot(s.area->grab(), QStringLiteral("scrollarea_") + record);
        const QColor white(Qt::white);
        // The expected colour of translucent ink on an opaque ground: the ink is made opaque and
        // its alpha serves as the mixing weight.
        auto over = [](const QColor &below, const QColor &ink) {
            return mixColor(below, QColor(ink.red(), ink.green(), ink.blue()), ink.alphaF());
        };
        const QColor track = over(white, st.bgColor->color);
        // The handle is painted over the track, so its expected colour starts from the blended
        // track and not from white.
        const QColor handle = over(track, st.barColor->color);
        const QRect handleRect = bar->barRect().translated(bar->pos());
        QVERIFY2(closeColor(shot.pixelColor(handleRect.center()), handle),
                 qPrintable(shot.pixelColor(handleRect.center()).name()));
        // The track above the handle, inside the margins.
        const QPoint trackPoint(handleRect.center().x(), bar->y() + 5);
        QVERIFY(closeColor(shot.pixelColor(trackPoint), track));
        // Outside the bar's margins: the content alone.
        QVERIFY(closeColor(shot.pixelColor(bar->x() + 1, 100), white));
        const QColor shadow = over(white, st.shadowColor->color);
        QVERIFY(closeColor(shot.pixelColor(100, 0), shadow));
        QVERIFY(closeColor(shot.pixelColor(100, 199), shadow));
        QVERIFY(closeColor(shot.pixelColor(100, 100), white));
    }

    // With a delay of 0 the bars do not fade at all: they have their rest colours from the start,
    // and entering, leaving and scrolling start neither an animation nor the timer.
    void noHideDelayKeepsRestColours() {
        const style::flatScroll st = withHideDelay(0);
        Shown s(st, 2000);
        ScrollBar *bar = s.area->verticalBar();
        QCOMPARE(bar->barColor(), st.barColor->color);
        QCOMPARE(bar->trackColor(), st.bgColor->color);
        sendEnter(s.area);
        sendLeave(s.area);
        s.area->scrollToY(500);
        QVERIFY(!bar->animating());
        QVERIFY(!hideTimerOf(bar)->isActive());
        QCOMPARE(bar->barColor(), st.barColor->color);
    }

    void enterShowsIdleFades() {
        const style::flatScroll &st = st::scrollDef;
        Shown s(st, 2000);
        ScrollBar *bar = s.area->verticalBar();
        QCOMPARE(bar->barColor().alpha(), 0);
        sendEnter(s.area);
        // Stops partway through the fade to see that the colour is between the two ends; the next
        // step, 155 in total, takes it to full colour.
        _env->step(75);
        QVERIFY(onBlend(bar->barColor(), st::transparent->color, st.barColor->color, 0.3));
        _env->step(80);
        QCOMPARE(bar->barColor(), st.barColor->color);
        QCOMPARE(bar->trackColor(), st.bgColor->color);
        QTimer *timer = hideTimerOf(bar);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // Restarting the timer at 0 spares the test a real second of waiting. QTRY_VERIFY then
        // runs the event loop until it has fired, and only after that does stepping move the fade
        // out.
        timer->start(0); // the idle delay runs out now
        QTRY_VERIFY(!timer->isActive());
        _env->step(int(st.duration));
        QCOMPARE(bar->barColor().alpha(), 0);
        QCOMPARE(bar->trackColor().alpha(), 0);

        // Scrolling shows it again; leaving fades it at the next turn of the event loop.
        s.area->scrollToY(300);
        _env->step(int(st.duration));
        QCOMPARE(bar->barColor(), st.barColor->color);
        sendLeave(s.area);
        QCOMPARE(timer->interval(), 0);
        QTRY_VERIFY(!timer->isActive());
        _env->step(int(st.duration));
        QCOMPARE(bar->barColor().alpha(), 0);
    }

    // A press on the track jumps to its place and the drag goes on from there; a press on the
    // handle does not jump. Either way the press and the release frame the drag.
    void pressAndDrag_data() {
        QTest::addColumn<int>("pressY");
        QTest::addColumn<int>("afterPress");
        QTest::addColumn<int>("dragY");
        QTest::addColumn<int>("afterDrag");
        // The track: (100 - deltaTop) of the 188 px between the deltas, of the 1,800 px
        // maximum; then 18 px of the 180 px span, a tenth of the maximum.
        QTest::newRow("track") << 100 << 97 * 1800 / 188 << 118 << 97 * 1800 / 188 + 180;
        // A press at 10 falls on the handle, which lies at the top of the track. The 90 px drag
        // moves the content by 90 * 1800 / 180 = 900.
        QTest::newRow("handle") << 10 << 0 << 100 << 900;
        QTest::newRow("handle dragged past the end") << 10 << 0 << 1000 << 1800;
    }

    void pressAndDrag() {
        QFETCH(int, pressY);
        QFETCH(int, afterPress);
        QFETCH(int, dragY);
        QFETCH(int, afterDrag);
        Shown s(st::scrollDef, 2000);
        ScrollBar *bar = s.area->verticalBar();
        QSignalSpy started(s.area, &ScrollArea::scrollStarted);
        QSignalSpy finished(s.area, &ScrollArea::scrollFinished);
        sendEnter(bar);
        // The pointer reaches the spot with no button down before it presses, as a real mouse
        // does.
        sendMouse(bar, QEvent::MouseMove, QPoint(5, pressY), Qt::NoButton);
        sendMouse(bar, QEvent::MouseButtonPress, QPoint(5, pressY), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(s.area->scrollTop(), afterPress);
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 0);
        sendMouse(bar, QEvent::MouseMove, QPoint(5, dragY), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(s.area->scrollTop(), afterDrag);
        QCOMPARE(s.content->y(), -afterDrag);
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(5, dragY), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: at the maximum the
        // handle ends exactly at the track's end.
        if (afterDrag == 1800) QCOMPARE(bar->barRect().bottom() + 1, bar->height());
    }

    // A toBottom of -1 stands for no lower end. The view is 200 px tall, so from 500 it shows 500
    // to 700.
    void scrollToY_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("toTop");
        QTest::addColumn<int>("toBottom");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative top") << 500 << -5 << -1 << 0;
        QTest::newRow("beyond the maximum") << 500 << 5000 << -1 << 1800;
        QTest::newRow("range above the view") << 500 << 100 << 300 << 100;
        QTest::newRow("end already visible") << 500 << 600 << 650 << 500;
        // Scrolls just far enough to bring the end into view: 750 - 200 = 550.
        QTest::newRow("end below the view") << 500 << 650 << 750 << 550;
        // Showing the end would need 800, which would push the start at 600 out of view, so the
        // start wins.
        QTest::newRow("range taller than the view") << 500 << 600 << 1000 << 600;
        // The lower end is raised to 800, an empty range at that place, and 800 - 200 = 600.
        QTest::newRow("bottom above top counts as top") << 500 << 800 << 100 << 600;
    }

    void scrollToY() {
        QFETCH(int, from);
        QFETCH(int, toTop);
        QFETCH(int, toBottom);
        QFETCH(int, expected);
        Shown s(st::scrollDef, 2000);
        s.area->scrollToY(from);
        // Created after the first scroll, so it counts the tested call alone. A call that leaves
        // the position as it was must emit nothing.
        QSignalSpy scrolled(s.area, &ScrollArea::scrolled);
        s.area->scrollToY(toTop, toBottom);
        QCOMPARE(s.area->scrollTop(), expected);
        QCOMPARE(s.content->y(), -expected);
        QCOMPARE(scrolled.count(), expected == from ? 0 : 1);
    }

    void disabledIgnoresTheWheel() {
        Shown s(st::scrollDef, 2000);
        s.area->scrollToY(500);
        QSignalSpy scrolled(s.area, &ScrollArea::scrolled);
        // Sends one wheel notch downwards straight to the viewport. sendEvent delivers at once, so
        // the results can be read right after the call.
        auto wheel = [&] {
            const QPoint pos(100, 100);
            QWheelEvent e(pos, s.area->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(s.area->viewport(), &e);
        };
        s.area->disableScroll(true);
        wheel();
        QCOMPARE(s.area->scrollTop(), 500);
        // Qt's own scroll bar is checked as well, because it could move on its own while the area
        // reports the old position.
        QCOMPARE(s.area->verticalScrollBar()->value(), 500);
        QCOMPARE(s.content->y(), -500);
        QCOMPARE(scrolled.count(), 0);

        s.area->disableScroll(false);
        wheel();
        // The distance of a notch depends on the scroll settings, so only the direction is checked
        // and the content is compared with wherever the area ended up.
        QVERIFY(s.area->scrollTop() > 500);
        QCOMPARE(s.content->y(), -s.area->scrollTop());
        QCOMPARE(scrolled.count(), 1);
    }

    void disabledAreaIgnoresEnter() {
        Shown s(st::scrollDef, 2000);
        ScrollBar *bar = s.area->verticalBar();
        s.area->disableScroll(true); // fades the bars at the next turn of the event loop
        // The fade caused by disabling has to finish first. Otherwise its timer or animation could
        // still be running and be mistaken below for a reaction to the enter event.
        QTRY_VERIFY(!hideTimerOf(bar)->isActive());
        _env->step(int(st::scrollDef.duration));
        QCOMPARE(bar->barColor().alpha(), 0);
        sendEnter(s.area);
        QVERIFY(!bar->animating());
        QVERIFY(!hideTimerOf(bar)->isActive());
    }

    void altArrowsReachTheParent_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reachesParent");
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Down scrolls") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    }

    void altArrowsReachTheParent() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, reachesParent);
        KeyRecorder parent;
        parent.resize(300, 200);
        ScrollArea area(&parent, st::scrollDef, false);
        area.resize(300, 200);
        Content content(300, 2000);
        area.setWidget(&content);
        parent.show();
        QTest::keyClick(&area, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(parent.keys.size(), reachesParent ? 1 : 0);
        // The area starts at the top, so a position above 0 shows that it used the key itself. A
        // key must do one or the other: scroll the area or reach the parent.
        QCOMPARE(area.scrollTop() > 0, !reachesParent);
        // Takes the stack-allocated content out of the area, so the two are no longer tied when
        // the locals are destroyed.
        area.takeWidget();
    }

    void updateColorsFillsTheRightFields() {
        // The style passed in is a temporary that ends with this statement, so the area has to
        // work from a copy of its own.
        Shown s(withHideDelay(0), 2000);
        // Four different colours, so that two swapped arguments or fields cannot pass unnoticed.
        const style::Color bar(255, 0, 0), bg(0, 255, 0), barOver(0, 0, 255), bgOver(9, 9, 9);
        s.area->updateColors(bar, bg, barOver, bgOver);
        const style::flatScroll &st = s.area->scrollStyle();
        QCOMPARE(st.barColor->color, QColor(255, 0, 0));
        QCOMPARE(st.bgColor->color, QColor(0, 255, 0));
        QCOMPARE(st.barOverColor->color, QColor(0, 0, 255));
        QCOMPARE(st.bgOverColor->color, QColor(9, 9, 9));
        // The bars take them at their next colour change.
        ScrollBar *verticalBar = s.area->verticalBar();
        sendEnter(verticalBar);
        _env->step(200);
        // With the pointer on the bar but no move onto the handle, the track takes its over colour
        // while the handle keeps the rest colour.
        QCOMPARE(verticalBar->trackColor(), QColor(9, 9, 9));
        QCOMPARE(verticalBar->barColor(), QColor(255, 0, 0));
    }

    void splitContent_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    void splitContent() {
        QFETCH(bool, rightToLeft);
        cSetRtl(rightToLeft);
        QWidget window;
        window.resize(300, 200);
        ScrollArea area(&window, st::scrollDef, false);
        area.resize(300, 200);
        TwoParts content;
        area.setWidget(&content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SplittedWidgetOther *other = area.otherWidget();
        QVERIFY(other);
        // The second part is as wide as the bar, 10 px, and the main part gets the remaining 290
        // of 300. In right to left the strip and the bar are at the left, so the content starts at
        // x 10.
        QCOMPARE(content.otherWidth(), 10);
        QCOMPARE(content.width(), 290);
        QCOMPARE(content.x(), rightToLeft ? 10 : 0);
        QCOMPARE(other->geometry(), QRect(rightToLeft ? 0 : 290, 0, 10, 600));
        QVERIFY(other->geometry().intersects(area.verticalBar()->geometry()));

        area.scrollToY(100);
        // The strip is a separate widget, so it has to be moved along with the content. The
        // content's x must survive the scroll, which matters in right to left, where it is not 0.
        QCOMPARE(other->y(), -100);
        QCOMPARE(content.x(), rightToLeft ? 10 : 0);

        const QImage shot = saveShot(area.grab(), rightToLeft ? QStringLiteral("split_rtl")
                                                              : QStringLiteral("split_ltr"));
        // Beside the bar's track, the second part shows in red; the main part in blue.
        QCOMPARE(shot.pixelColor(rightToLeft ? 1 : 291, 100), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(150, 100), QColor(Qt::blue));
        QVERIFY(!content.otherRegions.isEmpty());
        // The second part is asked for in the coordinates of the whole drawing.
        const QRect otherBounds = content.otherRegions.last().boundingRect();
        // The strip's own coordinates would start at 0 in both directions; 290 in left to right
        // shows that the region was shifted to the drawing.
        QCOMPARE(otherBounds.left(), rightToLeft ? 0 : 290);

        // Plain content drops the second part.
        Content plain(300, 400);
        area.setWidget(&plain);
        QVERIFY(!area.otherWidget());
        area.takeWidget();
    }

    void neverOwnsItsContent() {
        auto window = std::make_unique<QWidget>();
        // Touch is switched on here, so that the touch attribute set on the content can be seen to
        // come and go.
        auto *area = new ScrollArea(window.get(), st::scrollDef, true);
        auto first = std::make_unique<Content>(300, 2000);
        auto second = std::make_unique<Content>(300, 3000);
        area->setWidget(first.get());
        QVERIFY(first->testAttribute(Qt::WA_AcceptTouchEvents));
        area->setWidget(second.get()); // the first one goes back to its owner, alive
        QVERIFY(!first->parentWidget());
        QVERIFY(!first->testAttribute(Qt::WA_AcceptTouchEvents));
        QPointer<Content> watched(second.get());
        // Destroys the area while it still holds the second widget. The QPointer turns null if
        // that widget is deleted along with it.
        window.reset();
        QVERIFY(watched);
        QVERIFY(!watched->parentWidget());
    }
};

QTEST_MAIN(ScrollAreaTest)
#include "tst_scrollarea.moc"
