#include "boxes/SecretBoxParts.h"

#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

void paintBoxErrorLine(Painter &p, const QRect &strip, const QString &error, Qt::Alignment align) {
    if (error.isEmpty()) return;
    textstyleSet(&st::usernameTextStyle);
    p.setFont(st::boxTextFont);
    p.setPen(st::setErrColor);
    // The strip under a field is lower than the font: centred on it, never cut by it.
    p.drawText(strip, int(align) | Qt::TextDontClip, error);
    textstyleRestore();
}

void placeTitleCross(QWidget *cross, int boxWidth) {
    const int inset = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
    moveWidgetToLeft(cross, boxWidth - inset - cross->width(), inset, boxWidth);
}
