/*
 * Animates a change of page from still pictures, so neither page is repainted in full while it
 * moves. start() grabs the page and its bar, the animation calls step() with the elapsed time, and
 * the paint methods read the offsets _slide holds at that moment. Content and bar share those
 * offsets and so move as one.
 */
#include "main/pagebarslide.h"

#include "app/AppResources.h"
#include "main/mainpages.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QPainter>

#include <utility>

PageBarSlide::PageBarSlide(TWidget *page, std::function<MainTopBar *()> bar,
                           std::function<void()> done)
    : _page(page),
      _bar(std::move(bar)),
      _done(std::move(done)),
      _a(animFunc(this, &PageBarSlide::step)) {}

void PageBarSlide::start(const QPixmap &previousContent, const QPixmap &previousTopBar, bool back) {
    const QPixmap self = myGrab(_page);
    MainTopBar *bar = _bar ? _bar() : nullptr;
    QPixmap selfBar;
    if (bar) {
        bar->stopAnim();
        selfBar = myGrab(bar);
        bar->startAnim();
    }
    _slide.setup(back ? self : previousContent, back ? previousContent : self, _page->width(),
                 back);
    // Going back, the page's own bar lies underneath and the previous one on top; going forward it
    // is the reverse. The order must match the one given to _slide.setup().
    _barUnder = back ? selfBar : previousTopBar;
    _barOver = back ? previousTopBar : selfBar;
    _a.start();
}

bool PageBarSlide::step(double ms) {
    const double dt = anim::progress(ms, st::slideDuration);
    const bool running = dt < 1;
    MainTopBar *bar = _bar ? _bar() : nullptr;
    if (running) {
        _slide.update(dt);
    } else {
        _a.stop();
        _slide.finish();
        _barUnder = _barOver = QPixmap();
        if (bar) bar->stopAnim();
        // _done must leave the page, the bar and this object alive, since they are used after it
        // returns.
        if (_done) _done();
    }
    _page->update();
    if (bar) bar->update();
    return running;
}

void PageBarSlide::paintTopBar(QPainter &p) const {
    p.drawPixmap(_slide.underOffset(), 0, _barUnder);
    p.drawPixmap(_slide.overOffset(), 0, _barOver);
    p.setOpacity(_slide.shadow());
    const int shadowWidth = st::slideShadow.pxWidth();
    p.drawPixmap(QRect(_slide.overOffset() - shadowWidth, 0, shadowWidth, int(st::topBarHeight)),
                 App::sprite(), st::slideShadow);
    p.setOpacity(1);
}

void PageBarSlide::paintBackTitle(QPainter &p, double over, const QString &title) {
    // A resting alpha of 0.6 with over at 0.5 would give 0.6 + 0.4 * 0.5 = 0.8.
    p.setOpacity(st::topBarBackAlpha + (1 - st::topBarBackAlpha) * over);
    const QMargins &padding = st::topBarBackPadding;
    const int arrowLeft = padding.left();
    p.drawPixmap(QPoint(arrowLeft, (int(st::topBarHeight) - st::topBarBackImg.pxHeight()) / 2),
                 App::sprite(), st::topBarBackImg);
    p.setFont(st::topBarBackFont->qfont);
    p.setPen(st::topBarBackColor->pen);
    const int left = arrowLeft + st::topBarBackImg.pxWidth() + padding.right();
    const int baseline =
        (int(st::topBarHeight) - st::topBarBackFont->height) / 2 + st::topBarBackFont->ascent;
    p.drawText(left, baseline, title);
    p.setOpacity(1);
}
