#include "boxes/SecretBoxParts.h"

#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

void paintBoxErrorLine(Painter &p, const QRect &strip, const QString &error, Qt::Alignment align) {
    if (error.isEmpty()) return;
    textstyleSet(&st::usernameTextStyle);
    p.setFont(st::boxTextFont);
    p.setPen(st::setErrColor);
    // Centred on a strip lower than the font, the line rose onto the field's underline and
    // its foot was cut: it starts at the strip's top instead.
    const QRect line(strip.left(), strip.top(), strip.width(),
                     qMax(strip.height(), int(st::boxTextFont->height)));
    p.drawText(line, int(align) | Qt::TextDontClip, error);
    textstyleRestore();
}

int boxErrorLineHeight() { return qMax(int(st::passcodeSkip), int(st::boxTextFont->height)); }

void placeTitleCross(QWidget *cross, int boxWidth) {
    const int inset = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
    moveWidgetToLeft(cross, boxWidth - inset - cross->width(), inset, boxWidth);
}
