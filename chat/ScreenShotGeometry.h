#pragma once

// The region arithmetic of the capture dialog (ScreenShotPart) as pure functions: which zone
// of the region a point hits, the region a drag gives, the moved region, where the size label
// and the tool bar go, and the bounds of what was drawn or written. Rectangles follow the
// toolkit's inclusive convention (right = left + width - 1), and the region's label counts
// right - left + 1 pixels.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace ScreenShotGeometry {

enum Zone {
    ZoneTop = 0,
    ZoneBottom = 1,
    ZoneLeft = 2,
    ZoneRight = 3,
    ZoneTopLeft = 4,
    ZoneTopRight = 5,
    ZoneBottomLeft = 6,
    ZoneBottomRight = 7,
    ZoneInside = 8,
    ZoneOutside = 9,
};

enum DragState {
    DragX = 0,    // an edge drag that changes only x
    DragY = 1,    // an edge drag that changes only y
    DragFree = 2, // the first region, or a corner
    DragMove = 3, // moving the region
    DragNone = 4, // idle
};

// The zone of a point: corners first (squares of int(corner) with their top-left int(corner
// / 2) up and left of the corner), then the edge bands of 2 * margin, inside, outside.
int hitZone(const QRect &region, const QPoint &point, double corner, double margin);

// The bounds of the content: the box of the strokes (annotation minimum and maximum; an unset
// minimum is (-1, -1)) joined with the frames of the text boxes. A null rectangle when there
// is none.
QRect contentBounds(const QPoint &annotationMin, const QPoint &annotationMax,
                    const QVector<QRect> &textFrames);

// The region a drag gives: in an edge drag `end` first takes the fixed coordinate (y for
// DragX, x for DragY); then the box of start and end, grown to hold the content and kept
// within (0, 0) .. (screen width, screen height).
QRect dragRegion(int state, const QPoint &start, QPoint &end, int fixed, const QRect &content,
                 const QSize &screen);

// The region moved by end - start, keeping its size, stopped by the screen's edges and
// never leaving the content outside.
QRect movedRegion(const QRect &region, const QPoint &start, const QPoint &end, const QRect &content,
                  const QSize &screen);

// The baseline start of the size label: inside the region, under its top, when the region's
// top lies less than one pixel more than the point size below the screen's top; else above.
QPoint labelPosition(const QRect &region, int pointSize, int gap);
// "<width>x<height> px".
QString labelText(const QRect &region);

struct BarPlace {
    QPoint position;
    bool above = false;
};
// Where the tool bar goes for the region: below it when the bar and the pen panel fit under
// it, else above it when they fit there, else inside at its top; right-aligned to the region
// with the wider of the two, and never starting left of the screen.
BarPlace barPlace(const QRect &region, const QSize &bar, const QSize &panel, int gap,
                  const QSize &screen);
// The top of a panel opened from the bar at `barPos`.
int panelTop(const BarPlace &place, int barHeight, int gap);

} // namespace ScreenShotGeometry
