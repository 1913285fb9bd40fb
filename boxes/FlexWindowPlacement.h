#pragma once

// The placement of the separate windows of the main content (the top articles, the
// workspace), kept in a TFlexWindowPos setting: a default size centred in the available
// screen area, at most that area less a margin, and a saved frame rectangle brought back
// only as far as it lies on a present screen. A window writes its placement when it goes and
// only after it was moved; a maximised window opens maximised again.
//
// User-interface thread only.

#include "core/settings.h"

#include <QList>
#include <QRect>

class QWidget;

namespace FlexWindowPlacement {

// The default rectangle of a window of w x h in the available area: centred, each side at
// most the area's less `margin` (then `margin` / 2 from its edge), measured from the area's
// own origin.
QRect defaultRect(const QRect &area, int w, int h, int margin);

// The rectangle moved and cut into the area it overlaps most (the first when it overlaps
// none); unchanged when there is no area.
QRect clampToAreas(const QRect &rect, const QList<QRect> &areas);

// The available areas of the present screens.
QList<QRect> screenAreas();

// The rectangle a placement keeps of a window: its frame's position (where the system puts
// a window that is moved there) and its own size (what a resize sets), so that a window put
// back where it was closed neither creeps by its frame nor grows by it at every opening.
QRect placedRect(const QWidget *window);

// Puts the window where the saved placement says (clamped to a present screen) or, when
// nothing was saved, at the default rectangle in psDesktopRect(); true when the saved
// placement asks for a maximised window (the caller maximises it then).
bool restore(QWidget *window, const TFlexWindowPos &saved, int defaultWidth, int defaultHeight);

// The placement after a window-state change: the saved one with its maximised flag.
TFlexWindowPos withState(TFlexWindowPos saved, Qt::WindowStates states);

// The placement when the window goes with this rectangle (placedRect): the rectangle with the
// moved flag when it differs from the saved one, else the saved placement unchanged.
TFlexWindowPos atClose(TFlexWindowPos saved, const QRect &frame);

} // namespace FlexWindowPlacement
