/*
 * Sizes a box around a picture in device-independent pixels, then paints the picture and centres
 * the caption under it.
 */
#include "ui/boxes/ShowQPixmapBox.h"

#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <algorithm>

namespace {

// A picture 400 pixels wide with ratio 2 counts as 200 wide; fractions are cut off.
QSize logicalSize(const QPixmap &pixmap) {
    const qreal ratio = pixmap.devicePixelRatio();
    return QSize(int(pixmap.width() / ratio), int(pixmap.height() / ratio));
}

} // namespace

ShowQPixmapBox::ShowQPixmapBox(const QPixmap &picture)
    : AbstractBox(st::boxWidth),
      _picture(picture),
      _caption(lang(lng_scan_qrcode_to_download)),
      _ok(new BoxButton(this, lang(lng_box_ok), st::defaultBoxButton)) {
    connect(_ok, &Button::clicked, this, &AbstractBox::onClose);
    // An explicit hide keeps Qt from showing the child together with the box.
    _ok->hide();
    const QSize size = logicalSize(_picture);
    const int padding = st::boxPadding.top();
    resizeMaxHeight(std::min(int(st::boxWidth), size.width() + 2 * padding),
                    size.height() + 2 * padding);
    prepare();
}

// Negative for a picture wider than the box: (300 - 340) / 2 = -20.
int ShowQPixmapBox::pictureLeft() const { return (width() - logicalSize(_picture).width()) / 2; }

void ShowQPixmapBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    const int top = st::boxPadding.top();
    p.drawPixmap(pictureLeft(), top, _picture);
    p.setFont(st::introFont);
    p.setPen(st::introColor);
    const int captionWidth = st::introFont->width(_caption);
    // The caption starts at the picture's lower edge, inside the bottom padding.
    p.drawTextLeft((width() - captionWidth) / 2, top + logicalSize(_picture).height(), width(),
                   _caption, captionWidth);
}
