// The unread bar's layout and painting; its text, its count and its empty texts live with the
// item base.

#include "history/History.h"
#include "history/HistoryItem.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

void HistoryUnreadBar::initDimensions() {
    _maxw = st::msgPadding.left() + st::msgPadding.right() + 1;
    _minh = st::unreadBarHeight;
}

int HistoryUnreadBar::resize(int width) {
    Q_UNUSED(width);
    _height = st::unreadBarHeight;
    return _height;
}

void HistoryUnreadBar::draw(Painter &p, uint32 selection) const {
    Q_UNUSED(selection);
    const int width = history() ? history()->getWidth() : 0;
    const int line = st::lineWidth;
    p.fillRect(0, line, width, st::unreadBarHeight - 2 * line, st::unreadBarBG->brush);
    p.fillRect(0, st::unreadBarHeight - line, width, line, st::unreadBarBorder->brush);
    p.setFont(st::unreadBarFont);
    p.setPen(st::unreadBarColor);
    p.drawText(QRect(0, 0, width, st::unreadBarHeight - line), Qt::AlignCenter, text());
}
