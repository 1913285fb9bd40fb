#pragma once

// The two widgets of a box's blue title strip: an animated square close button whose icon
// background fades to white while hovered, and the shadow strip below the title. The box
// framework lays them out and joins them to the fade when a box has them.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/widgets/button.h"

class BlueTitleClose : public Button {
    Q_OBJECT

public:
    explicit BlueTitleClose(QWidget *parent);

    // One step of the hover fade, ms after its start; false once it is over.
    bool animStep_over(double ms);
    QColor iconBg() const { return a_iconBg.current(); }

public slots:
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QRect iconRect() const;

    anim::cvalue a_iconBg;
    Animation _a_over;
    QPixmap _closeIcon;
};

class BlueTitleShadow : public TWidget {
public:
    explicit BlueTitleShadow(QWidget *parent) : TWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The pictures of the box framework, compiled in: the close icons of the blue title and the
// waiting animation. Loads them once; every user calls it before reading one.
void initBoxResources();
