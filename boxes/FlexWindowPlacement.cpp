#include "boxes/FlexWindowPlacement.h"

#include "app/PlatformWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace FlexWindowPlacement {

QRect defaultRect(const QRect &area, int w, int h, int margin) {
    int top = 0, left = 0;
    if (area.height() - h < margin) {
        h = area.height() - margin;
        top = margin / 2;
    } else {
        top = (area.height() - h) / 2;
    }
    if (area.width() - w < margin) {
        w = area.width() - margin;
        left = margin / 2;
    } else {
        left = (area.width() - w) / 2;
    }
    // A screen right of or below another does not start at 0: the window stays on it.
    return QRect(area.x() + left, area.y() + top, qMax(w, 1), qMax(h, 1));
}

QRect clampToAreas(const QRect &rect, const QList<QRect> &areas) {
    if (areas.isEmpty()) return rect;
    QRect area = areas.first();
    qint64 best = 0;
    for (const QRect &candidate : areas) {
        const QRect common = candidate.intersected(rect);
        const qint64 size = qint64(common.width()) * common.height();
        if (size > best) {
            best = size;
            area = candidate;
        }
    }
    const int w = qBound(1, rect.width(), qMax(area.width(), 1));
    const int h = qBound(1, rect.height(), qMax(area.height(), 1));
    const int x = qBound(area.left(), rect.x(), area.left() + qMax(area.width(), 1) - w);
    const int y = qBound(area.top(), rect.y(), area.top() + qMax(area.height(), 1) - h);
    return QRect(x, y, w, h);
}

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen && !screen->availableGeometry().isEmpty())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

QRect placedRect(const QWidget *window) {
    return QRect(window->frameGeometry().topLeft(), window->size());
}

bool restore(QWidget *window, const TFlexWindowPos &saved, int defaultWidth, int defaultHeight) {
    const QRect rect =
        saved.init ? clampToAreas(QRect(saved.x, saved.y, saved.w, saved.h), screenAreas())
                   : defaultRect(psDesktopRect(), defaultWidth, defaultHeight, convertScale(40));
    window->resize(rect.size());
    window->move(rect.topLeft());
    return saved.max;
}

TFlexWindowPos withState(TFlexWindowPos saved, Qt::WindowStates states) {
    saved.max = (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    return saved;
}

TFlexWindowPos atClose(TFlexWindowPos saved, const QRect &frame) {
    if (saved.x != frame.x() || saved.y != frame.y() || saved.w != frame.width() ||
        saved.h != frame.height()) {
        saved.x = frame.x();
        saved.y = frame.y();
        saved.w = frame.width();
        saved.h = frame.height();
        saved.init = true;
    }
    return saved;
}

} // namespace FlexWindowPlacement
