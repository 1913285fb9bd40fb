// The widget base and the painter: mirrored moves and drawing, snapshots with their hooks and
// pending resizes, and the enter and leave hooks of a parent.

#include "core/settings.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// Right-to-left mode is a global flag, so each test that sets it must put it back. The old value
// is read before the body overwrites it, and the destructor restores it even when a failing
// QCOMPARE returns early from the test function.
struct RtlGuard {
    explicit RtlGuard(bool on) : _before(cRtl()) { cSetRtl(on); }
    ~RtlGuard() { cSetRtl(_before); }
    bool _before;
};

// Counts its own paints and copies that count inside each grab hook, so a test can tell whether a
// hook ran before or after painting.
class HookWidget : public TWidget {
public:
    using TWidget::TWidget;
    void leaveToChildEvent(QEvent *e) override { ++leftToChild; }
    void enterFromChildEvent(QEvent *e) override { ++enteredFromChild; }
    void grabStart() override {
        ++grabStarts;
        paintsAtStart = paints;
    }
    void grabFinish() override {
        ++grabFinishes;
        paintsAtFinish = paints;
    }
    int leftToChild = 0, enteredFromChild = 0;
    // The two snapshots start at -1, which no paint count can equal, so a hook that never ran is
    // distinguishable from one that ran before any paint.
    int grabStarts = 0, grabFinishes = 0, paints = 0, paintsAtStart = -1, paintsAtFinish = -1;

protected:
    void paintEvent(QPaintEvent *) override {
        ++paints;
        Painter p(this);
        p.fillRect(10, 10, 20, 10, Qt::red);
    }
};

// Counts resize events per watched object. Returning false lets each event carry on to its widget,
// so watching does not change the outcome.
class ResizeCounter : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Resize) ++counts[o];
        return false;
    }
    QHash<QObject *, int> counts;
};

// Both drawing width and mirroring width are 100 in the tests, so logical and image x coincide.
// The fill is needed because a new QImage holds uninitialised pixels.
QImage canvas() {
    QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Goes column by column, so the first pixel with any alpha gives the leftmost drawn x. A blank
// image gives -1, which matches none of the expected positions.
int firstInkX(const QImage &image) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y))) return x;
    return -1;
}

} // namespace

class WidgetBaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { style::startManager(); }

    void moves_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("toRight");
        QTest::addColumn<int>("x");
        QTest::newRow("left, ltr") << false << false << 10;
        QTest::newRow("left, rtl") << true << false << 160;
        QTest::newRow("right, ltr") << false << true << 160;
        QTest::newRow("right, rtl") << true << true << 10;
    }
    void moves() {
        QFETCH(bool, rtl);
        QFETCH(bool, toRight);
        QFETCH(int, x);
        RtlGuard guard(rtl);
        QWidget parent;
        parent.resize(200, 100);
        TWidget child(&parent);
        child.resize(30, 10);
        // The outer width of 0 stands for the parent's width here: mirrored, the 30 px child in
        // the 200 px parent lands at 200 - 10 - 30 = 160.
        toRight ? child.moveToRight(10, 5, 0) : child.moveToLeft(10, 5, 0);
        QCOMPARE(child.pos(), QPoint(x, 5));
        // Mirrored within the child's own width: 30 - 2 - 5 = 23.
        QCOMPARE(child.myrtlrect(2, 0, 5, 5).x(), rtl ? 23 : 2);
    }

    void pixmapAtRatioTwo_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("fromRect");
        QTest::addColumn<int>("x");
        QTest::newRow("ltr") << false << false << 10;
        QTest::newRow("rtl") << true << false << 70;
        QTest::newRow("rtl, source rect") << true << true << 70;
    }
    // The 40 px pixmap at ratio 2 is 20 logical px wide, so the mirrored x is 100 - 10 - 20 = 70.
    // Mirroring by the raw pixel width would give 50. The source rectangle is given in raw pixels
    // and covers the whole pixmap, so it must land in the same place.
    void pixmapAtRatioTwo() {
        QFETCH(bool, rtl);
        QFETCH(bool, fromRect);
        QFETCH(int, x);
        RtlGuard guard(rtl);
        QPixmap pix(40, 40);
        pix.fill(Qt::blue);
        pix.setDevicePixelRatio(2);
        QImage image = canvas();
        {
            // The inner block ends the painter before the image is read and then replaced.
            Painter p(&image);
            fromRect ? p.drawPixmapLeft(10, 0, 100, pix, QRect(0, 0, 40, 40))
                     : p.drawPixmapLeft(10, 0, 100, pix);
        }
        QCOMPARE(firstInkX(image), x);
        image = canvas();
        {
            Painter p(&image);
            p.drawPixmapRight(10, 0, 100, pix);
        }
        QCOMPARE(firstInkX(image), rtl ? 10 : 70);
    }

    // The text lands where a plain drawText at the mirrored x puts it; a given width is used
    // as it stands, even when it is not the text's.
    void textPositions_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("given");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left ltr") << false << false << -1 << false;
        QTest::newRow("left rtl measured") << true << false << -1 << true;
        QTest::newRow("left rtl given") << true << false << 50 << true;
        QTest::newRow("right ltr measured") << false << true << -1 << true;
        QTest::newRow("right ltr given") << false << true << 0 << true;
        QTest::newRow("right rtl") << true << true << 50 << false;
    }
    void textPositions() {
        QFETCH(bool, rtl);
        QFETCH(bool, right);
        QFETCH(int, given);
        QFETCH(bool, mirrored);
        RtlGuard guard(rtl);
        const QString text = QStringLiteral("Text");
        QImage drawn = canvas(), expected = canvas();
        {
            Painter p(&drawn);
            p.setFont(st::normalFont);
            p.setPen(st::black);
            right ? p.drawTextRight(10, 5, 100, text, given)
                  : p.drawTextLeft(10, 5, 100, text, given);
        }
        {
            QPainter p(&expected);
            p.setFont(st::normalFont->qfont);
            p.setPen(Qt::black);
            // A negative width asks for measuring, while 0 counts as given: that row puts the text
            // at 100 - 10 - 0 = 90.
            const int w = given >= 0 ? given : st::normalFont->width(text);
            // Plain drawText takes the baseline, whereas the calls under test take the top of the
            // line, hence the added ascent.
            p.drawText(mirrored ? 100 - 10 - w : 10, 5 + st::normalFont->ascent, text);
        }
        QCOMPARE(drawn, expected);
    }

    // A rectangle smaller than the cell: the cell starts up and left of its corner by half the
    // difference.
    void spriteCenter() {
        FakeMediaServices media;
        ScopedMediaServices install(&media);
        const style::sprite cell(0, 200, 20, 20);
        QImage drawn = canvas(), expected = canvas();
        {
            Painter p(&drawn);
            p.drawSpriteCenter(QRect(30, 15, 7, 4), cell);
        }
        {
            QPainter p(&expected);
            // Integer division truncates towards zero: (7 - 20) / 2 is -6 and (4 - 20) / 2 is -8,
            // so the cell's corner goes to (24, 7).
            p.drawPixmap(QPoint(30 + (7 - 20) / 2, 15 + (4 - 20) / 2), media.sprite(), cell);
        }
        QCOMPARE(drawn, expected);
        // Two blank images would also compare equal, so this makes sure something was drawn.
        QVERIFY(drawn != canvas());
    }

    void grabAtFactorTwo() {
        const double before = cRetinaFactor();
        cSetRetinaFactor(2.);
        HookWidget w;
        w.resize(100, 50);
        const QPixmap pix = myGrab(&w);
        // The factor is global, so it is restored before the first check that could return early.
        cSetRetinaFactor(before);

        QCOMPARE(pix.size(), QSize(200, 100));
        QCOMPARE(pix.devicePixelRatio(), 2.);
        const QImage image = saveShot(pix, QStringLiteral("twidget_grab"));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(199, 99).alpha(), 0);
        // The red rectangle covers x 20 to 59 and y 20 to 39 in device pixels. Painted without
        // scaling it would end at y 19 and miss this point.
        QCOMPARE(image.pixelColor(25, 25), QColor(Qt::red)); // logical (12, 12)
        QCOMPARE(w.grabStarts, 1);
        QCOMPARE(w.grabFinishes, 1);
        QCOMPARE(w.paintsAtStart, 0);
        QCOMPARE(w.paintsAtFinish, 1);
    }

    void pendingResizes() {
        ResizeCounter counter;
        QWidget target;
        QWidget child(&target), window(&target, Qt::Window), grandchild(&child);
        for (QWidget *w : {&target, &child, &window, &grandchild}) {
            // Resizing a widget that has not been created yet only marks the resize as pending, so
            // the filter installed afterwards sees just the events that myEnsureResized sends.
            w->resize(30, 30);
            w->installEventFilter(&counter);
        }
        myEnsureResized(&target);
        QCOMPARE(counter.counts.value(&target), 1);
        QCOMPARE(counter.counts.value(&child), 1);
        QCOMPARE(counter.counts.value(&grandchild), 1);
        // A child that is a window of its own is left out, though the walk does reach the
        // grandchild.
        QCOMPARE(counter.counts.value(&window), 0);

        // A created widget without a pending resize gets none.
        QWidget shown;
        shown.resize(20, 20);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // Installed only after the window is exposed, so the resize that came with showing is not
        // counted.
        shown.installEventFilter(&counter);
        myEnsureResized(&shown);
        QCOMPARE(counter.counts.value(&shown), 0);
        // Null must be accepted; only a crash could fail here.
        myEnsureResized(nullptr);
    }

    void enterLeaveHooks() {
        HookWidget parent;
        // Declared after its parent, so it is destroyed first and the parent never tries to delete
        // an object on the stack.
        TWidget child(&parent);
        QWidget plain(&parent);
        TWidget grandchild(&plain);
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        // sendEvent delivers synchronously, so the counters are up to date without running an
        // event loop.
        QApplication::sendEvent(&child, &enter);
        QApplication::sendEvent(&child, &leave);
        QCOMPARE(parent.leftToChild, 1);
        QCOMPARE(parent.enteredFromChild, 1);
        // A child of a plain widget tells nobody, not even a TWidget further up.
        QApplication::sendEvent(&grandchild, &enter);
        QApplication::sendEvent(&grandchild, &leave);
        QCOMPARE(parent.leftToChild, 1);
        QCOMPARE(parent.enteredFromChild, 1);
    }
};

// Creates the QApplication that the widgets and pixmaps need.
QTEST_MAIN(WidgetBaseTest)
#include "tst_twidget.moc"
