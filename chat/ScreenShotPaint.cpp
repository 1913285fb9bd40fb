/*
 * Builds a panel of three stroke-width dots and a colour grid, and writes each choice straight
 * into the QPen it was last given. setPen works the other way, from pen to widgets, so the panel
 * shows what the pen already holds.
 */
#include "chat/ScreenShotPaint.h"

#include "app/AppResources.h"
#include "chat/ScreenShotButtons.h"
#include "core/settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPen>

const QVector<QColor> ScreenShotPaint::colors = ScreenShotColors::all();

ScreenShotPaint::ScreenShotPaint(QWidget *parent, QPen *pen) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *dots = new QHBoxLayout;
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(0);
    auto *group = new QButtonGroup(this);
    // Exclusive, so checking one dot in setPen clears the others.
    group->setExclusive(true);
    const QPixmap *icons[3] = {App::screenShotSmallDotIcon(), App::screenShotMidDotIcon(),
                               App::screenShotBigDotIcon()};
    // setPen compares against these same scaled widths to find the dot to check.
    const int widths[3] = {convertScale(2), convertScale(4), convertScale(8)};
    for (int i = 0; i != 3; ++i) {
        _dots[i] = new DotButton(this, *icons[i], widths[i]);
        dots->addWidget(_dots[i]);
        group->addButton(_dots[i]);
        connect(_dots[i], &DotButton::dotClicked, this, &ScreenShotPaint::onDotChosen);
    }

    _nowColor = new NowColorButton(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(dots);
    layout->addLayout(
        ScreenShotColors::colorGrid(this, _nowColor, this, &ScreenShotPaint::onColorChosen));
    // Comes last because setPen uses the dots and the colour swatch made above.
    setPen(pen);
}

void ScreenShotPaint::setPen(QPen *pen) {
    _pen = pen;
    if (!_pen) return;
    _nowColor->setColor(_pen->color());
    const int width = _pen->width();
    // A width that is neither small nor middle selects the big dot.
    DotButton *dot = width == convertScale(2)   ? _dots[0]
                     : width == convertScale(4) ? _dots[1]
                                                : _dots[2];
    dot->setChecked(true);
}

void ScreenShotPaint::onDotChosen(int width) {
    if (_pen) _pen->setWidth(width);
}

void ScreenShotPaint::onColorChosen(QColor color) {
    _nowColor->setColor(color);
    if (_pen) _pen->setColor(color);
}

// Without its own cursor the panel would show the dialog's, such as the drawing cross.
void ScreenShotPaint::enterEvent(QEvent *e) {
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}
