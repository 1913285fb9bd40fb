#include "app/PlatformWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

PsMainWindowGetter mainWindowGetter = nullptr;
PsScreenAreaReader screenAreaReader = nullptr;
QRect desktopRect;
uint64 desktopRectTime = 0;
uint64 lastUserAction = 0;

QWidget *mainWindow() { return mainWindowGetter ? mainWindowGetter() : nullptr; }

QRect screenArea(QWidget *window) {
    QScreen *screen = nullptr;
    if (window && window->windowHandle()) screen = window->windowHandle()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The X server's idle time, when there is a display with the screen-saver extension.
bool xIdleTime(uint64 *ms) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool ok = false;
    int eventBase = 0, errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XScreenSaverInfo *info = XScreenSaverAllocInfo();
        if (info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
            *ms = info->idle;
            ok = true;
        }
        if (info) XFree(info);
    }
    XCloseDisplay(display);
    return ok;
}

} // namespace

bool psCompositingActive() {
    // Without an X display (Wayland, the offscreen platform) the platform composes itself.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    // A connection of its own through xcb alone: Xlib's display would load locale modules
    // that it never frees.
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;
    }
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>" while it runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool active = false;
    if (xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
            nullptr)) {
        if (atom->atom != XCB_ATOM_NONE) {
            if (xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, atom->atom), nullptr)) {
                active = owner->owner != XCB_WINDOW_NONE;
                free(owner);
            }
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return active;
}

void psSetMainWindowGetter(PsMainWindowGetter getter) { mainWindowGetter = getter; }

void psSetScreenAreaReader(PsScreenAreaReader reader) {
    screenAreaReader = reader;
    desktopRectTime = 0;
    desktopRect = QRect();
}

QRect psDesktopRect() {
    const uint64 now = getms(true);
    if (now > desktopRectTime + 1000 || now < desktopRectTime || desktopRect.isNull()) {
        desktopRectTime = now;
        desktopRect = (screenAreaReader ? screenAreaReader : screenArea)(mainWindow());
    }
    return desktopRect;
}

// New flags for a window. A shown one keeps its native window and is never hidden: the
// widget's own setWindowFlags hides it first, which closes a pop-up (and a pop-up menu deletes
// itself when hidden), so there the native window takes the flags itself.
namespace {

void setWindowFlagsInPlace(QWidget *w, Qt::WindowFlags flags) {
    if (flags == w->windowFlags()) return;
    QWindow *native = w->isVisible() ? w->windowHandle() : nullptr;
    if (native) {
        w->overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        w->setWindowFlags(flags);
    }
}

} // namespace

void psShowOverAll(QWidget *w, bool canActivate) {
    if (!w) return;
    Qt::WindowFlags flags = w->windowFlags() | Qt::WindowStaysOnTopHint;
    if (!canActivate) flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlagsInPlace(w, flags);
}

void psBringToBack(QWidget *w) {
    if (!w) return;
    setWindowFlagsInPlace(w, w->windowFlags() &
                                 ~(Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
}

void psActivateProcess(uint64 pid) {
    if (pid) return;
    if (QWidget *window = mainWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void psUpdateOverlayed(QWidget *) {}

void psUserActionDone() { lastUserAction = getms(true); }

bool psIdleSupported() {
    uint64 ms = 0;
    return xIdleTime(&ms);
}

uint64 psIdleTime() {
    uint64 ms = 0;
    return xIdleTime(&ms) ? ms : getms(true) - lastUserAction;
}
