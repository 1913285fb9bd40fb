#include "main/contentslide.h"

#include "app/AppResources.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QPainter>

#include <cmath>

void ContentSlide::setup(const QPixmap &under, const QPixmap &over, int width, bool back) {
    _cacheUnder = under;
    _cacheOver = over;
    const int shift = int(std::floor(st::slideShift * width));
    if (back) {
        _under = anim::ivalue(-shift, 0);
        _over = anim::ivalue(0, width);
        _shadow = anim::fvalue(1, 0);
    } else {
        _under = anim::ivalue(0, -shift);
        _over = anim::ivalue(width, 0);
        _shadow = anim::fvalue(0, 1);
    }
}

void ContentSlide::update(double dt) {
    _under.update(dt, st::slideFunction);
    _over.update(dt, st::slideFunction);
    _shadow.update(dt, st::slideFunction);
}

void ContentSlide::finish() {
    _under.finish();
    _over.finish();
    _shadow.finish();
    _cacheUnder = _cacheOver = QPixmap();
}

void ContentSlide::paint(QPainter &p, int width, int height) const {
    const double r = cRetinaFactor();
    const int over = _over.current(), under = _under.current();
    if (over > 0) {
        p.drawPixmap(QRect(0, 0, over, height), _cacheUnder,
                     QRect(int(-under * r), 0, int(over * r), int(height * r)));
        p.setOpacity(_shadow.current() * st::slideFadeOut);
        p.fillRect(0, 0, over, height, st::black->brush);
        p.setOpacity(1);
    }
    if (over < width) p.drawPixmap(over, 0, _cacheOver);
    p.setOpacity(_shadow.current());
    const int shadowWidth = st::slideShadow.pxWidth();
    p.drawPixmap(QRect(over - shadowWidth, 0, shadowWidth, height), App::sprite(), st::slideShadow);
    p.setOpacity(1);
}
