#include "main/intro/introstage.h"

#include "main/intro/introwidget.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include <QPainter>

IntroStage::IntroStage(IntroWidget *parent) : TWidget(parent) {}

IntroWidget *IntroStage::intro() const { return qobject_cast<IntroWidget *>(parentWidget()); }

IntroErrorStage::IntroErrorStage(IntroWidget *parent) : IntroStage(parent) {}

void IntroErrorStage::showError(const QString &text) {
    if (!text.isEmpty()) {
        if (FlatInput *input = errorInput()) input->notaBene();
    }
    if (!animating() && text == _error) return;
    if (text.isEmpty()) {
        // The old text stays while it fades out.
        _errorOpacity.start(0);
    } else {
        _error = text;
        _errorOpacity.start(1);
    }
    anim::start(this);
}

bool IntroErrorStage::animStep(double ms) {
    const double dt = ms / st::introErrDuration;
    bool running = true;
    if (dt >= 1) {
        running = false;
        _errorOpacity.finish();
        if (_errorOpacity.current() == 0) _error.clear();
    } else {
        _errorOpacity.update(dt, st::introErrFunc);
    }
    update();
    return running;
}

void IntroErrorStage::paintError(QPainter &p) const {
    if (!animating() && _error.isEmpty()) return;
    p.setOpacity(_errorOpacity.current());
    p.setFont(st::introErrFont->qfont);
    p.setPen(st::introErrColor->pen);
    p.drawText(errorRect(), Qt::AlignCenter, _error);
    p.setOpacity(1);
}
