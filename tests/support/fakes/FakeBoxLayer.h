#pragma once

// A small layer host for box tests, installed as the boxes' window layer: a plain top-level
// widget stands for the window (its size is the window's), and the host runs the layer's
// protocol on the animation manager, so on the test's clock: a shown box becomes the window's
// child, gets parentResized() (again at every resize of the window), the focus and animStep
// with the progress of a 200 ms fade; closed() with no box waiting starts the fade-out
// (startHide(), then animStep), after which every box is deleted; a replaced box waits
// hidden and comes back with parentResized() and animStep(1). It owns the boxes and deletes
// whatever it still holds when it goes.

#include "support/fakes/ScopedInstall.h"
#include "ui/animation/animation.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/style/style_auto.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace TestSupport {

class FakeBoxLayer : public QObject, public Ui::BoxLayer, public Animated {
public:
    explicit FakeBoxLayer(QSize windowSize = QSize(1000, 700)) {
        window.resize(windowSize);
        window.installEventFilter(this);
    }
    ~FakeBoxLayer() override { clear(); }

    int windowHeight() const override { return window.height(); }

    void showLayer(LayeredWidget *box, bool forceFast, bool hold, bool) override {
        clear();
        held = hold;
        hiding = false;
        attach(box);
        box->setInnerFocus();
        anim::start(this);
        if (forceFast) animStep(double(st::layerSlideDuration) + 1.);
    }
    void replaceLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) override {
        if (!current) {
            showLayer(box, forceFast, hold, noShadow);
            return;
        }
        current->hide();
        waiting.push_back(current);
        attach(box);
        box->animStep(1.);
        box->setInnerFocus();
    }
    void hideLayer(bool fast) override {
        ++hideCalls;
        startHiding();
        if (fast) clear();
    }

    bool animStep(double ms) override {
        const double progress =
            anim::progress(ms, hiding ? st::layerHideDuration : st::layerSlideDuration);
        if (current) current->animStep(progress);
        if (progress < 1.) return true;
        if (hiding) clear();
        return false;
    }

    // The current box closed itself.
    void innerClosed() {
        if (waiting.isEmpty()) {
            startHiding();
            return;
        }
        LayeredWidget *closing = current;
        closing->hide();
        closing->deleteLater();
        current = waiting.takeLast();
        current->show();
        current->parentResized();
        current->animStep(1.);
        current->setInnerFocus();
    }

    QWidget window;
    LayeredWidget *current = nullptr;
    QList<LayeredWidget *> waiting;
    bool hiding = false;
    bool held = false;
    int hideCalls = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (object == &window && event->type() == QEvent::Resize && current) {
            current->parentResized();
        }
        return false;
    }

private:
    void attach(LayeredWidget *box) {
        current = box;
        box->setParent(&window);
        box->show();
        QObject::connect(box, &LayeredWidget::closed, this, &FakeBoxLayer::innerClosed);
        box->parentResized();
    }
    void startHiding() {
        if (hiding || !current) return;
        hiding = true;
        current->startHide();
        anim::start(this);
    }
    void clear() {
        anim::stop(this);
        for (LayeredWidget *box : waiting) delete box;
        waiting.clear();
        delete std::exchange(current, nullptr);
        hiding = false;
    }
};

using ScopedBoxLayer = ScopedInstall<Ui::BoxLayer, &Ui::setBoxLayer>;

} // namespace TestSupport
