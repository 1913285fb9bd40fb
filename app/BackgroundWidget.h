#pragma once

// The main window's modal layer: one host widget over the window's screens and title bar that
// dims them, fades in and out (200 ms each), and shows a stack of boxes (LayeredWidget). The
// current box is shown and the ones waiting below it are hidden; when the current one closes,
// the last waiting one comes back, and when none waits the whole layer fades out. Escape and
// a press beside the box close the layer, unless the layer is held (boxes that must be
// answered); a box still closes itself.
//
// The host owns its boxes. It is made, and after its fade-out deleted, by the window
// (TWindow::showLayer, TWindow::layerFinishedHide): it never deletes itself, and the window
// deletes it later, never inside its own handlers. It tells its window when the fade-out has
// ended or the current box was destroyed (layerFinishedHide) and when it goes (noBox).
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/widgets/boxshadow.h"

#include <QList>

class LayeredWidget;
class TWindow;

class BackgroundWidget : public TWidget, public Animated {
    Q_OBJECT

public:
    // Covers `parent` (the window's body) and starts fading in with `box` as the current box;
    // with `withShadow` a shadow is painted around the box. The host's window is the window
    // `parent` belongs to.
    BackgroundWidget(QWidget *parent, LayeredWidget *box, bool withShadow);
    ~BackgroundWidget() override;

    // Ends the fade-in at once: the dimming and the box are in their final state.
    void showFast();
    // Shows `box` as the current box; the current one, if any, waits at the end of the stack.
    // No second fade.
    void replaceInner(LayeredWidget *box);
    // Queues `box` at the bottom of the stack, placed and fully painted but hidden: it shows
    // when every box above it has closed.
    void showLast(LayeredWidget *box);
    // Gives `box` back to the caller (hidden, without parent, not deleted). When it is the
    // current box the next waiting one shows, or the layer fades out when none waits; a
    // waiting box only leaves the stack, and the current box stays.
    void takeAwayInner(LayeredWidget *box);

    bool canSetFocus() const;
    void setInnerFocus();
    // Whether the current box covers the rectangle (global coordinates).
    bool contentOverlapped(const QRect &globalRect) const;

    // Held: Escape reaching the host and presses beside the box do not close the layer.
    void setLayerHold(bool hold) { _hold = hold; }
    bool layerHold() const { return _hold; }
    // Nothing changes with the wide mode here.
    void updateWideMode() {}

    bool hiding() const { return _hiding; }
    // The dimming level: 0 at the start of the fade-in, 1 when fully shown.
    double backgroundLevel() const { return _bgLevel.current(); }
    LayeredWidget *currentBox() const { return _box; }
    const QList<LayeredWidget *> &waitingBoxes() const { return _stack; }

    bool animStep(double ms) override;

public slots:
    // Starts the fade-out of the whole layer (once).
    void onClose();
    // The current box has closed: the next waiting one shows, or, with none waiting, the
    // layer fades out (true).
    bool onInnerClose();
    // A box was destroyed elsewhere: forgotten; the current one also ends the layer.
    void boxDestroyed(QObject *box);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachBox(LayeredWidget *box);
    void detachBox(LayeredWidget *box);
    // Makes `box` current again after a box above it went: shown in its final state at once.
    void showFromStack(LayeredWidget *box);
    // The keyboard to the box just shown, unless its showing gave it to one of its fields.
    static void focusShownBox(LayeredWidget *box);

    TWindow *_window = nullptr;
    LayeredWidget *_box = nullptr;
    QList<LayeredWidget *> _stack; // the box shown next is the last one
    anim::fvalue _bgLevel = anim::fvalue(0.);
    bool _hiding = false;
    BoxShadow _shadow;
    bool _hold = false;
    bool _withShadow = true;
};
