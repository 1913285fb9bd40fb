// The unread bar's layout and painting; its text and count live with the item base.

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

QString HistoryUnreadBar::selectedText(uint32 selection) const {
    Q_UNUSED(selection);
    return QString();
}

void HistoryUnreadBar::drawInDialog(Painter &p, const QRect &rect, bool active,
                                    const HistoryItem *&cacheFor, Text &cache) const {
    Q_UNUSED(p);
    Q_UNUSED(rect);
    Q_UNUSED(active);
    Q_UNUSED(cacheFor);
    Q_UNUSED(cache);
}
