#include "boxes/FlexWindowPlacement.h"

#include "app/PlatformWindow.h"
#include "app/appaccessors.h"
#include "app/window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <utility>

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

namespace {

ScreenAreas &areasSource() {
    static ScreenAreas source;
    return source;
}

} // namespace

ScreenAreas setScreenAreas(ScreenAreas source) {
    return std::exchange(areasSource(), std::move(source));
}

QList<QRect> screenAreas() {
    if (const ScreenAreas &source = areasSource()) return source();
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen && !screen->availableGeometry().isEmpty())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

QMargins frameMargins(const QWidget *window) {
    if (!window) return QMargins();
    QMargins margins;
    if (const QWindow *handle = window->windowHandle(); handle && handle->handle()) {
        margins = handle->frameMargins();
    } else {
        const QRect inner = window->geometry(), outer = window->frameGeometry();
        margins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    // A frame is never inside out; a window not framed yet reports none.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return QMargins();
    return margins;
}

QRect frameRect(const QWidget *window) {
    if (!window) return QRect();
    if (!window->isWindow()) return window->frameGeometry();
    return window->geometry().marginsAdded(frameMargins(window));
}

QRect fitWindow(QSize size, const QMargins &frame, const QRect &owner, std::optional<QPoint> at,
                const QList<QRect> &areas) {
    const QSize outer = size.grownBy(frame);
    const QPoint topLeft = at ? *at
                              : QPoint(owner.x() + (owner.width() - outer.width()) / 2,
                                       owner.y() + (owner.height() - outer.height()) / 2);
    const QRect fitted = clampToAreas(QRect(topLeft, outer), areas);
    return QRect(fitted.topLeft(), fitted.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
}

namespace {

// Where place() put a window's frame, kept on the window itself.
constexpr const char *kPlacedAt = "flexWindowPlacedAt";

void notePlaced(QWidget *window, QPoint frameTopLeft) {
    window->setProperty(kPlacedAt, frameTopLeft);
}

// Gives a window the rectangle `frame` (its frame's, as fitWindow returns it: top-left of
// the frame, the window's own size) through its own rectangle inside `margins`. Framed, a
// move() would take the position as the frame's, worked out with the widget's copy of the
// margins, which the toolkit updates only when the window moves or changes size: a manager
// that frames a window where it stands leaves that copy empty, and one read while the
// manager reparents the window keeps what it read then.
void setFrame(QWidget *window, const QRect &frame, const QMargins &margins) {
    window->setGeometry(
        QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), frame.size()));
}

// Fits a window once more when the window manager shows it framed. Until the manager maps the
// window, what the window system says of it is the manager's work in progress: while it
// reparents the window into its frame the window stands at the frame's origin for a moment
// and its margins read as the distance to wherever the frame is then (a fit taken from such a
// reading put the title bar above the screen's top, several opens in thirty). Once the
// window is exposed, the manager has framed and placed it; whether it took the position given
// before as the window's own or as its frame's, and whether its frame has the owner's
// margins, the frame it drew decides, once. It never moves the window again: the next move
// may be the person's.
class FitWhenFramed : public QObject {
public:
    FitWhenFramed(QWidget *window, const QRect &owner, std::optional<QPoint> at)
        : QObject(window), _window(window), _owner(owner), _at(at) {
        window->installEventFilter(this);
        if (QWindow *handle = window->windowHandle()) handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (_done) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Expose) return false;
        QWindow *handle = _window->windowHandle();
        if (!handle || (watched != _window && watched != handle) || !handle->isExposed())
            return false;
        const QMargins frame = frameMargins(_window);
        if (frame.isNull()) return false;
        _done = true;
        _window->removeEventFilter(this);
        handle->removeEventFilter(this);
        deleteLater();
        const QRect rect = fitWindow(_window->size(), frame, _owner, _at, screenAreas());
        notePlaced(_window, rect.topLeft());
        if (rect.size() != _window->size() || rect.topLeft() != frameRect(_window).topLeft())
            setFrame(_window, rect, frame);
        return false;
    }

private:
    QWidget *_window;
    QRect _owner;
    std::optional<QPoint> _at;
    bool _done = false;
};

} // namespace

void place(QWidget *window, const QWidget *owner, std::optional<QPoint> at) {
    const QRect ownerRect = owner ? frameRect(owner) : psDesktopRect();
    // A window the manager has not framed yet has no margins of its own to tell.
    QMargins frame = frameMargins(window);
    const bool framed = !frame.isNull();
    if (!framed) frame = frameMargins(owner);
    const QRect rect = fitWindow(window->size(), frame, ownerRect, at, screenAreas());
    notePlaced(window, rect.topLeft());
    if (window->testAttribute(Qt::WA_WState_Created)) {
        // A window the system has made already takes a move() as its own position, not its
        // frame's, while the manager has not framed it: its title bar then lay above the
        // screen's top. Its own rectangle inside the fitted frame is what it is given, and
        // once framed it is fitted again with the frame it got.
        setFrame(window, rect, frame);
        if (!framed) new FitWhenFramed(window, ownerRect, at);
    } else {
        window->resize(rect.size());
        window->move(rect.topLeft());
    }
}

bool movedSincePlaced(const QWidget *window) {
    const QVariant placed = window->property(kPlacedAt);
    if (!placed.isValid()) return window->testAttribute(Qt::WA_Moved);
    // Not framed (not shown yet, or gone from the screen): where it stands says nothing.
    if (frameMargins(window).isNull() && window->windowHandle() && window->windowHandle()->handle())
        return false;
    return frameRect(window).topLeft() != placed.toPoint();
}

QRect placedRect(const QWidget *window) {
    return QRect(frameRect(window).topLeft(), window->size());
}

bool restore(QWidget *window, const TFlexWindowPos &saved, int defaultWidth, int defaultHeight) {
    const QRect wanted =
        saved.init ? QRect(saved.x, saved.y, saved.w, saved.h)
                   : defaultRect(psDesktopRect(), defaultWidth, defaultHeight, convertScale(40));
    // The frame counts: the main window's, as the same window manager draws this one's.
    const QRect rect = fitWindow(wanted.size(), frameMargins(App::wnd()), QRect(), wanted.topLeft(),
                                 screenAreas());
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
