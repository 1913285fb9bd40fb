// The window's view of every event of the application: user activity, activation, links and
// files that the system opens with the program, the desktop's colours, the window's state and
// placement. It never consumes an event.

#include "app/PlatformWindow.h"
#include "app/WindowScreens.h"
#include "app/window.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QTimer>

namespace {

// The window state a state change leaves, by the flag that counts most.
Qt::WindowState eventFilterWindowState(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized) return Qt::WindowMinimized;
    if (states & Qt::WindowMaximized) return Qt::WindowMaximized;
    if (states & Qt::WindowFullScreen) return Qt::WindowFullScreen;
    return Qt::WindowNoState;
}

} // namespace

bool TWindow::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress ||
        type == QEvent::TouchBegin) {
        psUserActionDone();
    } else if (type == QEvent::MouseMove && _main && _main->isIdle()) {
        psUserActionDone();
        _main->checkIdleFinish();
    }

    if (watched == QCoreApplication::instance()) {
        if (type == QEvent::ApplicationActivate) {
            psUserActionDone();
            QTimer::singleShot(1, this, &TWindow::checkHistoryActivation);
        } else if (type == QEvent::FileOpen) {
            // A link of ours is only handed to the main content, which asks before it joins
            // or shares anything; it waits as the start URL while there is none. Anything
            // else only brings the window forward.
            const QString url =
                QString::fromUtf8(static_cast<QFileOpenEvent *>(event)->url().toEncoded())
                    .trimmed();
            if (url.startsWith(QLatin1String("nv://"), Qt::CaseInsensitive)) {
                cSetStartUrl(url);
                if (!cStartUrl().isEmpty() && _main) {
                    _main->openLocalUrl(cStartUrl());
                    cSetStartUrl(QString());
                }
            }
            activate();
        } else if (type == QEvent::ApplicationPaletteChange) {
            // The desktop went light or dark: the tray glyph follows.
            updateCounter();
        }
    } else if (watched == _body && type == QEvent::Resize) {
        bodyResized();
    } else if (watched == this) {
        if (type == QEvent::WindowStateChange) {
            stateChanged(eventFilterWindowState(windowState()));
        } else if (type == QEvent::Move || type == QEvent::Resize) {
            psUpdatedPosition();
            if (type == QEvent::Resize) placeConnecting();
        }
    }
    return PsMainWindow::eventFilter(watched, event);
}
