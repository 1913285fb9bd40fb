/*
 * Builds the footer's one button in sizes picked for the display scale and paints the shaded strip
 * along the top edge. A click goes straight out as the footer's own clearAll signal, so nothing is
 * cleared here. Text, font and sizes are read once, in the constructor: a footer that already
 * exists does not follow a later change of the configuration.
 */
#include "webhelper/lanternix/DownloadFileTreeFoot.h"

#include "webhelper/lanternix/LanternixConfigure.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

using LC = LanternixConfigure;

DownloadFileTreeFoot::DownloadFileTreeFoot(QWidget *parent)
    : QWidget(parent),
      _button(new QPushButton(LC::WebFileRemoveAllText(), this)),
      _strip(LC::byScale({5, 6, 7, 10})) {
    _button->setFixedSize(LC::byScale({100, 125, 150, 200}), LC::byScale({44, 55, 66, 88}));
    _button->setCursor(Qt::PointingHandCursor);
    const QFont font = LC::font();
    // The fallback font (no font resource) is sized in points: its size in pixels then.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // The pixel size must be a real one here, because QFont::pixelSize() gives -1 for a font sized
    // in points.
    _button->setStyleSheet(
        QStringLiteral("border:1px solid lightGray;border-radius:5px;font-size:%1px;"
                       "font-family:%2;color:#999999")
            .arg(pixels)
            .arg(font.family()));
    auto *layout = new QHBoxLayout(this);
    // At 100 % the footer comes to 18 + 44 + 18 = 80 pixels in height.
    const int side = LC::byScale({30, 37, 45, 60});
    const int top = LC::byScale({18, 22, 27, 36});
    layout->setContentsMargins(side, top, side, top);
    layout->addWidget(_button, 0, Qt::AlignRight);
    connect(_button, &QPushButton::clicked, this, &DownloadFileTreeFoot::clearAll);
}

void DownloadFileTreeFoot::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient shade(0, 0, 0, _strip);
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, Qt::lightGray);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRect(0, 0, width(), _strip);
}
