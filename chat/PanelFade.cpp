#include "chat/PanelFade.h"

#include "ui/style/style_auto.h"

PanelFade::PanelFade(TWidget *panel, Animated *animated, std::function<void(bool)> children)
    : _panel(panel), _animated(animated), _children(std::move(children)), _opacity(0) {}

bool PanelFade::shownFully() const {
    return !_panel->isHidden() && _opacity.current() == 1. && !_hiding;
}

void PanelFade::start(bool hiding) {
    if (_cache.isNull()) {
        _children(true);
        _cache = myGrab(_panel);
    }
    _children(false);
    _hiding = hiding;
    _opacity.start(hiding ? 0. : 1.);
    _panel->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Running before the panel shows itself, so that a layout pass of that show can tell.
    anim::start(_animated);
}

double PanelFade::progress(double ms) { return anim::progress(ms, st::dropdownDef.duration); }

bool PanelFade::step(double ms) {
    const double dt = progress(ms);
    if (dt < 1) {
        _opacity.update(dt, anim::linear);
        return true;
    }
    _opacity.finish();
    _cache = QPixmap();
    _panel->setAttribute(Qt::WA_OpaquePaintEvent);
    return false;
}

void PanelFade::stop() {
    if (_animated->animating()) anim::stop(_animated);
    _opacity = anim::fvalue(0, 0);
    _cache = QPixmap();
}

bool PanelFade::paint(Painter &p) const {
    if (!_animated->animating()) return false;
    p.setOpacity(_opacity.current());
    p.drawPixmap(0, 0, _cache);
    return true;
}
