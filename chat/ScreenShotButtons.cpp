/*
 * Implements the buttons as QPushButtons that let the base class paint first and then draw a veil
 * or a colour on top. Dots and colour cells carry their value and send it with their signal, so a
 * receiver need not know which button was used. ScreenShotColors owns the colour table and lays
 * the cells out; the header's colorGrid template then connects them.
 */
#include "chat/ScreenShotButtons.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QGridLayout>
#include <QPainter>

namespace {

const QString kBorderless = QStringLiteral("QPushButton{border:none;}");

// The veil over a checked tool or dot.
void paintChecked(QPushButton *button) {
    if (!button->isChecked()) return;
    QPainter p(button);
    p.setPen(Qt::NoPen);
    // Partly transparent, so the icon painted before it stays visible.
    p.setBrush(QColor(231, 231, 231, 150));
    p.drawRect(QRect(0, 0, button->width() - 1, button->height() - 1));
}

// A colour cell: filled, and outlined in grey when the colour is white.
void paintColor(QPushButton *button, const QColor &color) {
    QPainter p(button);
    // Only exact white gets the outline; a nearly white colour would be drawn without one.
    if (color == QColor(Qt::white)) {
        p.setPen(QColor(193, 193, 193));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(color);
    // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle's size, so
    // the reduced size keeps the grey outline within the cell.
    p.drawRect(QRect(0, 0, button->width() - 1, button->height() - 1));
}

} // namespace

IconButton::IconButton(QWidget *parent, const QPixmap &icon, const QSize &size)
    : QPushButton(parent) {
    setIcon(QIcon(icon));
    setFixedSize(size);
    // The pixmap's size is in device pixels while the icon size is logical: 60 pixels at a ratio
    // of 2 give 30. A ratio below 1 counts as 1.
    setIconSize(icon.size() / qMax(1., icon.devicePixelRatio()));
    setStyleSheet(kBorderless);
}

void IconButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    paintChecked(this);
}

void IconButton::enterEvent(QEvent *e) {
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(e);
}

void IconButton::leaveEvent(QEvent *e) {
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(e);
}

DotButton::DotButton(QWidget *parent, const QPixmap &icon, int width)
    : QPushButton(parent), _width(width) {
    setCheckable(true);
    setIcon(QIcon(icon));
    const int side = int(st::screenShotBarBtnHeight);
    setFixedSize(side, side);
    setIconSize(icon.size() / qMax(1., icon.devicePixelRatio()));
    setStyleSheet(kBorderless);
    // toggled also covers setChecked from code, so preselecting a dot after connecting reports its
    // width too.
    connect(this, &QPushButton::toggled, this, &DotButton::onToggled);
}

void DotButton::onToggled(bool checked) {
    // Unchecking is silent, so a change from one dot to another reports just the new width.
    if (checked) emit dotClicked(_width);
}

void DotButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    paintChecked(this);
}

void DotButton::enterEvent(QEvent *e) {
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(e);
}

void DotButton::leaveEvent(QEvent *e) {
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(e);
}

ColorButton::ColorButton(QWidget *parent, QColor color) : QPushButton(parent) { initBtn(color); }

// Meant to run once per button: a second call would connect clicked again and emit colorClicked
// twice for each click.
void ColorButton::initBtn(QColor color) {
    _color = color;
    const int side = int(st::screenShotColorWidth);
    setFixedSize(side, side);
    setFlat(true);
    setStyleSheet(kBorderless);
    connect(this, &QPushButton::clicked, this, &ColorButton::onClicked);
}

void ColorButton::onClicked() { emit colorClicked(_color); }

void ColorButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    paintColor(this, _color);
}

NowColorButton::NowColorButton(QWidget *parent) : QPushButton(parent) {
    const int side = int(st::screenShotNowColorWidth);
    setFixedSize(side, side);
    // Display only: a disabled button takes no clicks. The colour is an invalid QColor until
    // setColor is called.
    setEnabled(false);
    setFlat(true);
}

void NowColorButton::setColor(QColor color) {
    _color = color;
    update();
}

void NowColorButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    paintColor(this, _color);
}

SplitterLine::SplitterLine(QWidget *parent, int height) : QFrame(parent) {
    setFrameShape(QFrame::VLine);
    setFrameShadow(QFrame::Sunken);
    setFixedWidth(convertScale(2));
    setFixedHeight(height);
}

namespace ScreenShotColors {

const QColor &color(int index) {
    static const QColor table[cNum] = {
        QColor(0, 0, 0),      QColor(255, 255, 255), QColor(255, 0, 0),   QColor(249, 124, 54),
        QColor(251, 241, 38), QColor(40, 224, 94),   QColor(0, 255, 255), QColor(63, 188, 239),
        QColor(207, 75, 177), QColor(193, 193, 193),
    };
    // An index out of range is clamped: -1 gives the first colour, 12 the last. The table is
    // static, so the returned reference stays valid.
    return table[qBound(0, index, cNum - 1)];
}

QVector<QColor> all() {
    QVector<QColor> result;
    for (int i = 0; i != cNum; ++i) result.push_back(color(i));
    return result;
}

// The returned layout has no parent yet, so the caller has to install it. Cells are appended to
// `cells` in colour order, without clearing it.
QGridLayout *colorGridLayout(QWidget *parent, NowColorButton *now, QVector<ColorButton *> *cells) {
    auto *grid = new QGridLayout;
    const int ver = int(st::screenShotColorVerSpacing);
    grid->setVerticalSpacing(ver);
    grid->setHorizontalSpacing(int(st::screenShotColorHorSpacing));
    grid->setContentsMargins(ver, ver, ver, ver);
    grid->addWidget(now, 0, 0, 2, 2);
    for (int i = 0; i != cNum; ++i) {
        auto *cell = new ColorButton(parent, color(i));
        // Fills column by column, to the right of the current-colour cell in columns 0 and 1:
        // colour 5 goes to row 1, column 4.
        grid->addWidget(cell, i % 2, i / 2 + 2);
        cells->push_back(cell);
    }
    return grid;
}

} // namespace ScreenShotColors
