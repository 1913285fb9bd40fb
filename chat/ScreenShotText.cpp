#include "chat/ScreenShotText.h"

#include "app/AppResources.h"
#include "chat/ScreenShotButtons.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPen>

const QVector<QColor> ScreenShotText::colors = ScreenShotColors::all();

ScreenShotText::ScreenShotText(QWidget *parent, QPen *pen) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const int h = int(st::screenShotBarBtnHeight);
    auto *row = new QHBoxLayout;
    const int ver = int(st::screenShotColorVerSpacing);
    row->setContentsMargins(ver, ver, ver, ver);
    row->setSpacing(int(st::screenShotColorHorSpacing));
    auto *icon = new QLabel(this);
    icon->setPixmap(*App::screenShotTextIcon());
    icon->setFixedSize(h, h);
    row->addWidget(icon);

    _size = new QComboBox(this);
    _size->setFixedSize(convertScale(52), convertScale(20));
    _size->setEditable(false);
    _size->setMaxVisibleItems(5);
    for (int n : {9, 10, 11}) _size->addItem(QString::number(convertScale(n)));
    for (int n = 12; n <= 96; n += 2) _size->addItem(QString::number(convertScale(n)));
    row->addWidget(_size);
    connect(_size, &QComboBox::currentTextChanged, this, &ScreenShotText::onSizeChosen);

    _nowColor = new NowColorButton(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    layout->addLayout(
        ScreenShotColors::colorGrid(this, _nowColor, this, &ScreenShotText::onColorChosen));
    setPen(pen);
}

void ScreenShotText::setPen(QPen *pen) {
    _pen = pen;
    if (!_pen) return;
    _nowColor->setColor(_pen->color());
    _size->setCurrentText(QString::number(_pen->width()));
}

void ScreenShotText::onSizeChosen(const QString &text) {
    bool ok = false;
    const int width = text.toInt(&ok, 10);
    if (_pen && ok) _pen->setWidth(width);
    emit fontChanged();
}

void ScreenShotText::onColorChosen(QColor color) {
    _nowColor->setColor(color);
    if (_pen) _pen->setColor(color);
    emit fontChanged();
}

void ScreenShotText::enterEvent(QEvent *e) {
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}
