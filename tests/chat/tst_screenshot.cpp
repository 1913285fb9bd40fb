// The screen capture on the offscreen platform, with a grab that gives a known pattern: the
// tool bar's exclusive tools and signal order, the panels' dots, sizes and colours, the
// region arithmetic as tables (hit zones, drags, moves, label and bar places), and the
// capture dialogs driven by mouse and key events: the first region, presses on a chosen
// region, undo of region changes, two screens with a claim, and the three modes of a start
// with the window hidden and shown again, a failed grab and the desktop on the clipboard.
// Then the annotations and outputs: strokes cut at the region and holding it, rectangles,
// text boxes, undo, the caret colour, the finished picture, confirm, save and store.

#include "app/apputils.h"
#include "chat/ScreenShotBar.h"
#include "chat/ScreenShotButtons.h"
#include "chat/ScreenShotEditor.h"
#include "chat/ScreenShotGeometry.h"
#include "chat/ScreenShotPaint.h"
#include "chat/ScreenShotPart.h"
#include "chat/ScreenShotStarter.h"
#include "chat/ScreenShotText.h"
#include "session/login/sessionstate.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeSaveDialog.h"
#include "support/fakes/FakeScreenShotHost.h"
#include "ui/boxes/PhotoSendPreviewBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

using namespace TestSupport;
using namespace ScreenShotGeometry;

namespace {

// A picture no two nearby pixels of which are alike.
QPixmap pattern(const QSize &size) {
    // RGB32 carries no alpha, so pixel comparisons against the grab are not disturbed by
    // transparency.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The three moduli are different primes below 256, so every value fits its channel and
            // the channels repeat at different distances. Pixel (300, 250) becomes (49, 9, 221).
            // One step right or down changes the colour, which lets a crop that is off by one
            // pixel fail the exact comparisons below.
            image.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 3) % 239));
        }
    }
    return QPixmap::fromImage(image);
}

// The 127 rounds to the nearest value instead of cutting off: a channel of 100 gives (100 * 135 +
// 127) / 255 = 53. White comes out as 135, so a dimmed pixel can never pass for white.
QRgb dimmed(QRgb c) {
    // Black at alpha 120 over the colour.
    auto ch = [](int v) { return (v * (255 - 120) + 127) / 255; };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

// Allows two steps per channel, because the painter's blending and the integer formula in dimmed
// may round differently. Tests that expect untouched pixels compare exactly instead.
bool near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 &&
           qAbs(qBlue(a) - qBlue(b)) <= 2;
}

// Sends only the press, straight to the widget and without needing focus. sendEvent returns after
// the handler has run, so callers can check the outcome on the next line.
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

// One move goes halfway before the final one, so the result has to depend on the last pointer
// position and not on a single jump. The moves carry the left button in the held buttons only, as
// Qt reports them. Points outside the widget are allowed and are used to push regions against the
// screen's limits.
void drag(QWidget *w, QPoint from, QPoint to) {
    sendPress(w, from);
    sendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendRelease(w, to);
}

// A reference to the dialogs' own shared list, not a copy: twoScreens appends to it, and other
// tests watch it become empty when a capture ends.
QList<ScreenShotPart *> &parts() { return ScreenShotPart::_screenShotParts; }

// Objects given to deleteLater otherwise live until control returns to an event loop, which a test
// body may never do. Call this before checking that a dialog is gone or before starting another
// capture in the same test.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// What a stroke of the current tool leaves on the paint layer.
void stroke(ScreenShotPart *part, QPoint from, QVector<QPoint> via, QPoint to) {
    sendPress(part, from);
    // Unlike drag, the caller chooses the points in between, so a test can lead the pointer far
    // away and back to see what the earlier positions leave behind.
    for (QPoint p : via) sendMouse(part, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    sendMouse(part, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendRelease(part, to);
}

// Both rows are included, and bottom must lie within the layer. A fromX at or past the layer's
// width looks at no pixel and gives true.
bool transparentRight(const QImage &layer, int fromX, int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = fromX; x < layer.width(); ++x) {
            if (qAlpha(layer.pixel(x, y))) return false;
        }
    }
    return true;
}

// The foreground colours and point sizes of a text box's characters.
QSet<QString> charFormats(ScreenShotEditor *box) {
    // A set, so a box formatted the same throughout gives exactly one entry, such as "#00ff00 30",
    // while a single differing character adds a second. A box without text has no fragments and
    // gives an empty set.
    QSet<QString> out;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            out << QString("%1 %2").arg(f.foreground().color().name()).arg(f.fontPointSize());
        }
    }
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared, with init and cleanup around each row. A
// slot ending in _data fills the table for the slot of the same name. The tests share one host and
// one grabbed picture, so whatever a test changes there has to be reset in init.
class TestScreenShot : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;
    std::unique_ptr<TempWorkingDir> dir;
    // The chat side of the capture. Its calls list records in order what the capture asked for,
    // such as "hide", "show" or "upload", so an empty list proves that the window and the chat
    // were left alone.
    FakeScreenShotHost host;
    QSize screenSize;
    // What the grabber returns for any screen, read at the moment of the grab. A test that wants
    // another picture must assign it before starting the capture.
    QPixmap shown;

    // A capture of one screen with its first region dragged out.
    ScreenShotPart *withRegion(const QRect &region) {
        // Gives nullptr unless exactly one dialog opens, so callers verify the result first. The
        // coordinates in the tests assume that single screen.
        ScreenShotStarter::screenShot(false);
        if (parts().size() != 1) return nullptr;
        ScreenShotPart *part = parts().front();
        // QRect's bottom right is the last pixel inside, so a region of (200, 200) with 200 x 100
        // is dragged to (399, 299). The tests rely on the dialog counting both end pixels, which
        // makes region() equal to the rectangle passed in.
        drag(part, region.topLeft(), region.bottomRight());
        return part;
    }

private slots:
    void initTestCase() {
        env = std::make_unique<WidgetTestEnv>();
        dir = std::make_unique<TempWorkingDir>();
        screenSize = QGuiApplication::primaryScreen()->geometry().size();
        shown = pattern(screenSize);
        // The lambda captures this and not a copy of the picture, so assigning to shown later
        // takes effect. The screen's index is ignored.
        ScreenShotStarter::setScreenGrabber([this](int) { return shown; });
        Chat::setScreenShotHost(&host);
    }
    void cleanupTestCase() {
        // The host is a member of this object and was handed over by address, and the grabber
        // holds this object's pointer. Both are taken back before the environment goes down, in
        // the reverse order of its setup.
        Chat::setScreenShotHost(nullptr);
        ScreenShotStarter::setScreenGrabber({});
        dir.reset();
        env.reset();
    }
    void init() {
        host.content = true;
        host.calls.clear();
        host.photoId.clear();
        // failedGrab and caretOnPicture replace the picture, and the next test must find the
        // pattern again.
        shown = pattern(screenSize);
    }
    void cleanup() {
        // A test that fails halfway returns with its dialogs still open. Exiting one of them is
        // meant to end the whole capture, so the front one is enough.
        if (!parts().isEmpty()) parts().front()->exit();
        flushDeletes();
        // The index of the screen that has claimed the capture, with -1 for none. It is static, so
        // a claim left behind would reach into the next test.
        QCOMPARE(ScreenShotPart::_nowScreenIndex, -1);
    }

    // Tool bar and panels.

    void toolsExclusive() {
        // Button numbers used throughout: 0 is the rectangle, 2 the pen and 3 the text tool, all
        // checkable; 4 is undo, 5 collect, 6 save, 7 cancel and 8 confirm. Changing the bar's
        // order means changing these numbers in many tests.
        ScreenShotBar bar(nullptr);
        QStringList heard;
        connect(&bar, &ScreenShotBar::shotPainting,
                [&](bool on) { heard << QString("pen%1").arg(on); });
        connect(&bar, &ScreenShotBar::shotRect,
                [&](bool on) { heard << QString("rect%1").arg(on); });
        connect(&bar, &ScreenShotBar::shotEllipse,
                [&](bool on) { heard << QString("ellipse%1").arg(on); });
        connect(&bar, &ScreenShotBar::shotText,
                [&](bool on) { heard << QString("text%1").arg(on); });
        bar.button(2)->click();
        bar.button(0)->click();
        // On a switch, the old tool's off signal comes before the new tool's on signal. The list
        // compares order as well as content, so swapping the two fails here.
        QCOMPARE(heard, QStringList({"pen1", "pen0", "rect1"}));
        QVERIFY(bar.button(0)->isChecked());
        QVERIFY(!bar.button(2)->isChecked());
        heard.clear();
        bar.button(3)->click();
        QCOMPARE(heard, QStringList({"rect0", "text1"}));
        heard.clear();
        // Clicking the checked tool again switches it off and leaves none on, which an ordinary
        // exclusive button group would not allow. Other tests use this second click to get back to
        // moving the region.
        bar.button(3)->click();
        QCOMPARE(heard, QStringList({"text0"}));
        for (int i = 0; i != 4; ++i) QVERIFY(!bar.button(i)->isChecked());

        // The actions, in the bar's order.
        QStringList actions;
        connect(&bar, &ScreenShotBar::shotPaintUndo, [&] { actions << "undo"; });
        connect(&bar, &ScreenShotBar::shotCollect, [&] { actions << "collect"; });
        connect(&bar, &ScreenShotBar::shotSave, [&] { actions << "save"; });
        connect(&bar, &ScreenShotBar::shotRefused, [&] { actions << "refused"; });
        connect(&bar, &ScreenShotBar::shotConfirmed, [&] { actions << "confirmed"; });
        for (int i = 4; i != 9; ++i) bar.button(i)->click();
        QCOMPARE(actions, QStringList({"undo", "collect", "save", "refused", "confirmed"}));
        bar.setUndoDisabled(true);
        QVERIFY(!bar.button(4)->isEnabled());
    }

    // Every button of the bar names itself under the pointer, each with a name of its own:
    // the pictures alone do not tell finishing from cancelling (the artwork test sees that
    // they show on the white bar).
    void barNames() {
        ScreenShotBar bar(nullptr);
        QSet<QString> tips;
        for (int i = 0; i != 9; ++i) {
            const QString tip = bar.button(i)->toolTip();
            QVERIFY2(!tip.isEmpty(), qPrintable(QString::number(i)));
            tips.insert(tip);
        }
        // Equal tips fall together in the set, so two buttons sharing a name would give 8 here.
        QCOMPARE(tips.size(), 9);
    }

    void penDots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("checked");
        QTest::newRow("2 small") << 2 << 0;
        QTest::newRow("4 middle") << 4 << 1;
        QTest::newRow("8 big") << 8 << 2;
        // Widths 2, 4 and 8 each have their dot. Every other width tried falls to the big one,
        // even a width of 1 that is thinner than the small dot.
        QTest::newRow("3 other") << 3 << 2;
        QTest::newRow("1 other") << 1 << 2;
    }
    void penDots() {
        QFETCH(int, width);
        QFETCH(int, checked);
        QPen first(Qt::red);
        first.setWidth(2);
        ScreenShotPaint panel(nullptr, &first);
        QPen pen(Qt::blue);
        pen.setWidth(width);
        // From here on the panel works on the second pen through its pointer. The click on the
        // middle dot below must therefore write 4 into this pen and leave the first one at 2.
        panel.setPen(&pen);
        for (int i = 0; i != 3; ++i) QCOMPARE(panel.dot(i)->isChecked(), i == checked);
        QCOMPARE(panel.nowColor()->color(), QColor(Qt::blue));
        panel.dot(1)->click();
        QCOMPARE(pen.width(), 4);
        QCOMPARE(first.width(), 2);
        for (int i = 0; i != 3; ++i) QCOMPARE(panel.dot(i)->isChecked(), i == 1);
    }

    void textSizes() {
        QPen pen(Qt::red);
        pen.setWidth(14);
        ScreenShotText panel(nullptr, &pen);
        QComboBox *box = panel.sizeBox();
        QStringList items;
        for (int i = 0; i != box->count(); ++i) items << box->itemText(i);
        QStringList expected{"9", "10", "11"};
        // Single steps up to 11 and steps of two from 12 on: 3 sizes plus (96 - 12) / 2 + 1 = 43
        // make the 46 entries checked below.
        for (int n = 12; n <= 96; n += 2) expected << QString::number(n);
        QCOMPARE(items.size(), 46);
        QCOMPARE(items, expected);
        // The pen's width holds the text's point size in this panel, so a width of 14 selects the
        // entry "14".
        QCOMPARE(box->currentText(), QString("14"));

        int changed = 0;
        connect(&panel, &ScreenShotText::fontChanged, [&] { ++changed; });
        // The text must be one of the listed sizes: a combo box that cannot be edited ignores
        // setCurrentText for an entry it does not have.
        box->setCurrentText("30");
        QCOMPARE(pen.width(), 30);
        panel.onColorChosen(QColor(Qt::green));
        QCOMPARE(pen.color(), QColor(Qt::green));
        QCOMPARE(panel.nowColor()->color(), QColor(Qt::green));
        // One signal for the size and one for the colour. A panel that also signalled while
        // refreshing its own display would count higher.
        QCOMPARE(changed, 2);
    }

    void colours() {
        const QVector<QColor> expected{
            {0, 0, 0},     {255, 255, 255}, {255, 0, 0},    {249, 124, 54}, {251, 241, 38},
            {40, 224, 94}, {0, 255, 255},   {63, 188, 239}, {207, 75, 177}, {193, 193, 193}};
        QCOMPARE(ScreenShotPaint::colors, expected);
        QCOMPARE(ScreenShotText::colors, expected);

        // The grid's cells in colour order, clicked through: the pen follows each.
        QPen pen(Qt::red);
        ScreenShotPaint panel(nullptr, &pen);
        QList<ColorButton *> cells = panel.findChildren<ColorButton *>();
        std::sort(cells.begin(), cells.end(), [](ColorButton *a, ColorButton *b) {
            return a->color().rgb() < b->color().rgb();
        });
        // Exactly one cell for each palette colour, so the button showing the current colour is
        // not counted among them.
        QCOMPARE(cells.size(), 10);
        panel.adjustSize();
        for (int i = 0; i != 10; ++i) {
            ColorButton *cell = nullptr;
            // Looked up by colour, because the order of the cells list says nothing about their
            // place in the grid.
            for (ColorButton *c : cells) {
                if (c->color() == expected[i]) cell = c;
            }
            QVERIFY(cell);
            // Row i mod 2, column i div 2 + 2 of the grid: later columns lie further right.
            if (i >= 2) {
                // Colours i - 2 and i share a row. Red, at index 2, must lie to the right of
                // black, at index 0, and at the same height.
                ColorButton *left = nullptr;
                for (ColorButton *c : cells) {
                    if (c->color() == expected[i - 2]) left = c;
                }
                QVERIFY(cell->x() > left->x());
                QCOMPARE(cell->y(), left->y());
            }
            cell->click();
            QCOMPARE(pen.color(), expected[i]);
            QCOMPARE(panel.nowColor()->color(), expected[i]);
        }
    }

    void cellOutline_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("edge");
        // White alone gets a grey edge among these rows, so that it can be told from a white
        // background. The grey row has the outline's own colour and looks the same at the edge and
        // in the middle.
        QTest::newRow("white outlined") << QColor(Qt::white) << QColor(193, 193, 193);
        QTest::newRow("red plain") << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("grey plain") << QColor(193, 193, 193) << QColor(193, 193, 193);
    }
    void cellOutline() {
        QFETCH(QColor, color);
        QFETCH(QColor, edge);
        ColorButton cell(nullptr, color);
        NowColorButton now(nullptr);
        now.setColor(color);
        // The palette cell and the current-colour button are held to the same drawing rules.
        for (QWidget *w : {static_cast<QWidget *>(&cell), static_cast<QWidget *>(&now)}) {
            const QImage image = w->grab().toImage();
            QCOMPARE(QColor(image.pixel(0, 0)), edge);
            // The outline closes the cell; a plain fill leaves its last row and column.
            const int last = color == QColor(Qt::white) ? 1 : 2;
            QCOMPARE(QColor(image.pixel(w->width() - last, w->height() - last)), edge);
            QCOMPARE(QColor(image.pixel(w->width() / 2, w->height() / 2)), color);
        }
    }

    // Region arithmetic.

    void zones_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("zone");
        // Region (100, 100) .. (299, 199); corner squares of 5 from 2 before the corner.
        QTest::newRow("top-left corner, far") << QPoint(98, 98) << int(ZoneTopLeft);
        QTest::newRow("top-left corner, near") << QPoint(102, 102) << int(ZoneTopLeft);
        // (102, 100) lies both in the corner square, 98 to 102, and in the top edge's band.
        // Corners have to be tried before edges, or the ends of each edge would resize in one
        // direction only.
        QTest::newRow("corner beats top edge") << QPoint(102, 100) << int(ZoneTopLeft);
        QTest::newRow("top-right corner") << QPoint(301, 98) << int(ZoneTopRight);
        QTest::newRow("bottom-left corner") << QPoint(100, 199) << int(ZoneBottomLeft);
        QTest::newRow("bottom-right corner") << QPoint(301, 201) << int(ZoneBottomRight);
        QTest::newRow("past the corner") << QPoint(302, 202) << int(ZoneOutside);
        // The top band is two rows, 99 and 100: row 98 is outside and row 101 already inside. At
        // the bottom and the right the band ends on the region's last pixel, so 199 and 299 hit
        // while 200 and 300 miss.
        QTest::newRow("top edge above") << QPoint(150, 99) << int(ZoneTop);
        QTest::newRow("top edge on") << QPoint(150, 100) << int(ZoneTop);
        QTest::newRow("under the top band") << QPoint(150, 101) << int(ZoneInside);
        QTest::newRow("over the top band") << QPoint(150, 98) << int(ZoneOutside);
        QTest::newRow("bottom edge") << QPoint(150, 199) << int(ZoneBottom);
        QTest::newRow("below the bottom band") << QPoint(150, 200) << int(ZoneOutside);
        QTest::newRow("left edge") << QPoint(99, 150) << int(ZoneLeft);
        QTest::newRow("right edge") << QPoint(299, 150) << int(ZoneRight);
        QTest::newRow("right of the right band") << QPoint(300, 150) << int(ZoneOutside);
        QTest::newRow("inside") << QPoint(103, 103) << int(ZoneInside);
        QTest::newRow("outside") << QPoint(97, 100) << int(ZoneOutside);
    }
    void zones() {
        QFETCH(QPoint, point);
        QFETCH(int, zone);
        QCOMPARE(hitZone(QRect(100, 100, 200, 100), point, 5., 1.), zone);
    }

    void drags_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<int>("fixed");
        QTest::addColumn<QRect>("content");
        QTest::addColumn<QRect>("region");
        // A null rectangle stands for no annotations, which leaves the region free of any lower
        // limit.
        const QRect none;
        // Both corners belong to the rectangle: r(10, 10, 50, 40) is 41 x 31 pixels.
        auto r = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QPoint(rr, b)); };
        QTest::newRow("free") << int(DragFree) << QPoint(10, 10) << QPoint(50, 40) << 0 << none
                              << r(10, 10, 50, 40);
        QTest::newRow("free backwards")
            << int(DragFree) << QPoint(50, 40) << QPoint(10, 10) << 0 << none << r(10, 10, 50, 40);
        // The left edge of (100, 100) .. (299, 199): fixed at the top, from the bottom-right.
        QTest::newRow("left edge moved down too")
            << int(DragX) << QPoint(299, 199) << QPoint(150, 400) << 100 << none
            << r(150, 100, 299, 199);
        // With DragX only the pointer's x counts, and the vertical span runs from the fixed 100 to
        // the start's 199. Pointer x 350 passes the start's 299, so the sides swap to 299 .. 350
        // and the rectangle stays normalized.
        QTest::newRow("left edge past the right flips")
            << int(DragX) << QPoint(299, 199) << QPoint(350, 20) << 100 << none
            << r(299, 100, 350, 199);
        // With DragY the fixed value is the left side instead: x runs from 100 to the start's 299,
        // the pointer's 500 is ignored, and its y of 50 becomes the new top.
        QTest::newRow("top edge moved sideways too")
            << int(DragY) << QPoint(299, 199) << QPoint(500, 50) << 100 << none
            << r(100, 50, 299, 199);
        // The pointer is held to 0 .. 800 and 0 .. 600 with the upper limits included, so -20
        // becomes 0 and 900 becomes 600.
        QTest::newRow("clamped to the screen")
            << int(DragFree) << QPoint(10, 10) << QPoint(-20, 900) << 0 << none
            << r(0, 10, 10, 600);
        // The dragged rectangle is united with the content: 10 .. 50 joined with 30 .. 80 gives 10
        // .. 80. An annotation therefore cannot fall outside the region through a resize.
        QTest::newRow("never smaller than the content")
            << int(DragFree) << QPoint(10, 10) << QPoint(50, 40) << 0 << r(30, 30, 80, 60)
            << r(10, 10, 80, 60);
        QTest::newRow("content beyond the start")
            << int(DragFree) << QPoint(100, 100) << QPoint(120, 120) << 0 << r(20, 110, 40, 300)
            << r(20, 100, 120, 300);
    }
    void drags() {
        QFETCH(int, state);
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(int, fixed);
        QFETCH(QRect, content);
        QFETCH(QRect, region);
        QCOMPARE(dragRegion(state, start, end, fixed, content, QSize(800, 600)), region);
    }

    void moves_data() {
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QRect>("content");
        QTest::addColumn<QPoint>("topLeft");
        // The region (100, 100) 200 x 100 on 800 x 600.
        QTest::newRow("plain") << QPoint(10, 20) << QRect() << QPoint(110, 120);
        QTest::newRow("into the top-left corner") << QPoint(-500, -500) << QRect() << QPoint(0, 0);
        // The last pixel may reach 800 and 600 themselves: 601 + 199 = 800 and 501 + 99 = 600, the
        // same limits as for a drag.
        QTest::newRow("into the bottom-right corner")
            << QPoint(1000, 1000) << QRect() << QPoint(601, 501);
        QTest::newRow("stopped by the content's left")
            << QPoint(100, 0) << QRect(QPoint(150, 120), QPoint(180, 150)) << QPoint(150, 100);
        // The region's right side may not pass the content's right side at 280, so the left stops
        // at 280 - 199 = 81 instead of going on to 0.
        QTest::newRow("stopped by the content's right")
            << QPoint(-100, 0) << QRect(QPoint(250, 120), QPoint(280, 150)) << QPoint(81, 100);
        // Each axis stops at whichever limit comes first. Horizontally that is the screen at 0;
        // vertically it is the content's bottom at 120, giving 120 - 99 = 21.
        QTest::newRow("content and screen")
            << QPoint(-300, -300) << QRect(QPoint(110, 110), QPoint(120, 120)) << QPoint(0, 21);
    }
    void moves() {
        QFETCH(QPoint, by);
        QFETCH(QRect, content);
        QFETCH(QPoint, topLeft);
        // With the press at (0, 0), the pointer's position equals the distance moved. The region
        // passed in is the one from before the drag.
        const QRect moved =
            movedRegion(QRect(100, 100, 200, 100), QPoint(0, 0), by, content, QSize(800, 600));
        QCOMPARE(moved, QRect(topLeft, QSize(200, 100)));
    }

    void places_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QPoint>("bar");
        QTest::addColumn<bool>("above");
        // A bar of 400 x 30 and a panel of 300 x 30 with gaps of 5 on 800 x 600.
        auto r = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QPoint(rr, b)); };
        // The bar's right end lines up with the region's: 700 - 400 = 300. It starts one gap below
        // the bottom, at 300 + 5.
        QTest::newRow("below") << r(300, 100, 700, 300) << QPoint(300, 305) << false;
        // The bar alone would still end at 595, but bar and panel with their gaps need 70 rows
        // below 560 and would reach 630. Both go above instead: 450 - 5 - 30 = 415 for the bar,
        // and 380 for the panel.
        QTest::newRow("near the bottom: above")
            << r(300, 450, 700, 560) << QPoint(300, 415) << true;
        // There is no room below or above a region that fills the screen, so the bar goes inside,
        // one gap under the top.
        QTest::newRow("whole screen: inside at the top right")
            << r(0, 0, 800, 600) << QPoint(400, 5) << false;
        // Lining up on the right would give 200 - 400 = -200, so the bar starts at the region's
        // left side instead and stays reachable.
        QTest::newRow("negative x: the region's left")
            << r(10, 100, 200, 200) << QPoint(10, 205) << false;
    }
    void places() {
        QFETCH(QRect, region);
        QFETCH(QPoint, bar);
        QFETCH(bool, above);
        const BarPlace place = barPlace(region, QSize(400, 30), QSize(300, 30), 5, QSize(800, 600));
        QCOMPARE(place.position, bar);
        QCOMPARE(place.above, above);
        // The panel lies on the side of the bar that faces away from the region, 30 + 5 pixels
        // from the bar's top in either direction.
        QCOMPARE(panelTop(place, 30, 5), above ? bar.y() - 35 : bar.y() + 35);
    }

    void label_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<QPoint>("baseline");
        // The label sits above the region only when the top is greater than the point size of 9.
        // At 9 it goes inside, with its baseline at 9 + 9 + 5 = 23; at 10 it goes above, at 10 - 5
        // = 5.
        QTest::newRow("top at the point size: inside") << 9 << QPoint(40, 23);
        QTest::newRow("one pixel lower: above") << 10 << QPoint(40, 5);
        QTest::newRow("at the screen's top") << 0 << QPoint(40, 14);
    }
    void label() {
        QFETCH(int, top);
        QFETCH(QPoint, baseline);
        QCOMPARE(labelPosition(QRect(40, top, 10, 10), 9, 5), baseline);
    }

    // The dialog.

    void clickWithoutMoving() {
        ScreenShotStarter::screenShot(false);
        QCOMPARE(parts().size(), QGuiApplication::screens().size());
        ScreenShotPart *part = parts().front();
        QVERIFY(part->isVisible());
        QVERIFY(!part->bar()->isVisible());
        sendPress(part, QPoint(300, 200));
        // The press alone already claims the capture for this screen, before there is a region.
        QCOMPARE(ScreenShotPart::_nowScreenIndex, 0);
        sendRelease(part, QPoint(300, 200));
        // Both end pixels count, so a click without movement gives a region of one pixel, never an
        // empty one, and it is accepted as chosen.
        QCOMPARE(part->region(), QRect(300, 200, 1, 1));
        QCOMPARE(labelText(part->region()), QString("1x1 px"));
        QVERIFY(part->regionChosen());
        QVERIFY(part->bar()->isVisible());
        // The first region is where the history begins and not a record, so there is nothing to
        // undo yet.
        QVERIFY(!part->bar()->button(4)->isEnabled());
    }

    // 200 x 100 dragged: the region shows the grab as it is, the frame is light blue, the
    // rest dimmed, handles on the corners; the grab for output has no handles.
    void display() {
        ScreenShotPart *part = withRegion(QRect(100, 120, 200, 100));
        QVERIFY(part);
        QCOMPARE(part->region(), QRect(100, 120, 200, 100));
        const QImage screen = part->screenImage().toImage();
        QImage d = part->displayImage().toImage();
        QCOMPARE(d.size(), screenSize);
        // (103, 123) and (296, 216) lie just clear of the corner handles, so a handle or frame
        // drawn too far inward shows up here.
        for (QPoint p : {QPoint(150, 150), QPoint(103, 123), QPoint(296, 216)}) {
            QCOMPARE(d.pixel(p), screen.pixel(p));
        }
        const QColor frame(63, 188, 239);
        // The frame runs one pixel outside the region, at 99 and 300 and at 119 and 220, and
        // covers none of the chosen pixels. The next pixel outwards is dimmed picture again.
        QCOMPARE(QColor(d.pixel(99, 170)), frame);
        QCOMPARE(QColor(d.pixel(300, 170)), frame);
        QCOMPARE(QColor(d.pixel(200, 119)), frame);
        QCOMPARE(QColor(d.pixel(200, 220)), frame);
        for (QPoint p : {QPoint(50, 50), QPoint(98, 170), QPoint(301, 170), QPoint(200, 221)}) {
            QVERIFY2(near(d.pixel(p), dimmed(screen.pixel(p))),
                     qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        }
        // A handle covers the region's corner pixels.
        QCOMPARE(QColor(d.pixel(101, 121)), frame);
        QCOMPARE(QColor(d.pixel(298, 218)), frame);
        // The label above the region: some white pixels there.
        int white = 0;
        // The rows directly above the region. Dimmed pixels reach 135 at most, so whatever counts
        // as white here comes from the label's text.
        for (int y = 100; y < 118; ++y) {
            for (int x = 100; x < 180; ++x) white += near(d.pixel(x, y), qRgb(255, 255, 255));
        }
        QVERIFY(white > 10);

        // The drawing used for output: without handles the corner pixel is the grab's own, and
        // without a label no white is left above the region.
        part->drawShotRect(true);
        d = part->displayImage().toImage();
        QCOMPARE(d.pixel(101, 121), screen.pixel(101, 121));
        white = 0;
        for (int y = 100; y < 118; ++y) {
            for (int x = 100; x < 180; ++x) white += near(d.pixel(x, y), qRgb(255, 255, 255));
        }
        QCOMPARE(white, 0);
    }

    void presses_data() {
        QTest::addColumn<int>("tool"); // -1 none, else the bar's tool button
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("records");
        auto r = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QPoint(rr, b)); };
        // The region (200, 200) .. (399, 299).
        QTest::newRow("left edge")
            << -1 << QPoint(200, 250) << QPoint(150, 280) << r(150, 200, 399, 299) << 1;
        // Edges and corners are tried before the tool, so a region can be resized without
        // switching the pen off.
        QTest::newRow("left edge with the pen on resizes")
            << 2 << QPoint(200, 250) << QPoint(150, 280) << r(150, 200, 399, 299) << 1;
        QTest::newRow("bottom edge with the text tool")
            << 3 << QPoint(300, 299) << QPoint(10, 350) << r(200, 200, 399, 350) << 1;
        QTest::newRow("bottom-right corner")
            << -1 << QPoint(399, 299) << QPoint(450, 350) << r(200, 200, 450, 350) << 1;
        // The corner opposite the press, (399, 299), stays in place. Dragging past it turns the
        // region over to its other side, and the pixel they share becomes the new top left.
        QTest::newRow("top-left corner past the other")
            << 0 << QPoint(200, 200) << QPoint(500, 400) << r(399, 299, 500, 400) << 1;
        QTest::newRow("inside moves")
            << -1 << QPoint(300, 250) << QPoint(310, 270) << r(210, 220, 409, 319) << 1;
        // One record again, but here it is the drawing's and not a change of the region.
        QTest::newRow("inside with a tool draws, the region stays")
            << 0 << QPoint(300, 250) << QPoint(310, 270) << r(200, 200, 399, 299) << 1;
        // With a region chosen, a press outside neither starts a new one nor leaves a record that
        // undo would have to step over.
        QTest::newRow("outside changes nothing")
            << -1 << QPoint(50, 50) << QPoint(100, 100) << r(200, 200, 399, 299) << 0;
        QTest::newRow("outside with a tool")
            << 2 << QPoint(50, 50) << QPoint(100, 100) << r(200, 200, 399, 299) << 0;
    }
    void presses() {
        QFETCH(int, tool);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, region);
        QFETCH(int, records);
        ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
        QVERIFY(part);
        if (tool >= 0) part->bar()->button(tool)->click();
        drag(part, from, to);
        QCOMPARE(part->region(), region);
        QCOMPARE(part->recordCount(), records);
        // The release has to end the drag, or later moves would still change the region.
        QCOMPARE(part->dragState(), int(DragNone));
        QVERIFY(part->bar()->isVisible());
    }

    void moveWithinScreen() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
        QVERIFY(part);
        drag(part, QPoint(300, 250), QPoint(-500, -500));
        QCOMPARE(part->region(), QRect(0, 0, 200, 100));
        const int w = part->width(), h = part->height();
        // The press is in the middle of the region now at (0, 0), and the pointer goes two screens
        // further. The region's last pixel stops at (w, h), the limit that the moves table also
        // shows.
        drag(part, QPoint(100, 50), QPoint(100 + 2 * w, 50 + 2 * h));
        QCOMPARE(part->region().bottomRight(), QPoint(w, h));
    }

    void undoRegions() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
        QVERIFY(part);
        const QRect first = part->region();
        drag(part, QPoint(300, 250), QPoint(320, 250)); // moved by 20
        // After the move by 20 the region's last pixel is (419, 299), so this press hits the
        // corner. A different first drag would need a different point here.
        drag(part, QPoint(419, 299), QPoint(500, 350)); // bottom-right corner
        QCOMPARE(part->recordCount(), 2);
        QVERIFY(part->bar()->button(4)->isEnabled());
        // The key and the bar's undo button lead to the same undo. Each call takes back one
        // record, the newest first.
        key(part, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(part->region(), first.translated(20, 0));
        QVERIFY(part->bar()->button(4)->isEnabled());
        part->bar()->button(4)->click();
        QCOMPARE(part->region(), first);
        QVERIFY(!part->bar()->button(4)->isEnabled());
        // With no records left, undo changes nothing: the region and the bar stay.
        key(part, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(part->region(), first);
        QVERIFY(part->bar()->isVisible());
        // The next record enables undo again.
        drag(part, QPoint(300, 250), QPoint(300, 260));
        QVERIFY(part->bar()->button(4)->isEnabled());
    }

    void keysBeforeRegion() {
        ScreenShotStarter::screenShot(false);
        ScreenShotPart *part = parts().front();
        key(part, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+S must not open a save dialog while nothing is chosen, and an unrelated key must
        // not end the capture. Escape works without a region.
        key(part, Qt::Key_S, Qt::ControlModifier);
        key(part, Qt::Key_A);
        QCOMPARE(parts().size(), QGuiApplication::screens().size());
        QVERIFY(part->region().isNull());
        QVERIFY(!part->bar()->isVisible());
        key(part, Qt::Key_Escape);
        QVERIFY(parts().isEmpty());
        // The window was not hidden for this capture, so there is no "show" to ask for when it
        // ends.
        QVERIFY(host.calls.isEmpty());
    }

    // Two dialogs stand for two screens: a press claims the capture for its screen.
    void twoScreens_data() {
        QTest::addColumn<bool>("claim");
        QTest::addColumn<int>("escapeOn");
        QTest::newRow("no claim, escape on 1") << false << 0;
        QTest::newRow("no claim, escape on 2") << false << 1;
        QTest::newRow("claimed by 2, escape on 2") << true << 1;
    }
    void twoScreens() {
        QFETCH(bool, claim);
        QFETCH(int, escapeOn);
        for (int j : {0, 1}) {
            // Built by hand, since the starter opens dialogs only for the screens that exist. They
            // have to join the shared list, because ending a capture is expected to close the
            // dialogs found there.
            auto *part = new ScreenShotPart(nullptr, false, j);
            parts().append(part);
            part->show();
        }
        ScreenShotPart *one = parts()[0];
        ScreenShotPart *two = parts()[1];
        if (claim) {
            // Only pressed, not released: the claim must hold while the drag is still going on,
            // and the drag must survive the other screen's events in between.
            sendPress(two, QPoint(100, 100));
            QCOMPARE(ScreenShotPart::_nowScreenIndex, 1);
            // Screen 1 ignores everything now.
            drag(one, QPoint(10, 10), QPoint(60, 60));
            key(one, Qt::Key_Escape);
            QCOMPARE(one->dragState(), int(DragNone));
            QVERIFY(one->region().isNull());
            QCOMPARE(parts().size(), 2);
            sendMouse(two, QEvent::MouseMove, QPoint(150, 130), Qt::NoButton, Qt::LeftButton);
            sendRelease(two, QPoint(150, 130));
            QCOMPARE(two->region(), QRect(QPoint(100, 100), QPoint(150, 130)));
        }
        // A QPointer becomes null when its object is destroyed. Leaving the list is not enough, so
        // after the pending deletions have run both dialogs must really be gone.
        QPointer<ScreenShotPart> a(one), b(two);
        key(parts()[escapeOn], Qt::Key_Escape);
        QVERIFY(parts().isEmpty());
        QCOMPARE(ScreenShotPart::_nowScreenIndex, -1);
        flushDeletes();
        QVERIFY(!a && !b);
    }

    // Mode 1 hides the window and shows it again however the capture ends.
    void hiddenWindow_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("escape") << "escape";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape after a region") << "region escape";
    }
    void hiddenWindow() {
        QFETCH(QString, end);
        ScreenShotStarter::startScreenShot(dbisstHideWindowFirst);
        // The window is hidden at once but the dialogs come later through the event loop, so that
        // the window is off the screen before the grab. The waiting check below lets that loop
        // run.
        QCOMPARE(host.calls, QStringList({"hide"}));
        QVERIFY(parts().isEmpty());
        QTRY_VERIFY(!parts().isEmpty());
        ScreenShotPart *part = parts().front();
        QVERIFY(part->hideApp());
        // The bar shows only once a region is chosen, so the cancel case needs one as well.
        if (end.startsWith("region") || end == "cancel") {
            drag(part, QPoint(100, 100), QPoint(200, 200));
        }
        if (end == "cancel") {
            part->bar()->button(7)->click();
        } else {
            key(part, Qt::Key_Escape);
        }
        QVERIFY(parts().isEmpty());
        // "show" must come exactly once. Both the missing call and a repeated one fail this
        // comparison.
        QCOMPARE(host.calls, QStringList({"hide", "show"}));
    }

    void modes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("content");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("mode 0") << 0 << true << 1;
        QTest::newRow("mode 0 without content") << 0 << false << 0;
        QTest::newRow("mode 1 without content") << 1 << false << 0;
        // 3 and -1 name no known mode. They must be ignored, without a dialog and without hiding
        // the window.
        QTest::newRow("mode 3") << 3 << true << 0;
        QTest::newRow("mode -1") << -1 << true << 0;
    }
    void modes() {
        QFETCH(int, mode);
        QFETCH(bool, content);
        QFETCH(int, dialogs);
        host.content = content;
        // A second start while the first capture runs changes nothing.
        ScreenShotStarter::startScreenShot(DBIScreenShotType(mode));
        ScreenShotStarter::startScreenShot(DBIScreenShotType(mode));
        // That nothing happens cannot be waited for with a condition, so a delayed start gets this
        // fixed time to show itself.
        QTest::qWait(150);
        // If the second start were not ignored, mode 0 would give twice as many dialogs as there
        // are screens.
        QCOMPARE(parts().size(), dialogs * QGuiApplication::screens().size());
        // Mode 1 without content must not hide the window either, as no capture would follow to
        // show it again.
        QVERIFY(host.calls.isEmpty());
        if (dialogs) QVERIFY(!parts().front()->hideApp());
    }

    // The chat screen's button: the saved mode, a little later.
    void buttonStartsSavedMode() {
        // The saved mode is a setting of the whole program, so it is put back at the end for the
        // tests that follow.
        const DBIScreenShotType was = cScreenShotType();
        cSetScreenShotType(dbisstHideWindowFirst);
        ScreenShotStarter::startSavedModeSoon();
        // The start is only scheduled here. Nothing may happen before control returns to the event
        // loop.
        QVERIFY(host.calls.isEmpty());
        QTRY_COMPARE(host.calls, QStringList({"hide"}));
        QTRY_VERIFY(!parts().isEmpty());
        QVERIFY(parts().front()->hideApp());
        cSetScreenShotType(was);
    }

    // A grab that gives nothing ends the capture with a log line, and shows the window again.
    void failedGrab() {
        LogCapture log;
        // A null picture stands for a failed grab. The mode with the hidden window is used because
        // it leaves something to restore: "show" has to follow although no dialog stays open.
        shown = QPixmap();
        ScreenShotStarter::startScreenShot(dbisstHideWindowFirst);
        QTRY_COMPARE(host.calls, QStringList({"hide", "show"}));
        flushDeletes();
        QVERIFY(parts().isEmpty());
        QVERIFY(log.contains("could not be grabbed"));
    }

    // Mode 2: the desktop goes to the clipboard at once, and the preview's Send to the chat.
    void wholeDesktop() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        // Keeps a picture left by an earlier test from passing for this one.
        QApplication::clipboard()->clear();
        ScreenShotStarter::startScreenShot(dbisstWholeDesktop);
        QVERIFY(parts().isEmpty());
        // QImage's comparison also takes the format into account, so both sides are brought to
        // RGB32 first.
        const QImage expected = shown.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 expected);
        auto *box = qobject_cast<PhotoSendPreviewBox *>(layer.current);
        QVERIFY(box);
        // The preview alone uploads nothing. Only its Send button passes the picture to the host.
        QVERIFY(host.calls.isEmpty());
        emit box->sendButton()->clicked();
        QCOMPARE(host.calls, QStringList({"upload"}));
        QCOMPARE(host.uploaded.convertToFormat(QImage::Format_RGB32), expected);
    }
    // Annotations.

    void penStrokeCutAtRegion() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
        QVERIFY(part);
        part->bar()->button(2)->click();
        // The pointer leaves the region, whose last column is 399, and its end is held there:
        // (600, 260) becomes (399, 260) while y is kept.
        stroke(part, QPoint(300, 250), {QPoint(350, 255)}, QPoint(600, 260));
        QCOMPARE(part->recordCount(), 1);
        const QImage layer = part->paintLayer()->toImage();
        QVERIFY(qAlpha(layer.pixel(330, 252)) > 0);
        QVERIFY(qAlpha(layer.pixel(398, 259)) > 0 || qAlpha(layer.pixel(398, 260)) > 0);
        // Starts at 402 and not at 400, because half the pen's width may still colour pixels
        // beside the last column.
        QVERIFY(transparentRight(layer, 402, 200, 320));
        // The region holds the stroke: it cannot shrink or move past it.
        part->bar()->button(2)->click();
        drag(part, QPoint(399, 240), QPoint(320, 240));
        QCOMPARE(part->region().right(), 399);
        // With the pen off, a press inside moves the region. Moving by 200 would put the left side
        // at 400, but the stroke begins at 300 and stops it there.
        drag(part, QPoint(250, 280), QPoint(450, 280));
        QCOMPARE(part->region().left(), 300);
        // Now from 300 towards the left. The right side must stay at 399 or beyond, so the left
        // ends at 399 - 199 = 200 instead of going below 0.
        drag(part, QPoint(350, 280), QPoint(0, 280));
        QCOMPARE(part->region().left(), 200);
        QPoint min, max;
        QVERIFY(part->getTrueLimitPt(min, max));
        // The limits are the stroke's points after being held to the region, without the pen's
        // width. They are what resizing and moving are measured against.
        QCOMPARE(min, QPoint(300, 250));
        QCOMPARE(max, QPoint(399, 260));
    }

    // Either direction gives one rectangle, and only the last one follows the pointer.
    void rectangles() {
        QImage drawn[2];
        const QPoint ends[2][2] = {{QPoint(250, 220), QPoint(350, 280)},
                                   {QPoint(350, 280), QPoint(250, 220)}};
        for (int i : {0, 1}) {
            ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
            QVERIFY(part);
            part->bar()->button(0)->click();
            // The pointer first goes to (390, 290) and (210, 205). Each new rectangle must replace
            // the previous one, or the sides drawn on the way would stay on the layer.
            stroke(part, ends[i][0], {QPoint(390, 290), QPoint(210, 205)}, ends[i][1]);
            drawn[i] = part->paintLayer()->toImage();
            part->exit();
            flushDeletes();
        }
        QCOMPARE(drawn[0], drawn[1]);
        QVERIFY(qAlpha(drawn[0].pixel(250, 250)) > 0);
        // The middle is empty because only the outline is drawn. Columns 390 and 210 are where
        // leftovers of the replaced rectangles would show.
        QVERIFY(qAlpha(drawn[0].pixel(300, 250)) == 0);
        QVERIFY(qAlpha(drawn[0].pixel(390, 250)) == 0);
        QVERIFY(qAlpha(drawn[0].pixel(210, 250)) == 0);
    }

    void undoRecords() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
        QVERIFY(part);
        const QRect first = part->region();
        part->bar()->button(0)->click();
        stroke(part, QPoint(250, 220), {}, QPoint(300, 260));
        // Switches the tool off, so that the next drag moves the region by 10 instead of drawing a
        // second rectangle.
        part->bar()->button(0)->click();
        drag(part, QPoint(320, 280), QPoint(330, 280));
        part->bar()->button(3)->click();
        sendPress(part, QPoint(230, 270));
        QCOMPARE(part->textBoxes().size(), 1);
        ScreenShotEditor *box = part->editedText();
        QVERIFY(box);
        // Typing matters here: a box still empty when its editing ends is removed together with
        // its record.
        QTest::keyClicks(box, "hi");
        QCOMPARE(part->recordCount(), 3);

        part->undo(); // the box
        // The list keeps the removed box's place as a null entry, so the indexes of other boxes do
        // not shift. Code that walks the list has to test each entry.
        QVERIFY(!part->textBoxes()[0]);
        QVERIFY(!part->editedText());
        part->undo(); // the move
        QCOMPARE(part->region(), first);
        // Undoing the move restores the region and must not touch the older rectangle.
        QVERIFY(qAlpha(part->paintLayer()->toImage().pixel(250, 240)) > 0);
        part->undo(); // the rectangle
        QVERIFY(qAlpha(part->paintLayer()->toImage().pixel(250, 240)) == 0);
        QPoint min, max;
        // False means that no annotation limits the region. The positions passed in then carry no
        // meaning.
        QVERIFY(!part->getTrueLimitPt(min, max));
        QVERIFY(!part->bar()->button(4)->isEnabled());
        part->undo();
        QCOMPARE(part->region(), first);
        // Now the region shrinks freely again.
        part->bar()->button(3)->click();
        drag(part, QPoint(399, 240), QPoint(260, 240));
        QCOMPARE(part->region().right(), 260);
        QVERIFY(part->bar()->button(4)->isEnabled());
    }

    // A drag of a box is a record of its own; its undo removes the box, and the opening
    // record below goes with it.
    void undoTextDrag() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 300, 200));
        QVERIFY(part);
        part->bar()->button(3)->click();
        sendPress(part, QPoint(230, 230));
        ScreenShotEditor *box = part->editedText();
        QVERIFY(box);
        QTest::keyClicks(box, "word");
        // The pointer over the box, a press on its frame, a drag.
        QPointer<ScreenShotEditor> alive(box);
        // A press is meant for a box only while the pointer is over it, so the enter event has to
        // come before the press on its frame.
        sendEnter(box);
        const QPoint frame = box->geometry().topLeft();
        stroke(part, frame, {frame + QPoint(20, 10)}, frame + QPoint(40, 30));
        // The box opened at (230, 230) and follows the whole drag: plus (40, 30) gives (270, 260).
        // The point on the way is not added a second time.
        QCOMPARE(box->pos(), QPoint(270, 260));
        QCOMPARE(part->recordCount(), 2);
        part->undo();
        // No deferred deletions are run before this check, so undo itself must destroy the box and
        // not merely hide it.
        QVERIFY(!alive);
        // A single undo takes both records, the drag and the opening. An opening record left
        // behind would point at a box that no longer exists.
        QCOMPARE(part->recordCount(), 0);
        QVERIFY(!part->bar()->button(4)->isEnabled());
    }

    void textBoxes() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 300, 200));
        QVERIFY(part);
        part->bar()->button(3)->click();
        QVERIFY(part->textPanel()->isVisible());
        sendPress(part, QPoint(230, 230));
        ScreenShotEditor *first = part->editedText();
        QVERIFY(first);
        QCOMPARE(first->pos(), QPoint(230, 230));
        QTest::keyClicks(first, "abc");
        // Size and colour recolour the whole edited box.
        part->textPanel()->sizeBox()->setCurrentText("30");
        part->textPanel()->onColorChosen(QColor(0, 255, 0));
        // One format for the whole text: the characters typed before the change are converted too,
        // not only those typed later.
        QCOMPARE(charFormats(first), QSet<QString>({"#00ff00 30"}));

        // A press elsewhere inside only ends the editing; the next opens a new box.
        sendPress(part, QPoint(400, 350));
        QVERIFY(!part->editedText());
        // The first box has text, so it stays when its editing ends.
        QCOMPARE(part->textBoxes().size(), 1);
        sendPress(part, QPoint(400, 350));
        ScreenShotEditor *second = part->editedText();
        QVERIFY(second && second != first);
        // Two openings. Changing size and colour leaves no record of its own.
        QCOMPARE(part->recordCount(), 2);

        // The empty box goes with exactly its own record, even with a region change
        // recorded after it (a drag from just outside the left edge).
        drag(part, QPoint(199, 300), QPoint(180, 300));
        QCOMPARE(part->region().left(), 180);
        QCOMPARE(part->recordCount(), 3);
        QPointer<ScreenShotEditor> gone(second);
        // Ends the editing of the second box, which has no text. Its record lies between the first
        // box's and the region's, so it must be taken out by its box and not by position from the
        // end.
        sendPress(part, QPoint(300, 300));
        QVERIFY(!gone);
        QCOMPARE(part->recordCount(), 2);
        // The newest remaining record is the region change, which shows that removing the middle
        // record left the others in order.
        part->undo();
        QCOMPARE(part->region().left(), 200);

        // The panel shows the colour and size of the box that takes the focus.
        part->textPanel()->onColorChosen(QColor(Qt::blue));
        part->setNowText(0);
        QCOMPARE(part->textPanel()->sizeBox()->currentText(), QString("30"));
        QCOMPARE(part->textPen().color(), QColor(0, 255, 0));
    }

    void caretColour_data() {
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<QColor>("caret");
        QTest::newRow("black") << QColor(0, 0, 0) << QColor(Qt::white);
        QTest::newRow("white") << QColor(255, 255, 255) << QColor(Qt::black);
        // The brightness limit lies between these two rows: 128 gets a black caret and 127 a white
        // one.
        QTest::newRow("luma 128") << QColor(128, 128, 128) << QColor(Qt::black);
        QTest::newRow("luma 127") << QColor(127, 127, 127) << QColor(Qt::white);
        // Brightness is weighted by channel and not taken from the largest one. With the common
        // weights 0.299 and 0.587, pure red comes to about 76 and pure green to about 150, on
        // opposite sides of the limit.
        QTest::newRow("pure red") << QColor(255, 0, 0) << QColor(Qt::white);
        QTest::newRow("pure green") << QColor(0, 255, 0) << QColor(Qt::black);
    }
    void caretColour() {
        // This local colour hides the member of the same name, and the shared picture is not used
        // here.
        QFETCH(QColor, shown);
        QFETCH(QColor, caret);
        QCOMPARE(ScreenShotPart::caretColorOn(shown), caret);
    }

    // The caret takes the colour that shows on the picture under it.
    void caretOnPicture() {
        QImage halves(screenSize, QImage::Format_RGB32);
        halves.fill(Qt::white);
        for (int y = 0; y < halves.height(); ++y) {
            // White up to column 399 and a dark blue from 400 on. The boxes are opened at x 150
            // and x 500, well away from the border.
            for (int x = 400; x < halves.width(); ++x) halves.setPixel(x, y, qRgb(20, 20, 40));
        }
        shown = QPixmap::fromImage(halves);
        ScreenShotPart *part = withRegion(QRect(100, 100, 600, 300));
        QVERIFY(part);
        part->bar()->button(3)->click();
        sendPress(part, QPoint(150, 150));
        ScreenShotEditor *onWhite = part->editedText();
        QVERIFY(onWhite);
        QTest::keyClicks(onWhite, "a");
        // The caret's colour is read from the palette. The characters carry their own colours in
        // their formats, so changing the palette leaves the text as it is.
        QCOMPARE(onWhite->palette().color(QPalette::Text), QColor(Qt::black));
        sendPress(part, QPoint(600, 300)); // ends that box's editing
        sendPress(part, QPoint(500, 150));
        ScreenShotEditor *onDark = part->editedText();
        QVERIFY(onDark && onDark != onWhite);
        QTest::keyClicks(onDark, "b");
        QCOMPARE(onDark->palette().color(QPalette::Text), QColor(Qt::white));
    }

    // The finished picture: exactly the region with its strokes, at pixel ratio 1.
    void shotPix() {
        ScreenShotPart *part = withRegion(QRect(200, 200, 200, 100));
        QVERIFY(part);
        part->bar()->button(0)->click();
        stroke(part, QPoint(250, 220), {}, QPoint(300, 260));
        const QImage screen = part->screenImage().toImage();
        const QPixmap pix = part->getShotPix();
        QCOMPARE(pix.size(), QSize(200, 100));
        QCOMPARE(pix.devicePixelRatio(), 1.);
        const QImage image = pix.toImage().convertToFormat(QImage::Format_RGB32);
        // The added (200, 200) turns picture coordinates into screen coordinates. Three of the
        // points are corners, where handles left in the output would show; (100, 80) is clear of
        // the rectangle.
        for (QPoint p : {QPoint(0, 0), QPoint(199, 99), QPoint(199, 0), QPoint(100, 80)}) {
            QCOMPARE(image.pixel(p), screen.pixel(p + QPoint(200, 200)));
        }
        // The rectangle's left side at x 250, y 240 on the screen lies at (50, 40) in the picture.
        // Red is the colour a drawing starts with.
        QCOMPARE(QColor(image.pixel(50, 40)), QColor(Qt::red));
        // Afterwards the dialog shows its handles and bar again.
        QVERIFY(part->bar()->isVisible());
        QCOMPARE(QColor(part->displayImage().toImage().pixel(201, 201)), QColor(63, 188, 239));
    }

    // Confirm: the picture on the clipboard and in the preview, whose Send goes to the chat.
    void confirm() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        ScreenShotPart *part = withRegion(QRect(200, 200, 120, 80));
        QVERIFY(part);
        // Copied out before the click, because confirming ends the capture and its dialog.
        const QImage expected = part->screenImage()
                                    .toImage()
                                    .copy(200, 200, 120, 80)
                                    .convertToFormat(QImage::Format_RGB32);
        part->bar()->button(8)->click();
        // The capture is over before the preview's Send is pressed, so the preview must hold the
        // picture itself.
        QVERIFY(parts().isEmpty());
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 expected);
        auto *box = qobject_cast<PhotoSendPreviewBox *>(layer.current);
        QVERIFY(box);
        emit box->sendButton()->clicked();
        QCOMPARE(host.calls, QStringList({"upload"}));
        QCOMPARE(host.uploaded.convertToFormat(QImage::Format_RGB32), expected);
    }

    void save_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "a.png"
                             << "a.png" << QByteArray("png");
        // The file keeps its own ending, while Qt's reader names the format "jpeg".
        QTest::newRow("jpg") << "a.jpg"
                             << "a.jpg" << QByteArray("jpeg");
        QTest::newRow("bmp") << "a.bmp"
                             << "a.bmp" << QByteArray("bmp");
        // A name without an ending gets ".png" added and is written as PNG.
        QTest::newRow("no extension") << "a"
                                      << "a.png" << QByteArray("png");
        QTest::newRow("cancelled") << ""
                                   << "" << QByteArray();
        QTest::newRow("unwritable: told, nothing written") << "missing/a.png"
                                                           << "" << QByteArray();
    }
    void save() {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        const QString lastPath = cDialogLastPath();
        cSetDialogLastPath(folder.path());
        // The suggested name is built from the program's clock in local time. Setting that clock
        // from a local time keeps the expected name the same in every time zone.
        const QDateTime local(QDate(2024, 3, 5), QTime(9, 7, 1), Qt::LocalTime);
        env->clock.setUnixtime(int32(local.toSecsSinceEpoch()));
        const QString taken = folder.filePath("screenShot_2024-03-05_09-07-01.png");
        // Creates an empty file with the suggested name in this row only, which forces the
        // suggestion to avoid it by adding " (2)".
        if (format == "bmp") QVERIFY(QFile(taken).open(QIODevice::WriteOnly));

        LogCapture log;
        FakeSaveDialog dialog;
        FileDialogBackend *was = setFileDialogBackend(&dialog);
        bool captureGone = false;
        // Called while the save dialog is asked for. It notes whether the capture's dialogs were
        // already gone by then, so that they do not cover the question.
        dialog.answerFor = [&](const QStringList &) {
            captureGone = parts().isEmpty();
            // An empty path is how the file dialog reports that the user cancelled.
            return answer.isEmpty() ? QString() : folder.filePath(answer);
        };
        ScreenShotPart *part = withRegion(QRect(200, 200, 120, 80));
        QVERIFY(part);
        key(part, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(parts().isEmpty());
        // The save dialog comes through the event loop after the capture has closed, so the fake
        // has to stay in place until it was shown.
        QTRY_COMPARE(dialog.shown.size(), 1);
        setFileDialogBackend(was);
        cSetDialogLastPath(lastPath);
        QVERIFY(captureGone);
        // The strings the dialog was opened with: the suggested path at 1 and the filters at 2.
        // The name hides the member holding the picture.
        const QStringList shown = dialog.shown.front();
        QCOMPARE(shown[2], QString("PNG (*.png);;BMP (*.bmp);;JPEG (*.jpg *.jpeg)"));
        QCOMPARE(QFileInfo(shown[1]).fileName(),
                 format == "bmp" ? QString("screenShot_2024-03-05_09-07-01 (2).png")
                                 : QString("screenShot_2024-03-05_09-07-01.png"));
        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        // Takes out the file created above for the bmp row. The rows that write do so under
        // another name, so nothing under test is lost.
        files.removeAll("screenShot_2024-03-05_09-07-01.png");
        if (written.isEmpty()) {
            QVERIFY(files.isEmpty());
            // Cancelling is no error and must stay out of the log, while a path that cannot be
            // written must leave a line there.
            QCOMPARE(log.contains("could not be written"), !answer.isEmpty());
            return;
        }
        QCOMPARE(files, QStringList({written}));
        QImageReader reader(folder.filePath(written));
        // Looks at the bytes and not at the ending, so a PNG saved under the name a.jpg would be
        // found out.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), QSize(120, 80));
    }

    void storeSizes_data() {
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("small") << QSize(600, 400) << QSize(600, 400) << QSize(600, 400);
        QTest::newRow("n = 3 keeps its size")
            << QSize(3000, 2000) << QSize(3000, 2000) << QSize(640, 426);
        // The rows' n agrees with width times height over 1280 x 1280, rounded down: 12,000,000 /
        // 1,638,400 gives 7. Up to 4 the size is kept; from 5 on both sides are halved, here to
        // 2000 x 1500.
        QTest::newRow("n = 7 halved") << QSize(4000, 3000) << QSize(2000, 1500) << QSize(640, 480);
        QTest::newRow("n = 4 keeps its size")
            << QSize(2560, 2560) << QSize(2560, 2560) << QSize(640, 640);
        // The small picture fits into 640 x 640 with its proportions kept, so the height decides
        // here: 1280 * 640 / 1600 = 512. A picture that already fits, like 600 x 400, is not
        // enlarged.
        QTest::newRow("n = 5 halved") << QSize(2560, 3200) << QSize(1280, 1600) << QSize(512, 640);
    }
    void storeSizes() {
        QFETCH(QSize, capture);
        QFETCH(QSize, full);
        QFETCH(QSize, thumb);
        QImage image(capture, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // The first picture is the full one and the second the thumbnail. The function is static,
        // so no dialog is needed.
        const QPair<QImage, QImage> sent = ScreenShotPart::storeImages(image);
        QCOMPARE(sent.first.size(), full);
        QCOMPARE(sent.second.size(), thumb);
    }

    // Store: into the own account's chat, a message id queued for the cloud in category 1,
    // the clipboard untouched.
    void store_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("sent") << "m-1";
        QTest::newRow("nothing sent") << "";
    }
    void store() {
        QFETCH(QString, id);
        Xmpp::setSelf("u42");
        // The id the host answers with. An empty one means that no message went out.
        host.photoId = id;
        // Storing, unlike confirming, must leave the clipboard alone. The text would be replaced
        // if the picture were put there.
        QApplication::clipboard()->setText("kept");
        ScreenShotPart *part = withRegion(QRect(200, 200, 120, 80));
        QVERIFY(part);
        part->bar()->button(5)->click();
        QVERIFY(parts().isEmpty());
        QCOMPARE(host.calls, QStringList({"photo u42"}));
        QCOMPARE(host.photoFull.size(), QSize(120, 80));
        QVERIFY(!host.photoAttention);
        QCOMPARE(QApplication::clipboard()->text(), QString("kept"));
        const QString queued = App::lastUidToStoreOrvoCloud();
        if (id.isEmpty()) {
            // With no message id there is nothing to queue. This row runs after the one that
            // queued "m-1", so that entry must also be gone by now.
            QVERIFY(queued.isEmpty());
        } else {
            QCOMPARE(queued, id);
            QCOMPARE(App::cateogryOfUidToStoreOrvoCloud(id, true), qint64(1));
        }
        // The account is shared by the whole program and is cleared again for what follows.
        Xmpp::setSelf(QString());
    }
};

// Creates the application object before the test object, which matters because the fixture holds a
// QPixmap and pixmaps need a running GUI application.
QTEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
