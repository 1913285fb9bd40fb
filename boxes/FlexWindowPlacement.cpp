#include "boxes/FlexWindowPlacement.h"

#include "app/PlatformWindow.h"
#include "app/appaccessors.h"
#include "app/window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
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

// Fits a window once more when its frame first shows: whether the window manager took the
// position given before it framed the window as the window's own or as its frame's depends on
// the toolkit's guess, and a frame of other margins than the owner's needs other room.
class FitWhenFramed : public QObject {
public:
    FitWhenFramed(QWidget *window, const QRect &owner, std::optional<QPoint> at)
        : QObject(window), _window(window), _owner(owner), _at(at) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != _window) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show &&
            type != QEvent::Expose) {
            return false;
        }
        const QMargins frame = frameMargins(_window);
        if (frame.isNull()) return false;
        _window->removeEventFilter(this);
        deleteLater();
        const QRect rect = fitWindow(_window->size(), frame, _owner, _at, screenAreas());
        if (rect.size() != _window->size()) _window->resize(rect.size());
        // Framed, the window takes move() as its frame's position.
        if (rect.topLeft() != frameRect(_window).topLeft()) _window->move(rect.topLeft());
        return false;
    }

private:
    QWidget *_window;
    QRect _owner;
    std::optional<QPoint> _at;
};

} // namespace

void place(QWidget *window, const QWidget *owner, std::optional<QPoint> at) {
    const QRect ownerRect = owner ? frameRect(owner) : psDesktopRect();
    // A window the manager has not framed yet has no margins of its own to tell.
    QMargins frame = frameMargins(window);
    const bool framed = !frame.isNull();
    if (!framed) frame = frameMargins(owner);
    const QRect rect = fitWindow(window->size(), frame, ownerRect, at, screenAreas());
    if (window->testAttribute(Qt::WA_WState_Created)) {
        // A window the system has made already takes a move() as its own position, not its
        // frame's, while the manager has not framed it: its title bar then lay above the
        // screen's top. Its own rectangle inside the fitted frame is what it is given, and
        // once framed it is fitted again with the frame it got.
        window->setGeometry(QRect(rect.topLeft() + QPoint(frame.left(), frame.top()), rect.size()));
        if (!framed) new FitWhenFramed(window, ownerRect, at);
    } else {
        window->resize(rect.size());
        window->move(rect.topLeft());
    }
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
