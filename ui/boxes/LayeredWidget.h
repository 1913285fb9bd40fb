#pragma once

// What the main window's modal layer shows: a box, or anything else that sits on the dimmed
// layer. The layer (the shell's BackgroundWidget) becomes its parent and owner, drives it
// through the four virtual operations below and listens to its two signals; a widget closes
// itself by emitting closed(), after which the layer decides what happens (the box below
// comes back, or the layer fades out and deletes it).
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

class LayeredWidget : public TWidget {
    Q_OBJECT

public:
    // Made without a parent: the layer takes it.
    LayeredWidget() : TWidget(nullptr) {}

    // One step of the layer's show or hide animation: 0 at its start, 1 or more at its end.
    virtual void animStep(double fraction) {}
    // The layer's size changed (and once when the widget is put on it): place yourself.
    virtual void parentResized() = 0;
    // The layer starts to fade out with this widget on it.
    virtual void startHide() {}
    // Takes the keyboard focus where the widget wants it.
    virtual void setInnerFocus() { setFocus(); }

    // Whether the widget, as it is on the screen now, covers the rectangle (in global
    // coordinates) completely: it is not hidden, paints opaquely (Qt::WA_OpaquePaintEvent)
    // and its rectangle contains the given one.
    bool overlaps(const QRect &globalRect) const;

signals:
    void closed();
    void resized();

protected:
    // Every press on the widget is its own: none reaches the dimmed layer behind it, which
    // would close the layer.
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
