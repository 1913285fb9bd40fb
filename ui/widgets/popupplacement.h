#pragma once

// Where a pop-up window opens on the screen, as desktop menus open: on the side of its point
// it prefers where it fits the screen that holds the point; flipped to the other side where
// it would leave that screen on the preferred one; moved onto the screen where it fits on
// neither, its top left corner kept on it first. What must stay on the screen is its frame:
// the window less its see-through margins (a shadow may leave the screen, an edge may not).
//
// User-interface thread only.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace Ui {

// The geometry of the screen that holds the point (global), or the primary screen's; an
// empty rectangle without any screen.
QRect screenRectAt(const QPoint &point);

// The top left corner of a window of `size` with the see-through `margins` on `screen`:
// `preferred` where its frame fits there, on each axis apart; else `flipped` on that axis
// where it fits; else the preferred place moved onto the screen.
QPoint placePopup(const QRect &screen, const QSize &size, const QMargins &margins,
                  const QPoint &preferred, const QPoint &flipped);

} // namespace Ui
