#pragma once

// The slide between two pages of the content: the picture of the page under moves a part of
// the width to the left (st::slideShift) while the picture of the page over comes in from
// the right edge, casting a darkening shadow on the one under; backwards the other way round.
// Only the two pictures are drawn while it runs.
//
// User-interface thread only.

#include "ui/animation/animation.h"

#include <QPixmap>

class QPainter;

class ContentSlide {
public:
    // The pictures and the values for a slide across `width`; `back` runs it backwards.
    void setup(const QPixmap &under, const QPixmap &over, int width, bool back);
    // One step at progress `dt` (0 to 1) through st::slideFunction.
    void update(double dt);
    // The values jump to their ends and the pictures are dropped.
    void finish();
    // Draws the frame into a rectangle of `width` by `height` at the painter's origin.
    void paint(QPainter &p, int width, int height) const;

    int underOffset() const { return _under.current(); }
    int overOffset() const { return _over.current(); }
    double shadow() const { return _shadow.current(); }
    bool hasPictures() const { return !_cacheUnder.isNull() || !_cacheOver.isNull(); }

private:
    QPixmap _cacheUnder, _cacheOver;
    anim::ivalue _under{0}, _over{0};
    anim::fvalue _shadow{0};
};
