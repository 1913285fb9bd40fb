/*
 * Wraps a tip's text into a centred pill. heightByWidth drives the layout: it stores the width,
 * has _updateBubleSize compute _boxSize, and reports a changed height. paint relies on that
 * _boxSize, so a positive width must have been laid out first; until then it draws neither pill
 * nor text.
 */
#include "history/historyUI/items/HistoryItemTip.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "history/HistoryTexts.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QPainter>

HistoryItemTip::HistoryItemTip(QString content, QString key, unsigned long long timestamp,
                               QObject *parent)
    : HistoryItemBase(std::move(key), parent),
      _content(std::move(content)),
      _timestamp(timestamp),
      _text(st::dlgMinWidth) {
    _text.setText(st::msgServiceFont, _content, _historySrvOptions);
    _contentWidth = _text.maxWidth();
}

void HistoryItemTip::_updateBubleSize() {
    const int available = _width - 2 * st::msgServiceMargin.left();
    const int natural =
        st::msgServicePadding.left() + _contentWidth + st::msgServicePadding.right();
    // With 300 available, a natural width of 180 stays 180 and one of 500 becomes 300, where the
    // text wraps. The minimum is applied last, so it holds over both.
    const int bw = qMax(qMin(available, natural), int(st::msgMinWidth));
    const int textWidth =
        qMax(1, bw - st::msgServicePadding.left() - st::msgServicePadding.right());
    _boxSize = QSize(bw, st::msgServicePadding.top() + _text.countHeight(textWidth) +
                             st::msgServicePadding.bottom());
}

int HistoryItemTip::heightByWidth(int width) {
    if (width <= 0 || width == _width) return _height;
    _width = width;
    _updateBubleSize();
    const int h = st::msgServiceMargin.top() + _boxSize.height() + st::msgServiceMargin.bottom();
    if (h != _height) {
        // Stored before the signal, so a listener that asks again with the same width gets the new
        // height and sets off no second signal.
        _height = h;
        emit heightChanged(this);
    }
    return _height;
}

void HistoryItemTip::paint(QPainter *painter, const PaintOption &option) {
    const QRect &r = option.rect;
    painter->save();
    textstyleSet(&st::serviceTextStyle);
    int x = r.x() + st::msgServiceMargin.left();
    // A pill that takes the whole room starts at the left margin; a narrower one is centred in the
    // row.
    if (_boxSize.width() < _width - 2 * st::msgServiceMargin.left()) {
        x = r.x() + (r.width() - _boxSize.width()) / 2;
    }
    const QRect box(x, r.y() + st::msgServiceMargin.top(), _boxSize.width(), _boxSize.height());
    if (!box.isEmpty()) {
        App::roundRect(painter, box.x(), box.y(), box.width(), box.height(), App::msgServiceBg(),
                       App::ServiceBgCorners);
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(st::msgServiceColor->pen);
    painter->setFont(st::msgServiceFont->qfont);
    const int tw = _boxSize.width() - st::msgServicePadding.left() - st::msgServicePadding.right();
    if (tw > 0) {
        _text.draw(*painter, box.x() + st::msgServicePadding.left(),
                   box.y() + st::msgServicePadding.top(), tw, Qt::AlignHCenter);
    }
    textstyleRestore();
    painter->restore();
}
