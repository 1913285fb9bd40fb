/*
 * Computes the capture's geometry from its arguments alone: what the pointer is over, how a drag
 * resizes or moves the region, and where the size label and the bar go. A null content rectangle
 * means nothing has been drawn; otherwise resizing and moving are bounded by it, so that
 * annotations stay inside the region. QRect's right and bottom are the last pixels inside, hence
 * the many ones added or subtracted.
 */
#include "chat/ScreenShotGeometry.h"

#include <QString>

#include <algorithm>

namespace ScreenShotGeometry {

int hitZone(const QRect &region, const QPoint &point, double corner, double margin) {
    const int side = int(corner);
    const int half = int(corner / 2);
    // The order must match four consecutive zone values starting at ZoneTopLeft, since the index
    // is added to it. Corners are tested before edges and so win where they overlap.
    const QPoint corners[4] = {region.topLeft(), region.topRight(), region.bottomLeft(),
                               region.bottomRight()};
    for (int i = 0; i != 4; ++i) {
        if (QRect(corners[i] - QPoint(half, half), QSize(side, side)).contains(point)) {
            return ZoneTopLeft + i;
        }
    }
    const int m = int(margin);
    // Each strip straddles its edge and stops m short of both ends: left 100, width 200 and m 5
    // give a top strip from x 105 to 294. Half of it lies inside the region, so ZoneInside has to
    // be tested last.
    const QRect top(region.left() + m, region.top() - m, region.width() - 2 * m, 2 * m);
    const QRect bottom(region.left() + m, region.bottom() - m, region.width() - 2 * m, 2 * m);
    const QRect left(region.left() - m, region.top() + m, 2 * m, region.height() - 2 * m);
    const QRect right(region.right() - m, region.top() + m, 2 * m, region.height() - 2 * m);
    if (top.contains(point)) return ZoneTop;
    if (bottom.contains(point)) return ZoneBottom;
    if (left.contains(point)) return ZoneLeft;
    if (right.contains(point)) return ZoneRight;
    return region.contains(point) ? ZoneInside : ZoneOutside;
}

QRect contentBounds(const QPoint &annotationMin, const QPoint &annotationMax,
                    const QVector<QRect> &textFrames) {
    QRect text;
    for (const QRect &frame : textFrames) text = text.united(frame);
    // (-1, -1) marks that there are no strokes; with no text frames either, the result is null.
    if (annotationMin == QPoint(-1, -1)) return text;
    const QRect strokes(annotationMin, annotationMax);
    return text.isNull() ? strokes : strokes.united(text);
}

QRect dragRegion(int state, const QPoint &start, QPoint &end, int fixed, const QRect &content,
                 const QSize &screen) {
    // `end` is a reference, so the caller's point is pinned to the fixed coordinate too.
    if (state == DragX) end.setY(fixed);
    if (state == DragY) end.setX(fixed);
    // Sorting the coordinates lets the drag cross its start: from (50, 50) to (20, 80) gives
    // corners (20, 50) and (50, 80).
    QPoint topLeft(std::min(start.x(), end.x()), std::min(start.y(), end.y()));
    QPoint bottomRight(std::max(start.x(), end.x()), std::max(start.y(), end.y()));
    if (!content.isNull()) {
        topLeft =
            QPoint(std::min(topLeft.x(), content.left()), std::min(topLeft.y(), content.top()));
        bottomRight = QPoint(std::max(bottomRight.x(), content.right()),
                             std::max(bottomRight.y(), content.bottom()));
    }
    topLeft = QPoint(std::max(topLeft.x(), 0), std::max(topLeft.y(), 0));
    bottomRight = QPoint(std::min(bottomRight.x(), screen.width()),
                         std::min(bottomRight.y(), screen.height()));
    return QRect(topLeft, bottomRight);
}

QRect movedRegion(const QRect &region, const QPoint &start, const QPoint &end, const QRect &content,
                  const QSize &screen) {
    const QPoint span(region.width() - 1, region.height() - 1);
    // The allowed top-left positions, as left, top, right, bottom.
    int left = 0, top = 0;
    int right = screen.width() - span.x(), bottom = screen.height() - span.y();
    if (!content.isNull()) {
        // A region 100 wide (span 99) around content from x 240 to 260 may have its left edge from
        // 161 to 240.
        left = std::max(left, content.right() - span.x());
        top = std::max(top, content.bottom() - span.y());
        right = std::min(right, content.left());
        bottom = std::min(bottom, content.top());
    }
    // The shift is added to the region given, so `region` must be the one that was current at
    // `start`.
    QPoint wanted = region.topLeft() + (end - start);
    wanted.setX(std::min(std::max(wanted.x(), left), right));
    wanted.setY(std::min(std::max(wanted.y(), top), bottom));
    return QRect(wanted, region.size());
}

QPoint labelPosition(const QRect &region, int pointSize, int gap) {
    // Without room above, the label goes inside: top 10 at 12 points gives y 22 plus the gap.
    if (region.top() - pointSize < 1) return QPoint(region.left(), region.top() + pointSize + gap);
    return QPoint(region.left(), region.top() - gap);
}

QString labelText(const QRect &region) {
    return QStringLiteral("%1x%2 px")
        .arg(region.right() - region.left() + 1)
        .arg(region.bottom() - region.top() + 1);
}

BarPlace barPlace(const QRect &region, const QSize &bar, const QSize &panel, int gap,
                  const QSize &screen) {
    const int w = std::max(bar.width(), panel.width());
    // Room for the panel is reserved even while it is closed. With bar 30, panel 40 and gap 5, h
    // is 80: on a screen 1000 high, a region ending at 900 has the bar below it, one ending at 930
    // does not.
    const int h = bar.height() + panel.height() + 2 * gap;
    BarPlace place;
    if (region.bottom() + h < screen.height()) {
        place.position = QPoint(region.right() - w, region.bottom() + gap);
    } else if (region.top() - h > 0) {
        place.position = QPoint(region.right() - w, region.top() - gap - bar.height());
        place.above = true;
    } else {
        // Neither side has room, as with a region of nearly full height, so the bar goes inside at
        // the top.
        place.position = QPoint(region.right() - w, region.top() + gap);
    }
    // Right alignment would leave the screen for a narrow region at the left, so the left edges
    // are aligned instead.
    if (place.position.x() < 0) place.position.setX(region.left());
    return place;
}

int panelTop(const BarPlace &place, int barHeight, int gap) {
    // A bar at y 300, 30 high with gap 5, puts a panel below it at 335.
    return place.above ? place.position.y() - barHeight - gap
                       : place.position.y() + barHeight + gap;
}

} // namespace ScreenShotGeometry
