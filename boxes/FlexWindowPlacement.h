#pragma once

// The placement of the separate windows of the main content. The top articles and the
// workspace keep theirs in a TFlexWindowPos setting: a default size centred in the available
// screen area, at most that area less a margin, and a saved frame rectangle brought back
// only as far as it lies on a present screen. A window writes its placement when it goes and
// only after it was moved; a maximised window opens maximised again. The poll and review
// windows open over the main window (or where they were left) through place(). Every one of
// them, frame included, lies within the available area of a present screen.
//
// User-interface thread only.

#include "core/settings.h"

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace FlexWindowPlacement {

// The default rectangle of a window of w x h in the available area: centred, each side at
// most the area's less `margin` (then `margin` / 2 from its edge), measured from the area's
// own origin.
QRect defaultRect(const QRect &area, int w, int h, int margin);

// The rectangle moved and cut into the area it overlaps most (the first when it overlaps
// none); unchanged when there is no area.
QRect clampToAreas(const QRect &rect, const QList<QRect> &areas);

// The available areas of the present screens; tests set a source of their own (an empty
// one restores the screens'), the setter returns the one it replaces.
QList<QRect> screenAreas();
using ScreenAreas = std::function<QList<QRect>()>;
ScreenAreas setScreenAreas(ScreenAreas source);

// The margins the window manager draws around `window` (none while it has no frame yet), and
// the rectangle of its frame, as the window system tells them now: the widget's own copy of
// its frame is brought up to date only when the window moves or changes size, and a manager
// that frames a window where it stands does neither (until then frameGeometry() says none).
QMargins frameMargins(const QWidget *window);
QRect frameRect(const QWidget *window);

// Where a window of its own `size` opens when the window manager draws `frame` around it:
// with the frame's top-left at `at`, or, without one, the frame centred on `owner` (the owning
// window's frame rectangle); then the frame moved, and cut when it must, into the area it
// overlaps most. Returns the frame's top-left with the window's own size (what move() and
// resize() take).
QRect fitWindow(QSize size, const QMargins &frame, const QRect &owner, std::optional<QPoint> at,
                const QList<QRect> &areas);

// Moves and sizes `window` as fitWindow says, with its own frame, or before it has one the
// frame `owner` has (the same window manager draws both); without an owner, centred in
// psDesktopRect(). A window the system has made already (as in its showEvent) gets its own
// rectangle inside that frame, so the frame lands where it was fitted also before the
// manager has drawn it, and is fitted once more to the frame it got when the manager shows
// it.
void place(QWidget *window, const QWidget *owner, std::optional<QPoint> at);

// Whether the window's frame stands elsewhere than place() put it: the person moved it, by
// its own surface or by the manager's title bar. A window that is not framed now (shown not
// yet, or no more) tells nothing and counts as not moved; one never placed counts as moved
// once it was moved at all.
bool movedSincePlaced(const QWidget *window);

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
