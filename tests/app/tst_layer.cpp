// The main window's modal layer under the offscreen platform, with test boxes and the clock of
// the test driving the fades: fading in and out over 200 ms and the window deleting the host,
// closing by Escape and presses with and without the hold, the stack of replaced boxes, boxes
// taken away or destroyed, a layer replacing a layer, the host following the window's size,
// and the dimming read back from saved pictures.

#include "app/BackgroundWidget.h"
#include "app/WindowBoxLayer.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "session/login/sessionstate.h"
#include "support/PixelChecks.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/TestLayerBox.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/AbstractBox.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Runs the event loop until a zero-delay timer posted now has fired, so that every such timer
// posted before it has fired as well.
void runZeroTimers() {
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
}

// A shown main window with a main screen, registered as App::wnd() for its life; its parts are
// recording fakes, or the shell's placeholders (which paint the window colour) with `painted`.
struct LayerWorld {
    TempWorkingDir dir;
    CallLog log;
    FakeWindowScreens screens{&log};
    std::unique_ptr<ScopedWindowScreens> useScreens;
    std::unique_ptr<ShownWindow> shown;
    TWindow *window = nullptr;

    explicit LayerWorld(bool painted = false) {
        if (!painted) useScreens = std::make_unique<ScopedWindowScreens>(&screens);
        shown = std::make_unique<ShownWindow>();
        window = shown->window.get();
        log.clear();
    }
    ~LayerWorld() {
        shown.reset();
        flushDeletions();
    }
    TestLayerBox *box(const QString &name, QSize size = QSize(200, 100),
                      QColor color = QColor(200, 60, 60)) {
        return new TestLayerBox(&log, name, size, color);
    }
    BackgroundWidget *host() const { return window->layerHost(); }
    // The window's body (title bar, screens, layer) as a picture saved and read back.
    QImage shot(const QString &name) const {
        saveShot(window->body()->grab(), name);
        return QImage(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"))
            .convertToFormat(QImage::Format_RGB32);
    }
};

// A box with a field that takes the keyboard once the box is shown, as the one-field editors
// do.
class FieldBox : public AbstractBox {
public:
    FieldBox() : AbstractBox(300), field(new QLineEdit(this)) {
        setMaxHeight(120);
        prepare();
    }
    QLineEdit *field;

protected:
    void showDone() override { field->setFocus(); }
};

} // namespace

class LayerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // The layer fades in over 200 ms with its easing, the box fully shown at the end; Escape
    // fades it out over 200 ms (a second Escape meanwhile changes nothing), and then the window
    // hides the host and deletes it with its box.
    void fadeInAndOut() {
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a);
        QPointer<BackgroundWidget> host = world.host();
        QVERIFY(host);
        QCOMPARE(a->parentWidget(), host.data());
        QCOMPARE(host->geometry(), world.window->body()->rect());
        QCOMPARE(host->backgroundLevel(), 0.);
        QVERIFY(host->animating());

        _env->step(100);
        QVERIFY(qAbs(host->backgroundLevel() - std::sqrt(0.75)) < 1e-9); // easeOutCirc(0.5)
        QCOMPARE(a->showDoneCount(), 0);
        _env->step(100);
        QCOMPARE(host->backgroundLevel(), 1.);
        QVERIFY(!host->animating());
        QCOMPARE(a->showDoneCount(), 1);

        QTest::keyClick(host, Qt::Key_Escape);
        QVERIFY(host->hiding());
        _env->step(100);
        const double level = host->backgroundLevel();
        QVERIFY(level > 0. && level < 1.);
        QTest::keyClick(host, Qt::Key_Escape);
        QCOMPARE(world.log.count(QStringLiteral("A.startHide")), 1);
        QCOMPARE(host->backgroundLevel(), level);
        _env->step(99);
        QVERIFY(host->animating());
        QVERIFY(world.window->layerShown());
        _env->step(1);
        QCOMPARE(host->backgroundLevel(), 0.);
        QVERIFY(!host->animating());
        QTRY_VERIFY(!world.window->layerShown());
        QTRY_VERIFY(!host);
        QCOMPARE(world.log.count(QStringLiteral("A.destroyed")), 1);
    }

    // Escape reaching the host and presses beside the box close the layer unless it is held;
    // presses on the box stay there. A held box still closes itself.
    void closingAndHold_data() {
        QTest::addColumn<bool>("hold");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << false << "escape" << true;
        QTest::newRow("press beside") << false << "beside" << true;
        QTest::newRow("right press beside") << false << "right beside" << true;
        QTest::newRow("press on the box") << false << "on box" << false;
        QTest::newRow("held, Escape") << true << "escape" << false;
        QTest::newRow("held, press beside") << true << "beside" << false;
        QTest::newRow("held, the box closes") << true << "box closes" << true;
    }
    void closingAndHold() {
        QFETCH(bool, hold);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a, false, hold);
        _env->step(200);
        BackgroundWidget *host = world.host();
        QCOMPARE(host->layerHold(), hold);
        if (action == QLatin1String("escape")) {
            QTest::keyClick(host, Qt::Key_Escape);
        } else if (action == QLatin1String("beside")) {
            sendPress(host, QPoint(5, 5));
        } else if (action == QLatin1String("right beside")) {
            sendMouse(host, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton,
                      Qt::RightButton);
        } else if (action == QLatin1String("on box")) {
            sendPress(a, QPoint(5, 5));
        } else {
            a->closeBox();
        }
        QCOMPARE(host->hiding(), closes);
        QCOMPARE(world.log.count(QStringLiteral("A.startHide")), closes ? 1 : 0);
    }

    // A, then B, C and D replaced over it: D shows at once with no second fade and A, B, C wait
    // hidden; closing unwinds D, C, B, A, each coming back whole with the focus, and closing A
    // fades the layer out.
    void stackUnwinds() {
        LayerWorld world;
        QApplication::setActiveWindow(world.window);
        QList<TestLayerBox *> boxes;
        for (const char *name : {"A", "B", "C", "D"}) {
            boxes << world.box(QLatin1String(name), QSize(300 - 40 * boxes.size(), 200));
        }
        world.window->showLayer(boxes[0]);
        _env->step(200);
        BackgroundWidget *host = world.host();
        for (int i = 1; i < 4; ++i) world.window->replaceLayer(boxes[i]);
        QCOMPARE(world.host(), host);
        QCOMPARE(host->currentBox(), boxes[3]);
        QCOMPARE(host->waitingBoxes(), (QList<LayeredWidget *>{boxes[0], boxes[1], boxes[2]}));
        QVERIFY(!host->animating());
        QCOMPARE(host->backgroundLevel(), 1.);
        QCOMPARE(boxes[3]->showDoneCount(), 1);
        QVERIFY(boxes[3]->isVisible());
        for (int i = 0; i < 3; ++i) QVERIFY(boxes[i]->isHidden());
        QCOMPARE(boxes[3]->geometry().center(), host->rect().center());
        QCOMPARE(QApplication::focusWidget(), boxes[3]);

        world.log.clear();
        for (int i = 3; i > 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(host->currentBox(), boxes[i - 1]);
            QVERIFY(boxes[i - 1]->isVisible());
            QCOMPARE(QApplication::focusWidget(), boxes[i - 1]);
            QVERIFY(!host->hiding());
            flushDeletions();
        }
        QCOMPARE(world.log.calls().filter(QStringLiteral(".closed")),
                 (QStringList{"D.closed", "C.closed", "B.closed"}));
        QCOMPARE(world.log.calls().filter(QStringLiteral(".destroyed")),
                 (QStringList{"D.destroyed", "C.destroyed", "B.destroyed"}));
        // Each box that came back was placed again and shown whole at once (its showing took
        // the keyboard, so it was not given it again).
        for (const char *name : {"C", "B", "A"}) {
            const QString prefix = QLatin1String(name) + QLatin1Char('.');
            QCOMPARE(world.log.calls(prefix).mid(0, 2),
                     (QStringList{prefix + "parentResized", prefix + "showDone"}));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(host->hiding());
        QCOMPARE(world.log.count(QStringLiteral("A.startHide")), 1);
        _env->step(200);
        QTRY_VERIFY(!world.window->layerShown());
        QApplication::setActiveWindow(nullptr);
    }

    // A box queued last waits hidden under the others and shows when they have closed; with
    // no layer up it opens one.
    void queuedLast() {
        LayerWorld world;
        QApplication::setActiveWindow(world.window);
        TestLayerBox *a = world.box(QStringLiteral("A"));
        TestLayerBox *b = world.box(QStringLiteral("B"));
        TestLayerBox *c = world.box(QStringLiteral("C"));
        world.window->showLayerLast(a);
        BackgroundWidget *host = world.host();
        QVERIFY(host);
        QCOMPARE(host->currentBox(), a);
        _env->step(200);
        world.window->replaceLayer(b);
        world.window->showLayerLast(c);
        QCOMPARE(host->currentBox(), b);
        QCOMPARE(host->waitingBoxes(), (QList<LayeredWidget *>{c, a}));
        QVERIFY(c->isHidden());
        QCOMPARE(c->parentWidget(), host);
        QCOMPARE(world.log.calls(QStringLiteral("C.")).mid(0, 1),
                 QStringList{QStringLiteral("C.parentResized")});
        for (TestLayerBox *next : {a, c}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(host->currentBox(), next);
            QVERIFY(next->isVisible());
            flushDeletions();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(host->hiding());
        _env->step(200);
        QTRY_VERIFY(!world.window->layerShown());
        QApplication::setActiveWindow(nullptr);
    }

    // Taking away the only box leaves a layer without dimming that fades out; taking away a
    // waiting box leaves the box the user looks at; a box that is not on the layer changes
    // nothing. A box taken away is the caller's, without a parent.
    void takeAway() {
        LayerWorld world(true);
        std::unique_ptr<TestLayerBox> outsider(world.box(QStringLiteral("X")));
        TestLayerBox *a = world.box(QStringLiteral("A"));
        TestLayerBox *b = world.box(QStringLiteral("B"));
        world.window->showLayer(a);
        world.window->replaceLayer(b);
        BackgroundWidget *host = world.host();
        world.window->takeAwayLayer(outsider.get());
        QCOMPARE(host->currentBox(), b);

        world.window->takeAwayLayer(a);
        std::unique_ptr<TestLayerBox> takenA(a);
        QVERIFY(!a->parentWidget());
        QVERIFY(a->isHidden());
        QCOMPARE(host->currentBox(), b);
        QVERIFY(host->waitingBoxes().isEmpty());
        QVERIFY(!host->hiding());
        QVERIFY(b->isVisible());

        _env->step(200);
        world.window->takeAwayLayer(b);
        std::unique_ptr<TestLayerBox> takenB(b);
        QVERIFY(!host->currentBox());
        QVERIFY(host->hiding());
        // No box, no dimming: the window colour beside where the box was.
        const QImage shot = world.shot(QStringLiteral("layer_no_box"));
        QCOMPARE(shot.pixelColor(20, shot.height() - 20), QColor(255, 255, 255));
        _env->step(200);
        QTRY_VERIFY(!world.window->layerShown());
        QCOMPARE(world.log.count(QStringLiteral("A.destroyed")), 0);
    }

    // A box that put the keyboard into its field when it showed keeps it there, whether it
    // replaced another box or came back when the one above it closed: what is typed at once
    // goes into the field. A box without a field gets the keyboard itself.
    void replacedBoxKeepsItsFieldFocus() {
        LayerWorld world;
        QApplication::setActiveWindow(world.window);
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a);
        _env->step(200);
        auto *editor = new FieldBox();
        world.window->replaceLayer(editor);
        QCOMPARE(world.window->focusWidget(), editor->field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mathematics"));
        QCOMPARE(editor->field->text(), QStringLiteral("Mathematics"));

        world.window->replaceLayer(world.box(QStringLiteral("B")));
        QCOMPARE(world.window->focusWidget()->objectName(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        flushDeletions();
        QCOMPARE(world.host()->currentBox(), editor);
        QCOMPARE(world.window->focusWidget(), editor->field);
        QApplication::setActiveWindow(nullptr);
    }

    // A box destroyed while it waits only leaves the stack; the current one destroyed ends the
    // layer.
    void destroyedBoxes() {
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        TestLayerBox *b = world.box(QStringLiteral("B"));
        world.window->showLayer(a);
        world.window->replaceLayer(b);
        BackgroundWidget *host = world.host();
        delete a;
        QCOMPARE(host->currentBox(), b);
        QVERIFY(host->waitingBoxes().isEmpty());
        runZeroTimers();
        QCOMPARE(world.host(), host);

        delete b;
        QVERIFY(!host->currentBox());
        QTRY_VERIFY(!world.window->layerShown());
    }

    // showLayer over a layer replaces it at once, without a second fade; hideLayer(true) ends a
    // layer at once; replaceLayer without a layer makes one that fades in, unless forced fast.
    void layerReplacesLayer() {
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a);
        _env->step(50);
        QPointer<BackgroundWidget> first = world.host();
        world.window->showLayer(world.box(QStringLiteral("B")));
        BackgroundWidget *second = world.host();
        QVERIFY(second != first);
        QVERIFY(first->isHidden());
        QCOMPARE(second->backgroundLevel(), 1.);
        QVERIFY(!second->animating());
        QCOMPARE(world.log.count(QStringLiteral("B.showDone")), 1);
        flushDeletions();
        QVERIFY(!first);
        QCOMPARE(world.log.count(QStringLiteral("A.destroyed")), 1);

        world.window->hideLayer(true);
        QVERIFY(!world.window->layerShown());
        world.window->replaceLayer(world.box(QStringLiteral("C")));
        QCOMPARE(world.host()->backgroundLevel(), 0.);
        QVERIFY(world.host()->animating());
        world.window->hideLayer(true);
        world.window->replaceLayer(world.box(QStringLiteral("D")), true);
        QCOMPARE(world.host()->backgroundLevel(), 1.);
    }

    // The end of a fade-out removes only the host that faded: a layer shown before the window
    // got to it stays up.
    void newLayerAfterFadeOutStays() {
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a);
        _env->step(200);
        a->closeBox();
        _env->step(200);
        world.window->showLayer(world.box(QStringLiteral("B")));
        BackgroundWidget *second = world.host();
        runZeroTimers();
        QCOMPARE(world.host(), second);
        QVERIFY(second->isVisible());
        QCOMPARE(world.log.count(QStringLiteral("B.destroyed")), 0);
    }

    // A box opened while the layer fades out (a file pasted right after the last one was sent)
    // is shown on a layer of its own, whichever way it comes; the fading one goes at once.
    void boxWhileFadingOut_data() {
        QTest::addColumn<bool>("last");
        QTest::newRow("replacing") << false;
        QTest::newRow("queued last") << true;
    }
    void boxWhileFadingOut() {
        QFETCH(bool, last);
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a);
        _env->step(200);
        QPointer<BackgroundWidget> first = world.host();
        a->closeBox();
        _env->step(50);
        QVERIFY(first->hiding());
        TestLayerBox *b = world.box(QStringLiteral("B"));
        if (last) world.window->showLayerLast(b);
        else world.window->replaceLayer(b);
        QPointer<TestLayerBox> shown(b);
        _env->step(400);
        runZeroTimers();
        flushDeletions();
        QVERIFY(!first);
        BackgroundWidget *second = world.host();
        QVERIFY(second && second->isVisible() && !second->hiding());
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(world.log.count(QStringLiteral("B.destroyed")), 0);
        QCOMPARE(world.log.count(QStringLiteral("A.destroyed")), 1);
    }

    // The host covers the title bar and the screens at the window's size and sits above them;
    // the box is placed again at every change.
    void followsTheWindow() {
        LayerWorld world;
        TestLayerBox *a = world.box(QStringLiteral("A"));
        world.window->showLayer(a);
        BackgroundWidget *host = world.host();
        QCOMPARE(world.window->body()->children().last(), host);
        const int placed = world.log.count(QStringLiteral("A.parentResized"));
        world.window->resize(800, 640);
        QCOMPARE(host->geometry(), world.window->body()->rect());
        QCOMPARE(world.log.count(QStringLiteral("A.parentResized")), placed + 1);
        QCOMPARE(a->geometry().center(), host->rect().center());
        QCOMPARE(host->geometry().topLeft(), world.window->getTitle()->geometry().topLeft());
        // A new screen goes under it.
        Xmpp::setSelf(QStringLiteral("u1"));
        world.window->showSettings(); // closes the layer with its fade first
        QVERIFY(host->hiding());
        Xmpp::setSelf(QString());
    }

    // A box taller than the window fits the layer, a margin above and below it, and scrolls
    // inside: the layer covers the window's body under the menu bar, and a box measured by
    // the whole window stood out of the layer at both ends.
    void tallBoxFits() {
        LayerWorld world;
        WindowBoxLayer boxes;
        ScopedBoxLayer useBoxes(&boxes);
        // The menu bar, made at the first show, as the program's window shows it.
        world.window->menuBar()->show();
        world.window->layout()->activate();
        QVERIFY(world.window->body()->height() < world.window->height());
        auto *box = new AbstractBox(st::boxWidth);
        box->setMaxHeight(5000);
        world.window->showLayer(box, true);
        const int margin = st::boxVerticalMargin;
        const QRect host = world.host()->rect();
        QCOMPARE(box->geometry(), QRect((host.width() - box->width()) / 2, margin, box->width(),
                                        host.height() - 2 * margin));
        world.window->resize(world.window->width(), world.window->height() - 60);
        world.window->layout()->activate();
        QCOMPARE(box->geometry().top(), margin);
        QCOMPARE(box->geometry().bottom(), world.host()->height() - margin - 1);
    }

    // The window dims to half black in 200 ms beside the box (read back from saved pictures),
    // the box in its own colour; showFast dims fully at once.
    void dimming() {
        LayerWorld world(true);
        const QColor boxColor(60, 60, 200);
        world.window->showLayer(world.box(QStringLiteral("A"), QSize(300, 200), boxColor));
        const QPoint beside(20, world.window->body()->height() - 20);
        const QPoint under = world.host()->currentBox()->geometry().center();
        QImage shot = world.shot(QStringLiteral("layer_fade_0"));
        QCOMPARE(shot.pixelColor(beside), QColor(255, 255, 255));
        QCOMPARE(shot.pixelColor(under), boxColor);
        _env->step(100);
        shot = world.shot(QStringLiteral("layer_fade_100"));
        const double part = st::layerAlpha * std::sqrt(0.75);
        QVERIFY2(closeColor(shot.pixelColor(beside), mixColor(Qt::white, Qt::black, part)),
                 qPrintable(shot.pixelColor(beside).name()));
        _env->step(100);
        shot = world.shot(QStringLiteral("layer_fade_200"));
        QVERIFY2(closeColor(shot.pixelColor(beside), mixColor(Qt::white, Qt::black, 0.5)),
                 qPrintable(shot.pixelColor(beside).name()));
        QCOMPARE(shot.pixelColor(under), boxColor);

        world.window->hideLayer(true);
        world.window->showLayer(world.box(QStringLiteral("B"), QSize(300, 200), boxColor), true);
        shot = world.shot(QStringLiteral("layer_fast"));
        QVERIFY2(closeColor(shot.pixelColor(beside), mixColor(Qt::white, Qt::black, 0.5)),
                 qPrintable(shot.pixelColor(beside).name()));
        QCOMPARE(shot.pixelColor(under), boxColor);
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    LayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layer.moc"
