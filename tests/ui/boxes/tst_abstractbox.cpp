// The abstract box on a test layer host: its height and place in the window, the repaints of
// a height change, the fade from its grabbed picture in and out, Escape, Enter and Return on
// the default button, the blue title with its close button and security colour, the hover
// fade of the title close widget, and the layer owning every box.

#include "SampleBox.h"
#include "core/settings.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/BlueTitle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

// A window that keeps the region of every repaint asked of it.
class RepaintRecorder : public QWidget {
public:
    QRegion painted;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *e) override {
        painted += e->region();
        ++paints;
    }
};

// The alpha of the box's picture at a point, as painted now onto a transparent image.
int renderedAlpha(QWidget *box, QPoint at) {
    QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(at));
}

QColor titlePixel(AbstractBox *box, bool blue, const QString &additional = QString()) {
    QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Painter p(&image);
    box->setBlueTitle(blue);
    box->paintTitle(p, QStringLiteral("Title"), additional);
    p.end();
    return image.pixelColor(3, 3);
}

} // namespace

class AbstractBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // Centred with truncating divisions, never taller than the window minus two margins.
    void geometry_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<QRect>("geometry");
        const int m = st::boxVerticalMargin;
        QTest::newRow("fits") << QSize(1000, 700) << 300 << QRect(340, 200, 320, 300);
        QTest::newRow("odd room") << QSize(1001, 700) << 301 << QRect(340, 199, 320, 301);
        QTest::newRow("too tall") << QSize(1000, 700) << 800 << QRect(340, m, 320, 700 - 2 * m);
        QTest::newRow("exactly the room")
            << QSize(1000, 700) << 700 - 2 * m << QRect(340, m, 320, 700 - 2 * m);
        QTest::newRow("never set") << QSize(1000, 700) << -1 << QRect(340, 350, 320, 0);
    }
    void geometry() {
        QFETCH(QSize, window);
        QFETCH(int, maxHeight);
        QFETCH(QRect, geometry);
        FakeBoxLayer layer(window);
        ScopedBoxLayer useLayer(&layer);
        auto *box = new SampleBox(maxHeight);
        layer.showLayer(box, false, false, false);
        QCOMPARE(box->geometry(), geometry);
    }

    // A taller window lets the box grow to its maximal height at the next parentResized.
    void growsWithTheWindow() {
        FakeBoxLayer layer(QSize(1000, 500));
        ScopedBoxLayer useLayer(&layer);
        layer.window.show();
        auto *box = new SampleBox(600);
        layer.showLayer(box, true, false, false);
        QCOMPARE(box->height(), 500 - 2 * st::boxVerticalMargin);
        layer.window.resize(1000, 900);
        QCOMPARE(box->geometry(), QRect(340, 150, 320, 600));
    }

    // The same width and maximal height again repaint nothing; a change repaints the old and
    // the new rectangle with the shadow's room around them.
    void heightChangeRepaints() {
        RepaintRecorder window;
        window.resize(1000, 700);
        auto *box = new SampleBox(200);
        box->setParent(&window);
        window.show();
        box->animStep(1.);
        box->parentResized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QRect old = box->geometry();

        window.painted = QRegion();
        window.paints = 0;
        box->setMaxHeight(200);
        box->resizeMaxHeight(320, 200);
        QCoreApplication::processEvents();
        QCOMPARE(window.paints, 0);

        box->setMaxHeight(300);
        QCOMPARE(box->geometry(), QRect(old.topLeft(), QSize(320, 300)));
        QCoreApplication::processEvents();
        const int dx = st::boxShadow.pxWidth(), dy = st::boxShadow.pxHeight();
        const QRect expected = old.united(box->geometry()).marginsAdded(QMargins(dx, dy, dx, dy));
        QCOMPARE(window.painted.boundingRect(), expected);
    }

    // The picture at opacity = progress with the children hidden; at the end the children,
    // showDone and the opaque mark; overlaps only in between.
    void fadeIn() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        layer.window.show();
        auto *box = new SampleBox(200);
        QVERIFY(box->hasPicture());
        QVERIFY(!box->child->isVisibleTo(box));
        layer.showLayer(box, false, false, false);
        const QRect inside(box->mapToGlobal(QPoint(10, 10)), QSize(50, 50));

        _env->step(50);
        QCOMPARE(box->opacity(), 0.25);
        QVERIFY(qAbs(renderedAlpha(box, QPoint(5, 150)) - 64) <= 2);
        QVERIFY(!box->child->isVisibleTo(box));
        QVERIFY(!box->overlaps(inside));
        QCOMPARE(box->showDoneCount, 0);

        _env->step(150);
        QCOMPARE(box->opacity(), 1.);
        QVERIFY(!box->hasPicture());
        QVERIFY(box->child->isVisibleTo(box));
        QCOMPARE(box->showDoneCount, 1);
        QVERIFY(box->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(box->overlaps(inside));
        QCOMPARE(renderedAlpha(box, QPoint(5, 150)), 255);
    }

    // Closing: the picture comes back at falling opacity, overlaps is false from the start,
    // and the layer deletes the box at the end.
    void fadeOut() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        layer.window.show();
        auto *box = new SampleBox(200);
        layer.showLayer(box, true, false, false);
        const QRect inside(box->mapToGlobal(QPoint(10, 10)), QSize(50, 50));
        QVERIFY(box->overlaps(inside));
        QPointer<SampleBox> alive(box);

        box->onClose();
        QVERIFY(box->hiding());
        QVERIFY(box->hasPicture());
        QVERIFY(!box->child->isVisibleTo(box));
        QVERIFY(!box->overlaps(inside));
        _env->step(100);
        QCOMPARE(box->opacity(), 0.5);
        QVERIFY(qAbs(renderedAlpha(box, QPoint(5, 150)) - 128) <= 2);
        _env->step(100);
        QVERIFY(!alive);
    }

    // Faded out but not yet deleted: paint says the caller paints nothing, and paints nothing
    // itself (no flash of the whole box).
    void fadedOutPaintsNothing() {
        SampleBox box(200);
        box.animStep(1.);
        box.startHide();
        box.animStep(0.995);
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QVERIFY(box.paint(p)); // the picture, nearly transparent
        }
        box.animStep(1.);
        QVERIFY(!box.hasPicture());
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QVERIFY(box.paint(p));
        }
        QCOMPARE(qAlpha(image.pixel(5, 150)), 0);
        // Not hiding: the background, and the caller paints the content.
        SampleBox shown(200);
        shown.animStep(1.);
        QPainter p(&image);
        QVERIFY(!shown.paint(p));
    }

    // A box back from the stack is shown at once with its children and the focus; a box that
    // never calls prepare() shows its children from the start.
    void stackAndUnprepared() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        layer.window.show();
        QApplication::setActiveWindow(&layer.window);
        QVERIFY(QTest::qWaitForWindowActive(&layer.window));
        auto *below = new SampleBox(200);
        layer.showLayer(below, true, false, false);
        auto *above = new SampleBox(100);
        layer.replaceLayer(above, false, false, false);
        QVERIFY(below->isHidden());
        QVERIFY(above->child->isVisibleTo(above));
        QCOMPARE(above->showDoneCount, 1);

        QTest::keyClick(above, Qt::Key_Escape);
        QCOMPARE(layer.current, below);
        QVERIFY(below->isVisible());
        QVERIFY(below->child->isVisible());
        QVERIFY(!below->hasPicture());
        QCOMPARE(below->showDoneCount, 2);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(below));

        SampleBox unprepared(100, false);
        QVERIFY(!unprepared.hasPicture());
        QVERIFY(unprepared.child->isVisibleTo(&unprepared));
    }

    // Escape: closePressed() then closed(), once per press; other keys go to the layer.
    void escape() {
        SampleBox box(200);
        QSignalSpy closed(&box, &LayeredWidget::closed);
        QTest::keyClick(&box, Qt::Key_Escape);
        QCOMPARE(box.closePressedCount, 1);
        QCOMPARE(closed.size(), 1);
        QTest::keyClick(&box, Qt::Key_Escape);
        QCOMPARE(box.closePressedCount, 2);
        QCOMPARE(closed.size(), 2);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&box, &other);
        QVERIFY(!other.isAccepted());
        QCOMPARE(closed.size(), 2);
    }

    // Enter and Return press the default button as a click does: while the box shows it or
    // fades in to show it (its children hidden for the picture), not when the box hides it or
    // it is disabled, not while the box goes, and not when a text field has the keyboard (it
    // answers Enter itself and passes the key on). Without a default button the key goes on
    // to the layer.
    void defaultButton_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            const char *name = key == Qt::Key_Return ? "Return" : "Enter";
            QTest::addRow("shown, %s", name) << "shown" << key << 1;
            QTest::addRow("fading in, %s", name) << "fading in" << key << 1;
        }
        QTest::newRow("button hidden") << "button hidden" << int(Qt::Key_Return) << 0;
        QTest::newRow("button disabled") << "button disabled" << int(Qt::Key_Return) << 0;
        QTest::newRow("hiding") << "hiding" << int(Qt::Key_Return) << 0;
        QTest::newRow("text field") << "text field" << int(Qt::Key_Return) << 0;
        QTest::newRow("no default button") << "none" << int(Qt::Key_Return) << 0;
        QTest::newRow("Escape") << "shown" << int(Qt::Key_Escape) << 0;
    }
    void defaultButton() {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(int, presses);
        QWidget window;
        window.resize(800, 600);
        auto *box = new SampleBox(200);
        box->setParent(&window);
        if (state != "none") box->setDefaultButton(box->child);
        QSignalSpy pressed(box->child, &Button::clicked);
        QSignalSpy closed(box, &LayeredWidget::closed);
        if (state != "fading in") box->animStep(1.);
        if (state == "button hidden") box->child->hide();
        if (state == "button disabled") box->child->setDisabled(true);
        if (state == "hiding") box->startHide();
        QWidget *target = box;
        if (state == "text field") {
            auto *field = new QLineEdit(box);
            field->show();
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            field->setFocus();
            QCOMPARE(QApplication::focusWidget(), field);
            target = field;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QCOMPARE(pressed.size(), presses);
        if (presses) QVERIFY(press.isAccepted());
        if (state == "none") QVERIFY(!press.isAccepted());
        QCOMPARE(closed.size(), key == Qt::Key_Escape ? 1 : 0);
    }

    // The white close button comes with any setBlueTitle while closing is allowed, stays
    // visible over the fading picture, sits inset in the title's corner and closes the box.
    void closeButton() {
        SampleBox plain(200, false);
        plain.setBlueTitle(false);
        QVERIFY(plain.closeButton());
        plain.prepare();
        QVERIFY(plain.closeButton()->isVisibleTo(&plain));
        QVERIFY(!plain.child->isVisibleTo(&plain));
        const int inset = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
        QCOMPARE(plain.closeButton()->geometry().right(), plain.width() - inset - 1);
        QCOMPARE(plain.closeButton()->y(), inset);
        QSignalSpy closed(&plain, &LayeredWidget::closed);
        emit plain.closeButton()->clicked();
        QCOMPARE(closed.size(), 1);

        SampleBox none(200, false);
        none.setCloseButtonShow(false);
        none.setBlueTitle(true);
        QVERIFY(!none.closeButton());
        QVERIFY(none.blueTitle());
    }

    // The blue strip in the security colour while security mode is on; no strip for a plain
    // title.
    void titleColours() {
        const bool before = cSecurityMode();
        SampleBox box(200, false);
        cSetSecurityMode(false);
        QCOMPARE(titlePixel(&box, true), st::boxBlueTitleBg->color);
        cSetSecurityMode(true);
        QCOMPARE(titlePixel(&box, true, QStringLiteral("more")), st::boxBlueTitleSecBg->color);
        QCOMPARE(titlePixel(&box, false).alpha(), 0);
        cSetSecurityMode(before);
    }

    // The title close widget: white in 150 ms when hovered, back when left, and a change of
    // mind restarts from the colour reached.
    void titleCloseFade() {
        BlueTitleClose close(nullptr);
        const QColor blue = st::boxBlueCloseBg->color, white = st::white->color;
        QCOMPARE(close.iconBg(), blue);
        close.setOver(true);
        _env->step(75);
        const QColor half = close.iconBg();
        QVERIFY(qAbs(half.red() - (blue.red() + white.red()) / 2) <= 1);
        _env->step(75);
        QCOMPARE(close.iconBg(), white);

        close.setOver(false);
        _env->step(75);
        const QColor back = close.iconBg();
        QVERIFY(back != white && back != blue);
        close.setOver(true);
        _env->step(1);
        QVERIFY(qAbs(close.iconBg().red() - back.red()) <= 2);
        _env->step(150);
        QCOMPARE(close.iconBg(), white);
    }

    // The layer owns the boxes: a hundred opened and closed leave none behind (the leak
    // checker sees the rest).
    void layerOwnsBoxes() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        const int before = SampleBox::alive();
        for (int i = 0; i < 100; ++i) {
            Ui::showLayer(new SampleBox(100 + i));
            _env->step(200);
            QTest::keyClick(layer.current, Qt::Key_Escape);
            _env->step(200);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(SampleBox::alive(), before);
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AbstractBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_abstractbox.moc"
