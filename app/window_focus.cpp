// Focus across the layer and the content screens, pictures of the content, and whether
// something covers a piece of the content.

#include "app/BackgroundWidget.h"
#include "app/WindowScreens.h"
#include "app/window.h"

#include <QPaintEvent>

QPixmap TWindow::grabInner() {
    for (WindowScreen *screen :
         {static_cast<WindowScreen *>(_settings), static_cast<WindowScreen *>(_intro),
          static_cast<WindowScreen *>(_main), static_cast<WindowScreen *>(_passcode)}) {
        if (screen) return myGrab(screen);
    }
    return QPixmap();
}

void TWindow::setInnerFocus() {
    if (_layerBg && _layerBg->canSetFocus()) {
        _layerBg->setInnerFocus();
        return;
    }
    // The sign-in steps take their focus themselves.
    for (WindowScreen *screen :
         {static_cast<WindowScreen *>(_passcode), static_cast<WindowScreen *>(_settings),
          static_cast<WindowScreen *>(_main)}) {
        if (screen) {
            screen->setInnerFocus();
            return;
        }
    }
}

bool TWindow::contentOverlapped(const QRect &globalRect) const {
    if (_main && _main->contentOverlapped(globalRect)) return true;
    return _layerBg && _layerBg->contentOverlapped(globalRect);
}

bool TWindow::contentOverlapped(QWidget *widget, const QRegion &region) const {
    if (!widget) return false;
    const QRect rect = region.boundingRect();
    return contentOverlapped(QRect(widget->mapToGlobal(rect.topLeft()), rect.size()));
}

bool TWindow::contentOverlapped(QWidget *widget, QPaintEvent *event) const {
    return event && contentOverlapped(widget, QRegion(event->rect()));
}
