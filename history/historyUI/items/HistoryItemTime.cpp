/*
 * Shows a day's date as a pill centred in its row. The constructor formats and measures the date
 * once, and both _boxSize and _height follow from that measurement. A new width therefore never
 * changes the height, and paint only has to place the pill in the rectangle it is given.
 */
#include "history/historyUI/items/HistoryItemTime.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "history/HistoryTexts.h"
#include "lang/datewords.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QDateTime>
#include <QPainter>

const QString HistoryItemTime::DateKeyPrefix = QStringLiteral("DateKeyPrefix:%1");

HistoryItemTime::HistoryItemTime(unsigned long long dayTimestamp, QObject *parent)
    : HistoryItemBase(DateKeyPrefix.arg(dayTimestamp), parent),
      _dayTimestamp(dayTimestamp),
      _text(st::dlgMinWidth) {
    // fromMSecsSinceEpoch converts to local time, so the date shown is the local day containing
    // the timestamp.
    _dayText = langDayOfMonth(QDateTime::fromMSecsSinceEpoch(qint64(dayTimestamp)).date());
    _text.setText(st::msgServiceFont, _dayText, _historySrvOptions);
    _boxSize =
        QSize(st::msgServicePadding.left() + _text.maxWidth() + st::msgServicePadding.right(),
              st::msgServicePadding.top() + _text.minHeight() + st::msgServicePadding.bottom());
    // Must follow the assignment of _boxSize, whose height it reads.
    _updateHeight();
}

void HistoryItemTime::_updateHeight() {
    _height = st::msgServiceMargin.top() + _boxSize.height() + st::msgServiceMargin.bottom();
}

int HistoryItemTime::heightByWidth(int width) {
    if (width > 0 && width != _width) {
        _width = width;
        _updateHeight();
    }
    return _height;
}

void HistoryItemTime::paint(QPainter *painter, const PaintOption &option) {
    const QRect &r = option.rect;
    painter->save();
    textstyleSet(&st::serviceTextStyle);
    // Twice the left margin, as the chat's own day separators do.
    const int aw = r.width() - 2 * st::msgServiceMargin.left();
    const int bh = r.height() - st::msgServiceMargin.top() - st::msgServiceMargin.bottom();
    int x = st::msgServiceMargin.left();
    const QRect textRect = QRect(r.x() + x, r.y() + st::msgServiceMargin.top(), aw, bh)
                               .marginsRemoved(st::msgServicePadding);
    int bw = aw;
    // A pill narrower than the room shrinks to its own width and is centred: with 300 available
    // and a box of 100, x moves right by 100. Otherwise it fills the room.
    if (_boxSize.width() < aw) {
        x += (aw - _boxSize.width()) / 2;
        bw = _boxSize.width();
    }
    if (bw > 0 && bh > 0) {
        App::roundRect(painter, r.x() + x, r.y() + st::msgServiceMargin.top(), bw, bh,
                       App::msgServiceBg(), App::ServiceBgCorners);
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(st::msgServiceColor->pen);
    painter->setFont(st::msgServiceFont->qfont);
    if (textRect.width() > 0) {
        _text.draw(*painter, textRect.x(),
                   textRect.y() + (textRect.height() - _text.minHeight()) / 2, textRect.width(),
                   Qt::AlignHCenter);
    }
    // The text style is set outside the painter, so painter->restore() does not bring it back; it
    // needs this call of its own.
    textstyleRestore();
    painter->restore();
}
